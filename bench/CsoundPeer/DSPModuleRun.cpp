// One DSP module over a file of noise, one compute per sample as a node calls it; the
// whole-process side of compare-with-csound.sh. Each module is set up with the parameters
// of the Csound line it is compared with, denormals flushed as in a node's kernel.
//
//   sx-dsp-module-run write-noise FILE SECONDS   writes mono 32-bit float noise at 44.1 kHz
//   sx-dsp-module-run MODULE FILE                runs MODULE ("none": the input alone)
//   sx-dsp-module-run list                       names the modules

#include "Platform/AudioToolbox/DenormalGuard.hpp"
#include "Sonorix/DSP/CostelloReverb.hpp"
#include "Sonorix/DSP/Delays.hpp"
#include "Sonorix/DSP/Distortion.hpp"
#include "Sonorix/DSP/Envelopes.hpp"
#include "Sonorix/DSP/Equalisers.hpp"
#include "Sonorix/DSP/Filters.hpp"
#include "Sonorix/DSP/FunctionTable.hpp"
#include "Sonorix/DSP/Granular.hpp"
#include "Sonorix/DSP/LadderFilters.hpp"
#include "Sonorix/DSP/Noise.hpp"
#include "Sonorix/DSP/Oscillators.hpp"
#include "Sonorix/DSP/PhysicalModels.hpp"
#include "Sonorix/DSP/PitchTracking.hpp"
#include "Sonorix/DSP/SampleReaders.hpp"
#include "Sonorix/DSP/SpectralPlayback.hpp"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <numbers>
#include <string_view>
#include <vector>

