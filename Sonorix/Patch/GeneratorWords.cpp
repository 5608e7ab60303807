// Oscillator and noise words without an input signal: every argument is a parameter written
// into the module (through its parameter references for the band-limited oscillators).

#include "Sonorix/DSP/BandLimitedOscillators.hpp"
#include "Sonorix/DSP/Noise.hpp"
#include "Sonorix/Patch/PatchWords.hpp"


using namespace patch::detail;

namespace {

// Builds sound sources whose arguments all go to module fields, from args[0] on, before one output
// sample is computed. With no signal input, ModuleRow hands the module a 0.0 in its place. A
// format therefore needs exactly one letter per field, and an empty format, as for brown, pops
// nothing. Where a field is a pointer the value is written through it, which relies on the
// module's init having run first; a failed init drops the record, so compute never reaches it.
#define PATCH_GENERATOR_WORD(word, position, format, module, ...)                                               \
    struct word##Word : FieldModule<false, sp_##module, sp_##module##_create, sp_##module##_init, sp_##module##_compute,    \
                                  sp_##module##_destroy __VA_OPT__(, ) __VA_ARGS__> {                              \
        static constexpr const char *name = #word;                                                               \
        static constexpr const char *args = format;                                                              \
        static constexpr uint32_t type = wordType(position);                                                     \
    };

// The shared spellings record "saw", "square" and "triangle".
PATCH_GENERATOR_WORD(saw, 152, "ff", blsaw, &sp_blsaw::freq, &sp_blsaw::amp)
PATCH_GENERATOR_WORD(square, 162, "fff", blsquare, &sp_blsquare::freq, &sp_blsquare::amp, &sp_blsquare::width)
PATCH_GENERATOR_WORD(triangle, 191, "ff", bltriangle, &sp_bltriangle::freq, &sp_bltriangle::amp)
PATCH_GENERATOR_WORD(noise, 112, "f", noise, &sp_noise::amp)
PATCH_GENERATOR_WORD(pinknoise, 127, "f", pinknoise, &sp_pinknoise::amp)
PATCH_GENERATOR_WORD(brown, 28, "", brown)
PATCH_GENERATOR_WORD(dust, 54, "fff", dust, &sp_dust::amp, &sp_dust::density, &sp_dust::bipolar)
PATCH_GENERATOR_WORD(jitter, 88, "fff", jitter, &sp_jitter::amp, &sp_jitter::min_rate, &sp_jitter::max_rate)
PATCH_GENERATOR_WORD(rspline, 149, "ffff", rspline, &sp_rspline::min, &sp_rspline::max, &sp_rspline::min_rate,
                     &sp_rspline::max_rate)
PATCH_GENERATOR_WORD(randh, 138, "fff", randh, &sp_randh::min, &sp_randh::max, &sp_randh::freq)
PATCH_GENERATOR_WORD(randi, 139, "fff", randi, &sp_randi::min, &sp_randi::max, &sp_randi::freq)
#undef PATCH_GENERATOR_WORD

} // namespace

// The function takes the word's name, not the module's: patch_saw drives sp_blsaw, and its step
// type is 152 + 2 = 154.
PATCH_WORD_OF(saw)
PATCH_WORD_OF(square)
PATCH_WORD_OF(triangle)
PATCH_WORD_OF(noise)
PATCH_WORD_OF(pinknoise)
PATCH_WORD_OF(brown)
PATCH_WORD_OF(dust)
PATCH_WORD_OF(jitter)
PATCH_WORD_OF(rspline)
PATCH_WORD_OF(randh)
PATCH_WORD_OF(randi)