namespace {

constexpr int kRate = 44100;
// These 262144 points last about 5.94 s at 44.1 kHz, which is why main asks for at least six
// seconds of noise.
constexpr uint32_t kNoiseTablePoints = 1u << 18; // the sound the granular and vocoder read
// It must not exceed kNoiseTablePoints, since main checks the length of the input against that
// constant only.
constexpr uint32_t kImpulsePoints = 4096;        // the convolution's response

using Samples = std::vector<float>;

// A 44-byte canonical header, then the samples; the file is only ever read back here and by Csound.
void putU32(std::FILE *f, uint32_t v) { std::fwrite(&v, 4, 1, f); }
// Both writers copy the value's bytes in host order. WAV fields are little-endian, so the host has
// to be little-endian too.
void putU16(std::FILE *f, uint16_t v) { std::fwrite(&v, 2, 1, f); }

// Returns the process's exit status, 0 or 1, which main passes straight on.
int writeNoise(const char *path, double seconds)
{
    // The cast drops a fraction of a frame. Six seconds give 264600 frames, just above the minimum
    // a module run accepts.
    const auto frames = static_cast<uint32_t>(seconds * kRate);
    std::FILE *f = std::fopen(path, "wb");
    if (!f) {
        std::perror(path);
        return 1;
    }
    std::fwrite("RIFF", 1, 4, f);
    // The RIFF size leaves out its own tag and size field, 8 bytes, so it is the other 36 header
    // bytes plus 4 for each sample.
    putU32(f, 36 + frames * 4);
    std::fwrite("WAVEfmt ", 1, 8, f);
    putU32(f, 16);
    putU16(f, 3); // IEEE float
    putU16(f, 1);
    putU32(f, kRate);
    // Bytes per second, then bytes per frame and bits per sample: one channel of 4-byte floats
    // makes a frame 4 bytes long.
    putU32(f, kRate * 4);
    putU16(f, 4);
    putU16(f, 32);
    std::fwrite("data", 1, 4, f);
    putU32(f, frames * 4);
    // The seed is fixed, so a given length gives the same noise each time and the sums of separate
    // runs can be compared.
    uint32_t state = 1;
    for (uint32_t i = 0; i < frames; ++i) {
        // A linear congruential step. The unsigned product wraps modulo 2^32, which the language
        // defines and the generator relies on.
        state = state * 1664525u + 1013904223u;
        // The top 24 bits fit a float exactly, and dividing by 2^24 then taking off 0.5 gives −0.5
        // up to but not including 0.5. The first state, 1015568748, shifts down to 3967065 and
        // becomes about −0.2635.
        const float s = static_cast<float>(state >> 8) / 16777216.0f - 0.5f;
        std::fwrite(&s, 4, 1, f);
    }
    // Closing flushes the last buffered bytes, so a full disk may only show up here; it then
    // counts as a failure.
    return std::fclose(f) == 0 ? 0 : 1;
}

// False when the file can't be opened, the read comes up short or there are no samples. Only a
// failed open prints a message.
bool readNoise(const char *path, Samples &samples)
{
    std::FILE *f = std::fopen(path, "rb");
    if (!f) {
        std::perror(path);
        return false;
    }
    std::fseek(f, 0, SEEK_END);
    const long bytes = std::ftell(f);
    // The header is skipped without being parsed, so the file has to have the layout writeNoise
    // gives it: 44 bytes, then mono floats.
    std::fseek(f, 44, SEEK_SET);
    // A file of 44 bytes or fewer, or a failed ftell (−1), gives no samples and so a false result.
    // The division drops an incomplete last sample: 54 bytes give 2 samples.
    samples.resize(bytes > 44 ? static_cast<std::size_t>(bytes - 44) / 4 : 0);
    const bool ok = std::fread(samples.data(), 4, samples.size(), f) == samples.size();
    std::fclose(f);
    return ok && !samples.empty();
}

/// A table over a copy of `points` (the guard point repeats the first).
sp_ftbl *tableOf(sp_data *sp, const float *points, uint32_t size)
{
    sp_ftbl *ft = nullptr;
    sp_ftbl_create(sp, &ft, size);
    // Reads size floats without a check, so the caller must have that many. For the tables cut
    // from the noise, main's length check sees to it.
    std::memcpy(ft->table, points, size * sizeof(float));
    ft->table[size] = points[0];
    // The table now belongs to the caller. In this program each one goes to Run::keep, which frees
    // it in the end.
    return ft;
}

/// One period of a cosine (the buzz's partial) or a sine.
sp_ftbl *cycleTable(sp_data *sp, uint32_t size, bool cosine)
{
    std::vector<float> points(size);
    for (uint32_t i = 0; i < size; ++i) {
        // Dividing by size, not size - 1, leaves the last point one step short of the full period;
        // the guard point that tableOf adds closes it. In a sine of 8192 points, point 2048 is the
        // peak.
        const double x = 2.0 * std::numbers::pi * i / size;
        points[i] = static_cast<float>(cosine ? std::cos(x) : std::sin(x));
    }
    return tableOf(sp, points.data(), size);
}

/// A rise from 0 to 1 along half a cosine, the grains' envelope.
sp_ftbl *riseTable(sp_data *sp, uint32_t size)
{
    // With 1024 points, point 0 is 0, point 512 is 0.5 and point 1023 is just below 1. The vector
    // may go at the end of the function because tableOf copies it.
    std::vector<float> points(size);
    for (uint32_t i = 0; i < size; ++i)
        points[i] = static_cast<float>(0.5 - 0.5 * std::cos(std::numbers::pi * i / size));
    return tableOf(sp, points.data(), size);
}

// What a module run shares: the context and the input are borrowed and must outlive it, while the
// tables are owned. The tables are freed only in the destructor, after module has destroyed the
// record that was set up with them.
struct Run {
    sp_data *sp;
    const Samples &in;
    std::vector<sp_ftbl *> tables;
    ~Run()
    {
        for (sp_ftbl *ft : tables)
            sp_ftbl_destroy(&ft);
    }
    // Hands back the same pointer, so a table can be made, registered and passed to an init within
    // one expression.
    sp_ftbl *keep(sp_ftbl *ft)
    {
        tables.push_back(ft);
        return ft;
    }

    /// Sums the outputs, so that no compute can be left out.
    template <class Body> double each(Body body) const
    {
        // A double keeps the rounding small over millions of float outputs. One NaN output makes
        // the whole sum NaN, which main treats as a failed run.
        double sum = 0.0;
        const std::size_t n = in.size();
        for (std::size_t i = 0; i < n; ++i) {
            // The computes take non-const pointers, so the body gets a copy and the shared input
            // stays as it was read.
            float x = in[i];
            // Cleared for each sample, so no value carries over from the one before.
            float y = 0.0f;
            body(x, y, i);
            sum += y;
        }
        return sum;
    }
};

/// Creates, sets up (`setup(record)`), runs `body(record, x, y, i)` per sample, destroys.
template <class Record, class Setup, class Body>
double module(Run &run, int (*create)(Record **), int (*destroy)(Record **), Setup setup, Body body)
{
    Record *p = nullptr;
    create(&p);
    // The set-up comes before the first compute and reports the status of init. A refusal still
    // destroys the record, then returns NAN, which no successful run of finite outputs gives.
    if (setup(p) != SP_OK) {
        std::fputs("module refused its set-up\n", stderr);
        destroy(&p);
        return NAN;
    }
    // The reference parameters let the body pass the addresses of x and y straight to a compute.
    // The sum is taken before the record goes.
    const double sum = run.each([&](float &x, float &y, std::size_t i) { body(p, x, y, i); });
    destroy(&p);
    return sum;
}

// A one-in, one-out module whose init takes only the context.
#define SX_MONO(name, ...)                                                                             \
    module<sp_##name>(                                                                                 \
        run, sp_##name##_create, sp_##name##_destroy,                                                  \
        [&](sp_##name *p) {                                                                            \
            const int ok = sp_##name##_init(run.sp, p);                                                \
            __VA_ARGS__;                                                                               \
            return ok;                                                                                 \
        },                                                                                             \
        [&](sp_##name *p, float &x, float &y, std::size_t) { sp_##name##_compute(run.sp, p, &x, &y); })

// Tries the names one after another and returns the sum of the chosen module's outputs. NAN stands
// for both an unknown name and a refused set-up; the message on stderr tells them apart. A new
// module needs a test here and its name in kModules.
double runModule(std::string_view name, Run &run)
{
    sp_data *sp = run.sp;
    // A one-sample pulse: 1 on the first sample and 0 from then on, so a triggered module starts
    // once.
    const auto trigger = [](std::size_t i) { return i == 0 ? 1.0f : 0.0f; };
    if (name == "none")
        return run.each([](float &x, float &y, std::size_t) { y = x; });

    // Reverberators.
    if (name == "revsc")
        return module<sp_revsc>(
            run, sp_revsc_create, sp_revsc_destroy,
            [&](sp_revsc *p) {
                // The status is kept and returned last so that the parameters can be written after
                // init, which then can't overwrite them. The other set-ups follow the same order.
                const int ok = sp_revsc_init(sp, p);
                p->feedback = 0.97f;
                p->cutoff = 10000.0f;
                return ok;
            },
            [&](sp_revsc *p, float &x, float &y, std::size_t) {
                // The mono sample feeds both inputs, and adding the two outputs makes both
                // channels count in the sum.
                float left, right;
                sp_revsc_compute(sp, p, &x, &x, &left, &right);
                y = left + right;
            });
    if (name == "comb" || name == "allpass") {
        // A generic lambda, because comb and allpass are different record types that happen to
        // share the field name rev_time.
        const auto set = [](auto *p) { p->rev_time = 3.5f; };
        if (name == "comb")
            return module<sp_comb>(
                run, sp_comb_create, sp_comb_destroy,
                [&](sp_comb *p) {
                    const int ok = sp_comb_init(sp, p, 0.1f);
                    set(p);
                    return ok;
                },
                [&](sp_comb *p, float &x, float &y, std::size_t) { sp_comb_compute(sp, p, &x, &y); });
        return module<sp_allpass>(
            run, sp_allpass_create, sp_allpass_destroy,
            [&](sp_allpass *p) {
                const int ok = sp_allpass_init(sp, p, 0.1f);
                set(p);
                return ok;
            },
            [&](sp_allpass *p, float &x, float &y, std::size_t) { sp_allpass_compute(sp, p, &x, &y); });
    }

    // Filters.
    if (name == "tone")
        return SX_MONO(tone, p->cutoff = 1000.0f);
    if (name == "atone")
        return SX_MONO(atone, p->cutoff = 1000.0f);
    if (name == "dcblock")
        return SX_MONO(dcblock, p->gain = 0.99f);
    if (name == "butlp")
        return SX_MONO(butlp, p->cutoff = 1000.0f);
    if (name == "buthp")
        return SX_MONO(buthp, p->cutoff = 1000.0f);
    // Several assignments passed to the macro end up as one comma expression after init, evaluated
    // from left to right. They can use p because the macro gives its lambda's parameter that name.
    if (name == "butbp")
        return SX_MONO(butbp, p->freq = 1000.0f, p->bandwidth = 100.0f);
    if (name == "butbr")
        return SX_MONO(butbr, p->freq = 1000.0f, p->bandwidth = 100.0f);
    if (name == "reson")
        return SX_MONO(reson, p->freq = 1000.0f, p->bandwidth = 100.0f);
    if (name == "moogladder")
        return SX_MONO(moogladder, p->freq = 1000.0f, p->res = 0.4f);
    if (name == "lpf18")
        return SX_MONO(lpf18, p->cutoff = 1000.0f, p->res = 0.5f, p->distortion = 0.5f);
    if (name == "tbvcf")
        return SX_MONO(tbvcf, p->cutoff = 1000.0f, p->res = 0.5f, p->distortion = 2.0f, p->asymmetry = 0.5f);
    if (name == "mode")
        return SX_MONO(mode, p->freq = 500.0f, p->q = 50.0f);
    if (name == "streson")
        return SX_MONO(streson, p->freq = 440.0f, p->feedback = 0.9f);
    if (name == "pareq")
        return SX_MONO(pareq, p->freq = 1000.0f, p->gain = 2.0f, p->q = 0.707f, p->mode = 0.0f);
    if (name == "eqfil")
        return SX_MONO(eqfil, p->freq = 1000.0f, p->bandwidth = 100.0f, p->gain = 2.0f);
    if (name == "fofilt")
        return SX_MONO(fofilt, p->freq = 1000.0f, p->attack = 0.007f, p->decay = 0.04f);
    if (name == "hilbert")
        return module<sp_hilbert>(
            run, sp_hilbert_create, sp_hilbert_destroy, [&](sp_hilbert *p) { return sp_hilbert_init(sp, p); },
            [&](sp_hilbert *p, float &x, float &y, std::size_t) {
                // One input and two outputs don't fit SX_MONO, so the call is written out and both
                // outputs go into the sum.
                float real, imaginary;
                sp_hilbert_compute(sp, p, &x, &real, &imaginary);
                y = real + imaginary;
            });
    if (name == "dist")
        return SX_MONO(dist, p->pregain = 2.0f, p->postgain = 0.5f, p->positive_shape = 0.0f,
                       p->negative_shape = 0.0f);

    // Delays.
    if (name == "delay")
        return module<sp_delay>(
            run, sp_delay_create, sp_delay_destroy,
            [&](sp_delay *p) {
                const int ok = sp_delay_init(sp, p, 0.5f);
                p->feedback = 0.0f;
                return ok;
            },
            [&](sp_delay *p, float &x, float &y, std::size_t) { sp_delay_compute(sp, p, &x, &y); });
    if (name == "vdelay")
        return module<sp_vdelay>(
            run, sp_vdelay_create, sp_vdelay_destroy,
            [&](sp_vdelay *p) {
                const int ok = sp_vdelay_init(sp, p, 1.0f);
                p->delay_time = 0.1f;
                p->feedback = 0.0f;
                return ok;
            },
            [&](sp_vdelay *p, float &x, float &y, std::size_t) { sp_vdelay_compute(sp, p, &x, &y); });

    // Oscillators.
    if (name == "osc")
        return module<sp_osc>(
            run, sp_osc_create, sp_osc_destroy,
            [&](sp_osc *p) {
                // The run owns the table and frees it after the record is destroyed, so a pointer
                // the record keeps stays valid through the last compute.
                const int ok = sp_osc_init(sp, p, run.keep(cycleTable(sp, 8192, false)), 0.0f);
                p->freq = 440.0f;
                p->amp = 0.5f;
                return ok;
            },
            [&](sp_osc *p, float &x, float &y, std::size_t) { sp_osc_compute(sp, p, &x, &y); });
    if (name == "posc3")
        return module<sp_posc3>(
            run, sp_posc3_create, sp_posc3_destroy,
            [&](sp_posc3 *p) {
                const int ok = sp_posc3_init(sp, p, run.keep(cycleTable(sp, 8192, false)));
                p->freq = 440.0f;
                p->amp = 0.5f;
                return ok;
            },
            [&](sp_posc3 *p, float &x, float &y, std::size_t) { sp_posc3_compute(sp, p, &x, &y); });
    if (name == "fosc")
        return module<sp_fosc>(
            run, sp_fosc_create, sp_fosc_destroy,
            [&](sp_fosc *p) {
                const int ok = sp_fosc_init(sp, p, run.keep(cycleTable(sp, 8192, false)));
                p->amp = 0.5f;
                p->freq = 440.0f;
                p->carrier = 1.0f;
                p->modulator = 2.0f;
                p->index = 1.0f;
                return ok;
            },
            [&](sp_fosc *p, float &x, float &y, std::size_t) { sp_fosc_compute(sp, p, &x, &y); });
    if (name == "gbuzz")
        return module<sp_gbuzz>(
            run, sp_gbuzz_create, sp_gbuzz_destroy,
            [&](sp_gbuzz *p) {
                // The one module here that asks for the cosine table: its partials are cosines,
                // where the other table oscillators read a sine.
                const int ok = sp_gbuzz_init(sp, p, run.keep(cycleTable(sp, 8192, true)), 0.0f);
                p->amp = 0.5f;
                p->freq = 440.0f;
                p->harmonic_count = 10.0f;
                p->lowest_harmonic = 1.0f;
                p->multiplier = 0.9f;
                return ok;
            },
            [&](sp_gbuzz *p, float &x, float &y, std::size_t) { sp_gbuzz_compute(sp, p, &x, &y); });
    if (name == "phasor")
        return module<sp_phasor>(
            run, sp_phasor_create, sp_phasor_destroy,
            [&](sp_phasor *p) {
                const int ok = sp_phasor_init(sp, p, 0.0f);
                p->freq = 440.0f;
                return ok;
            },
            [&](sp_phasor *p, float &x, float &y, std::size_t) { sp_phasor_compute(sp, p, &x, &y); });
    if (name == "pdhalf")
        return SX_MONO(pdhalf, p->amount = 0.5f, p->bipolar = 1.0f, p->full_scale = 1.0f);

    // Envelopes, started once and lasting the run.
    if (name == "line" || name == "expon") {
        // The outer test only groups the two: once line has returned, the code below it can only
        // be expon.
        if (name == "line")
            return module<sp_line>(
                run, sp_line_create, sp_line_destroy,
                [&](sp_line *p) {
                    const int ok = sp_line_init(sp, p);
                    p->start = 0.0f;
                    p->end = 1.0f;
                    // At 44.1 kHz 60 s is 2646000 samples, so with a shorter noise file the
                    // segment is still moving at the last sample.
                    p->duration = 60.0f;
                    return ok;
                },
                [&](sp_line *p, float &, float &y, std::size_t i) {
                    // The input sample goes unused, and its pointer is replaced by the trigger's.
                    // The noise then only sets how many samples are computed.
                    float t = trigger(i);
                    sp_line_compute(sp, p, &t, &y);
                });
        return module<sp_expon>(
            run, sp_expon_create, sp_expon_destroy,
            [&](sp_expon *p) {
                const int ok = sp_expon_init(sp, p);
                // An exponential between two values needs both to be non-zero and of the same
                // sign, so the end is 0.001 and not 0.
                p->start = 1.0f;
                p->end = 0.001f;
                p->duration = 60.0f;
                return ok;
            },
            [&](sp_expon *p, float &, float &y, std::size_t i) {
                float t = trigger(i);
                sp_expon_compute(sp, p, &t, &y);
            });
    }

    // Physical models, struck or plucked once.
    if (name == "bar")
        return module<sp_bar>(
            run, sp_bar_create, sp_bar_destroy, [&](sp_bar *p) { return sp_bar_init(sp, p, 3.0f, 0.001f); },
            [&](sp_bar *p, float &, float &y, std::size_t) {
                float t = 0.0f; // the first compute strikes
                sp_bar_compute(sp, p, &t, &y);
            });
    if (name == "drip")
        return module<sp_drip>(
            run, sp_drip_create, sp_drip_destroy, [&](sp_drip *p) { return sp_drip_init(sp, p, 0.09f); },
            [&](sp_drip *p, float &, float &y, std::size_t i) {
                float t = trigger(i);
                sp_drip_compute(sp, p, &t, &y);
            });
    if (name == "pluck")
        return module<sp_pluck>(
            run, sp_pluck_create, sp_pluck_destroy,
            [&](sp_pluck *p) {
                const int ok = sp_pluck_init(sp, p, 220.0f);
                p->amplitude = 0.5f;
                p->freq = 220.0f;
                return ok;
            },
            [&](sp_pluck *p, float &, float &y, std::size_t i) {
                float t = trigger(i);
                sp_pluck_compute(sp, p, &t, &y);
            });

    // Analysis and spectral processing.
    if (name == "ptrack")
        return module<sp_ptrack>(
            run, sp_ptrack_create, sp_ptrack_destroy, [&](sp_ptrack *p) { return sp_ptrack_init(sp, p, 512, 20); },
            [&](sp_ptrack *p, float &x, float &y, std::size_t) {
                float freq, amp;
                sp_ptrack_compute(sp, p, &x, &freq, &amp);
                // Adding frequency and amplitude has no meaning as a signal; it only makes both
                // results count in the sum.
                y = freq + amp;
            });
    if (name == "mincer")
        return module<sp_mincer>(
            run, sp_mincer_create, sp_mincer_destroy,
            [&](sp_mincer *p) {
                // The table holds the first 262144 samples of the same noise that feeds the input.
                const int ok = sp_mincer_init(sp, p, run.keep(tableOf(sp, run.in.data(), kNoiseTablePoints)), 2048);
                p->amp = 1.0f;
                p->pitch = 1.0f;
                p->lock = 1.0f;
                return ok;
            },
            [&](sp_mincer *p, float &x, float &y, std::size_t i) {
                // Set before each compute, and worked out from the index so that no rounding error
                // builds up: sample 44100 gives exactly 1. The position thus advances at normal
                // speed.
                p->time = static_cast<float>(i) / kRate;
                sp_mincer_compute(sp, p, &x, &y);
            });
    if (name == "conv")
        return module<sp_conv>(
            run, sp_conv_create, sp_conv_destroy,
            [&](sp_conv *p) {
                // The response is the first 4096 samples of the noise, about 93 ms.
                return sp_conv_init(sp, p, run.keep(tableOf(sp, run.in.data(), kImpulsePoints)), 1024.0f);
            },
            [&](sp_conv *p, float &x, float &y, std::size_t) { sp_conv_compute(sp, p, &x, &y); });

    // Granular.
    if (name == "fof")
        return module<sp_fof>(
            run, sp_fof_create, sp_fof_destroy,
            [&](sp_fof *p) {
                // Both tables go to the run. Which of the two is made first is up to the compiler,
                // and nothing depends on it.
                const int ok =
                    sp_fof_init(sp, p, run.keep(cycleTable(sp, 8192, false)), run.keep(riseTable(sp, 1024)), 100, 0.0f);
                p->amp = 0.5f;
                // 200 grains a second, each 20 ms long, mean that about four overlap at any moment
                // once the module is under way.
                p->fund = 200.0f;
                p->form = 600.0f;
                p->octave = 0.0f;
                p->bandwidth = 40.0f;
                p->rise = 0.003f;
                p->duration = 0.02f;
                p->decay = 0.007f;
                return ok;
            },
            [&](sp_fof *p, float &x, float &y, std::size_t) { sp_fof_compute(sp, p, &x, &y); });
    if (name == "fog")
        return module<sp_fog>(
            run, sp_fog_create, sp_fog_destroy,
            [&](sp_fog *p) {
                // The grains are cut from the noise, where fof reads a sine; the rise table has
                // the same shape and size in both.
                const int ok = sp_fog_init(sp, p, run.keep(tableOf(sp, run.in.data(), kNoiseTablePoints)),
                                           run.keep(riseTable(sp, 1024)), 100, 0.0f);
                p->amp = 0.5f;
                // 80 grains a second of 0.1 s each give an overlap of about eight, twice that of
                // fof.
                p->density = 80.0f;
                p->transpose = 1.0f;
                p->speed = 0.0f;
                p->octave = 0.0f;
                p->bandwidth = 50.0f;
                p->rise = 0.01f;
                p->duration = 0.1f;
                p->decay = 0.07f;
                return ok;
            },
            [&](sp_fog *p, float &x, float &y, std::size_t) { sp_fog_compute(sp, p, &x, &y); });

    // The length is passed along because a string_view need not end in a null character. Each
    // matching name has returned by now, so only an unknown one gets here.
    std::fprintf(stderr, "unknown module %.*s\n", int(name.size()), name.data());
    return NAN;
}

// Kept by hand in step with the names runModule tests; a name in one place only would be runnable
// but unlisted, or listed but unknown.
constexpr const char *kModules =
    "none revsc comb allpass tone atone dcblock butlp buthp butbp butbr reson moogladder lpf18 tbvcf mode "
    "streson pareq eqfil fofilt hilbert dist delay vdelay osc posc3 fosc gbuzz phasor pdhalf line "
    "expon bar drip pluck ptrack mincer conv fof fog";

} // namespace

// Exit status 0 is success, 1 a failed read, write or module, and 2 a wrong number of arguments.
int main(int argc, char **argv)
{
    if (argc == 2 && std::string_view(argv[1]) == "list") {
        std::puts(kModules);
        return 0;
    }
    // atof returns 0 for text that isn't a number, which writes a bare header; readNoise later
    // rejects such a file as empty.
    if (argc == 4 && std::string_view(argv[1]) == "write-noise")
        return writeNoise(argv[2], std::atof(argv[3]));
    if (argc != 3) {
        std::fputs("usage: sx-dsp-module-run MODULE NOISE.wav | write-noise FILE SECONDS | list\n", stderr);
        return 2;
    }
    Samples in;
    if (!readNoise(argv[2], in))
        return 1;
    // Checked for all modules, even those without a table, so that runModule can copy its tables
    // from the input without looking at the length.
    if (in.size() < kNoiseTablePoints) {
        std::fputs("the noise must last at least six seconds\n", stderr);
        return 1;
    }
    sp_data *sp = nullptr;
    sp_create(&sp);
    // Set before any init runs, as modules work out their coefficients and buffer sizes from the
    // context's rate.
    sp->sample_rate = kRate;
    double sum;
    {
        // The inner block ends the guard and the run before the context is destroyed. Run is
        // declared second and so goes first, freeing its tables while denormals are still flushed.
        const DenormalGuard denormals; // as the nodes' kernels render
        Run run{sp, in, {}};
        sum = runModule(argv[1], run);
    }
    sp_destroy(&sp);
    // Covers an unknown name, a refused set-up and a module whose output contained a NaN.
    if (std::isnan(sum))
        return 1;
    // 17 significant digits identify a double exactly, so equal lines mean equal sums. Printing
    // the sum also makes the work observable, which keeps the optimiser from dropping it.
    std::printf("%s %.17g\n", argv[1], sum);
    return 0;
}
