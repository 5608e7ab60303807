// Table oscillators, phasors, plucked and dripping models, grain synthesis, the vocal tract
// and the random-number words. Tables are resolved in create or init mode, never in compute.

#include "Sonorix/DSP/Granular.hpp"
#include "Sonorix/DSP/Oscillators.hpp"
#include "Sonorix/DSP/PhysicalModels.hpp"
#include "Sonorix/DSP/VocalTract.hpp"
#include "Sonorix/Patch/PatchWords.hpp"

#include <cstdlib>

using namespace patch::detail;

namespace {

// Defines words that read tables, run phases or models, or draw random numbers, nearly all through
// moduleWord. Some own a sine table that is filled at init; others find a named table and keep
// only a pointer to it. Where the lookup happens in create mode, a hook called made runs it after
// the arguments are popped, and a failure there drops the record so that later passes push 0.0.
// String arguments are indexed by their place in the whole format, not among the strings alone.
// The seeding word at the end works without a record.
constexpr uint64_t privateTableSize = 8192;

/// A module with a private one-cycle sine table, made in create mode and filled at init.
template <class M, auto Create, auto Destroy> struct WithSine {
    // Wrapping creates and frees the module through this member, so the name must stay.
    M *module;
    sp_ftbl *ft;

    using Module = Wrapping<WithSine, Create, Destroy>;
    // Takes the interpreter because the table needs its DSP context; moduleWord picks this
    // two-argument form when a word offers it.
    static int create(patcher_data *pd, WithSine **r)
    {
        // The table is tried only once the module exists. A missing context or a failed table
        // undoes both, so no half-built record is left.
        if (Module::create(r) == SP_OK && (!pd->sp || sp_ftbl_create(pd->sp, &(*r)->ft, privateTableSize) != SP_OK))
            destroy(r);
        // The answer comes from the pointer, which destroy is relied on to clear. moduleWord tests
        // that pointer too and ignores the status.
        return *r ? SP_OK : SP_NOT_OK;
    }
    static int destroy(WithSine **r)
    {
        // moduleWord also calls destroy with a null record after a failed create, so the pointer
        // is tested before the table is reached.
        if (*r)
            sp_ftbl_destroy(&(*r)->ft);
        // Must come last, because it frees the record that holds the table pointer.
        return Module::destroy(r);
    }
};

using SineOsc = WithSine<sp_osc, sp_osc_create, sp_osc_destroy>;
using SineFosc = WithSine<sp_fosc, sp_fosc_create, sp_fosc_destroy>;
using SineBuzz = WithSine<sp_gbuzz, sp_gbuzz_create, sp_gbuzz_destroy>;

// Supplies the record, its lifetime and the output count; a derived word adds its identity, init
// and compute.
template <class W> struct PrivateTableWord {
    using Record = W;
    static constexpr int outputs = 1;
    static int create(patcher_data *pd, W **r) { return W::create(pd, r); }
    static int destroy(W **r) { return W::destroy(r); }
};

struct sineWord : PrivateTableWord<SineOsc> {
    PATCH_WORD_IDENTITY(sine, 159, "ff")
    static constexpr const char *message = "returning error PATCH_NOTOK\n";
    // With too few arguments in compute mode the step returns NOT OK, popping nothing and leaving
    // the error flag alone.
    static constexpr int recheckCompute = 1;
    static int init(patcher_data *pd, SineOsc *r, const float *, const char *const *)
    {
        // The table is filled here, before the module is given it.
        sp_gen_sine(pd->sp, r->ft);
        return sp_osc_init(pd->sp, r->module, r->ft, 0.0f);
    }
    static void compute(patcher_data *pd, SineOsc *r, const float *a, float *out) noexcept
    {
        r->module->freq = a[0];
        r->module->amp = a[1];
        // The module wants an input address although the word has no signal, so it gets a 0.0.
        float in = 0.0f;
        sp_osc_compute(pd->sp, r->module, &in, out);
    }
};

struct fmWord : PrivateTableWord<SineFosc> {
    PATCH_WORD_IDENTITY(fm, 65, "fffff")
    static constexpr bool errFirst = true;
    // An empty text keeps a failed argument check silent, but the error flag is still raised.
    static constexpr const char *message = "";
    // Unlike sine, a failed check in compute mode also raises the flag.
    static constexpr int recheckCompute = 2;
    static int init(patcher_data *pd, SineFosc *r, const float *, const char *const *)
    {
        sp_gen_sine(pd->sp, r->ft);
        return sp_fosc_init(pd->sp, r->module, r->ft);
    }
    static void compute(patcher_data *pd, SineFosc *r, const float *a, float *out) noexcept
    {
        sp_fosc *m = r->module;
        // Push order: a[4], the index, was on top of the stack.
        m->freq = a[0], m->amp = a[1], m->carrier = a[2], m->modulator = a[3], m->index = a[4];
        float in = 0.0f;
        sp_fosc_compute(pd->sp, m, &in, out);
    }
};

struct gbuzzWord : PrivateTableWord<SineBuzz> {
    // No message is set, so a failed check prints the default text built from this name.
    PATCH_WORD_IDENTITY(gbuzz, 71, "fffff")
    static int init(patcher_data *pd, SineBuzz *r, const float *, const char *const *)
    {
        sp_gen_sine(pd->sp, r->ft);
        return sp_gbuzz_init(pd->sp, r->module, r->ft, 0.25f);
    }
    static void compute(patcher_data *pd, SineBuzz *r, const float *a, float *out) noexcept
    {
        sp_gbuzz *m = r->module;
        m->freq = a[0], m->amp = a[1], m->harmonic_count = a[2], m->lowest_harmonic = a[3], m->multiplier = a[4];
        float in = 0.0f;
        sp_gbuzz_compute(pd->sp, m, &in, out);
    }
};

struct oscWord : ModuleRow<sp_osc, sp_osc_create,
                           +[](patcher_data *pd, sp_osc *r, const float *a, const char *const *) {
                               // The table was stored in r->ftbl by made, in the create pass. The
                               // phase a[2] is used here alone; initOnly marks its place among the
                               // fields so that compute skips it.
                               return sp_osc_init(pd->sp, r, r->ftbl, a[2]);
                           },
                           sp_osc_compute, sp_osc_destroy, 0, 1, false, &sp_osc::freq, &sp_osc::amp, initOnly> {
    PATCH_WORD_IDENTITY(osc, 114, "fffs")
    static constexpr bool errFirst = true;
    static constexpr const char *message = "Invalid arguments for osc.\n";
    static int made(patcher_data *pd, sp_osc *r, const float *, const char *const *s)
    {
        // The name is the fourth letter of "fffs", hence s[3]; s[0] to s[2] stay null. An unknown
        // name raises the flag inside lookUp.
        r->ftbl = lookUp(pd, s[3]);
        return r->ftbl ? PATCH_OK : PATCH_NOTOK;
    }
};

// The module is initialised in made, so the init pass only pops its arguments and pushes 0.0, and
// does not restart the oscillator.
struct foscWord : ModuleRow<sp_fosc, sp_fosc_create, alreadyInitialised<sp_fosc>, sp_fosc_compute, sp_fosc_destroy, 0,
                            1, false, &sp_fosc::freq, &sp_fosc::amp, &sp_fosc::carrier, &sp_fosc::modulator,
                            &sp_fosc::index> {
    PATCH_WORD_IDENTITY(fosc, 68, "fffffs")
    static int made(patcher_data *pd, sp_fosc *r, const float *, const char *const *s)
    {
        sp_ftbl *ft = nullptr;
        if (patcher_ftmap_search(pd, s[5], &ft) != PATCH_OK) {
            patcher_print(pd, "fosc: could not find ftable %s\n", s[5]);
            return PATCH_NOTOK;
        }
        // The init pass will not call this again, so a refusal has to be caught here, where NOT OK
        // makes moduleWord drop the record.
        if (sp_fosc_init(pd->sp, r, ft) != SP_OK) { // a table the phase cannot read
            pd->patch.stack.error++;
            return PATCH_NOTOK;
        }
        return PATCH_OK;
    }
};

struct posc3Word : ModuleRow<sp_posc3, sp_posc3_create, alreadyInitialised<sp_posc3>, sp_posc3_compute,
                             sp_posc3_destroy, 0, 1, false, &sp_posc3::freq, &sp_posc3::amp> {
    PATCH_WORD_IDENTITY(posc3, 131, "ffs")
    static int made(patcher_data *pd, sp_posc3 *r, const float *, const char *const *s)
    {
        sp_ftbl *ft = lookUp(pd, s[2]);
        // lookUp has already raised the flag; the init failure below has to raise it itself.
        if (!ft)
            return PATCH_NOTOK;
        if (sp_posc3_init(pd->sp, r, ft) != SP_OK) {
            pd->patch.stack.error++;
            return PATCH_NOTOK;
        }
        return PATCH_OK;
    }
};

struct phasorWord : ModuleRow<sp_phasor, sp_phasor_create,
                              +[](patcher_data *pd, sp_phasor *r, const float *a, const char *const *) {
                                  // The phase is taken from the init pass. In compute mode it is
                                  // still popped, to keep the stack balanced, but ignored.
                                  return sp_phasor_init(pd->sp, r, a[1]);
                              },
                              sp_phasor_compute, sp_phasor_destroy, 0, 1, false, &sp_phasor::freq, initOnly> {
    PATCH_WORD_IDENTITY(phasor, 126, "ff")
};

/// The phase argument is both the init phase and the value a firing trigger resets to.
struct tphasorWord : ModuleRow<sp_phasor, sp_phasor_create,
                               +[](patcher_data *pd, sp_phasor *r, const float *a, const char *const *) {
                                   return sp_phasor_init(pd->sp, r, a[2]);
                               },
                               sp_phasor_compute, sp_phasor_destroy, 0, 1, false> {
    PATCH_WORD_IDENTITY(tphasor, 187, "fff")
    static void compute(patcher_data *pd, sp_phasor *r, const float *a, float *out) noexcept
    {
        r->freq = a[1];
        // Any non-zero trigger resets, negative ones included. The phase is set before the compute
        // call, so with 1, 440 and 0.25 this very step starts from 0.25.
        if (a[0] != 0.0f)
            r->phase = a[2];
        float in = 0.0f;
        sp_phasor_compute(pd->sp, r, &in, out);
    }
};

/// The morphing oscillator and its 2 or 4 tables, found in create mode (first pushed first).
template <int Count> struct Morph {
    sp_oscmorph *module;
    // Borrowed pointers: destroy frees the module and this record, not the tables.
    sp_ftbl *tables[Count];
};

template <int Count> struct oscmorphWord : Wrapping<Morph<Count>, sp_oscmorph_create, sp_oscmorph_destroy> {
    using Record = Morph<Count>;
    static constexpr int outputs = 1;
    static int made(patcher_data *pd, Record *r, const float *, const char *const *s)
    {
        // The names follow four numbers, so with four tables they are s[4] to s[7]. The first
        // unknown name ends the search, with the flag raised by lookUp.
        for (int i = 0; i < Count; i++)
            if (!(r->tables[i] = lookUp(pd, s[4 + i])))
                return PATCH_NOTOK;
        return PATCH_OK;
    }
    static int init(patcher_data *pd, Record *r, const float *a, const char *const *)
    {
        // The module is handed the array inside the record, which is freed together with it. a[3]
        // matters at init only.
        return sp_oscmorph_init(pd->sp, r->module, r->tables, Count, a[3]);
    }
    static void compute(patcher_data *pd, Record *r, const float *a, float *out) noexcept
    {
        r->module->freq = a[0], r->module->amp = a[1], r->module->position = a[2];
        float in = 0.0f;
        sp_oscmorph_compute(pd->sp, r->module, &in, out);
    }
};

struct oscmorph2Word : oscmorphWord<2> {
    PATCH_WORD_IDENTITY(oscmorph2, 116, "ffffss")
    static constexpr const char *message = "Oscmorph2: not enough arguments\n";
};

struct oscmorph4Word : oscmorphWord<4> {
    PATCH_WORD_IDENTITY(oscmorph4, 115, "ffffssss")
    static constexpr const char *message = "Not enough arguments for oscmorph\n";
};

// At 44100 samples per second a lowest frequency of 20 asks for 44100 / 20 = 2205 samples, which
// must not exceed the interpreter's table limit. Zero, negative and NaN values skip that check,
// and with it the division, and go straight to the module's init.
struct pluckWord : ModuleRow<sp_pluck, sp_pluck_create,
                             +[](patcher_data *pd, sp_pluck *r, const float *a, const char *const *) {
                                 // The lowest frequency sizes the string's table: a period of samples.
                                 if (0.0f < a[3] && !bufferFits(pd, "pluck", pd->sp->sample_rate / double(a[3])))
                                     return SP_NOT_OK;
                                 return sp_pluck_init(pd->sp, r, a[3]);
                             },
                             sp_pluck_compute, sp_pluck_destroy, 1, 1, false, &sp_pluck::freq, &sp_pluck::amplitude,
                             initOnly> {
    PATCH_WORD_IDENTITY(pluck, 128, "ffff")
};

struct dripWord : ModuleRow<sp_drip, sp_drip_create,
                            +[](patcher_data *pd, sp_drip *r, const float *a, const char *const *) {
                                // Of the nine arguments a[0] is the input, a[1] to a[7] go to
                                // fields at every step, and a[8] is read at init only.
                                return sp_drip_init(pd->sp, r, a[8]);
                            },
                            sp_drip_compute, sp_drip_destroy, 1, 1, false, &sp_drip::intensity, &sp_drip::amplitude,
                            &sp_drip::damping_factor, &sp_drip::energy_return, &sp_drip::main_freq,
                            &sp_drip::first_freq, &sp_drip::second_freq, initOnly> {
    PATCH_WORD_IDENTITY(drip, 47, "fffffffff")
};

/// Grain words: init looks the top table up first, then the window; overlaps count grains.
template <class R, auto Init> int grainInit(patcher_data *pd, R *r, const float *a, const char *const *s,
                                            const char *word, std::size_t phase)
{
    // phase is the index of the phase argument; the overlaps, window and wave follow it. For fof
    // it is 8, so a[9] holds the overlaps, s[10] the window and s[11] the wave.
    sp_ftbl *wave = lookUp(pd, s[phase + 3]);
    sp_ftbl *window = wave ? lookUp(pd, s[phase + 2]) : nullptr;
    if (!window)
        return SP_NOT_OK;
    // 100.7 gives 100, while a negative number or NaN gives 0.
    const uint32_t overlaps = toCount(a[phase + 1]);
    if (!bufferFits(pd, word, overlaps))
        return SP_NOT_OK;
    // The cap keeps the cast to int from turning negative: a count of 3000000000 would become
    // 2147483647.
    return Init(pd->sp, r, wave, window, static_cast<int>(std::min<uint32_t>(overlaps, INT32_MAX)), a[phase]);
}

struct fofWord : ModuleRow<sp_fof, sp_fof_create,
                           +[](patcher_data *pd, sp_fof *r, const float *a, const char *const *s) {
                               return grainInit<sp_fof, sp_fof_init>(pd, r, a, s, "fof", 8);
                           },
                           sp_fof_compute, sp_fof_destroy, 0, 1, false, &sp_fof::amp, &sp_fof::fund, &sp_fof::form,
                           &sp_fof::octave, &sp_fof::bandwidth, &sp_fof::rise, &sp_fof::duration, &sp_fof::decay> {
    PATCH_WORD_IDENTITY(fof, 66, "ffffffffffss")
};

struct fogWord : ModuleRow<sp_fog, sp_fog_create,
                           +[](patcher_data *pd, sp_fog *r, const float *a, const char *const *s) {
                               // fog has one more field than fof, so its phase sits at index 9.
                               return grainInit<sp_fog, sp_fog_init>(pd, r, a, s, "fog", 9);
                           },
                           sp_fog_compute, sp_fog_destroy, 0, 1, false, &sp_fog::amp, &sp_fog::density,
                           &sp_fog::transpose, &sp_fog::speed, &sp_fog::octave, &sp_fog::bandwidth, &sp_fog::rise,
                           &sp_fog::duration, &sp_fog::decay> {
    PATCH_WORD_IDENTITY(fog, 67, "fffffffffffss")
};

/// The tract takes a new shape only at the start of a block, when its counter is 0.
struct vocWord : ModuleRow<sp_voc, sp_voc_create, sp_voc_init, sp_voc_compute, sp_voc_destroy, 0, 1, false> {
    PATCH_WORD_IDENTITY(voc, 199, "fffff")
    static constexpr const char *message = "Voc: not enough arguments!\n";
    // Replaces the row's compute, which would pass an input address that sp_voc_compute does not
    // take. Frequency and tenseness are set at every sample.
    static void compute(patcher_data *pd, sp_voc *r, const float *a, float *out) noexcept
    {
        sp_voc_set_frequency(r, a[0]);
        sp_voc_set_tenseness(r, a[3]);
        if (sp_voc_get_counter(r) == 0) {
            // Maps 0 to 1 onto 0.01 to 0.81, so a closed setting still leaves a small opening.
            sp_voc_set_velum(r, a[4] * 0.8f + 0.01f);
            // For arguments from 0 to 1 the first value runs from 12 to 28 and the second from 0
            // to 3.5.
            sp_voc_set_tongue_shape(r, a[1] * 16.0f + 12.0f, a[2] * 3.5f);
        }
        sp_voc_compute(pd->sp, r, out);
    }
};

/// One value drawn per compiled program, in create mode.
struct Drawn {
    float value;
};

struct randWord : OwnRecord<Drawn> {
    PATCH_WORD_IDENTITY(rand, 137, "ff")
    static constexpr int outputs = 1;
    static int made(patcher_data *pd, Drawn *r, const float *a, const char *const *)
    {
        // Without a DSP context the draw counts as 0 and the value is a[0].
        const float r31 = static_cast<float>(pd->sp ? sp_rand(pd->sp) : 0u);
        // With bounds 100 and 200, a draw of 1073741824 is half of the divisor and gives 150. A
        // draw of 2147483647 rounds up as a float, so the upper bound itself can come out.
        r->value = a[0] + (a[1] - a[0]) * r31 / 2147483648.0f;
        return PATCH_OK;
    }
    // Lets the create and init passes push the drawn value instead of 0.0, so words that read
    // their arguments then see the same number as in compute.
    static void held(Drawn *r, const float *, float *out) { out[0] = r->value; }
    static int init(patcher_data *, Drawn *, const float *, const char *const *) { return SP_OK; }
    // The arguments are popped but not used: changing them later does not move the value.
    static void compute(patcher_data *, Drawn *r, const float *, float *out) noexcept { out[0] = r->value; }
};

} // namespace

PATCH_WORD_OF(sine)
PATCH_WORD_OF(fm)
PATCH_WORD_OF(gbuzz)
PATCH_WORD_OF(osc)
PATCH_WORD_OF(fosc)
PATCH_WORD_OF(posc3)
PATCH_WORD_OF(phasor)
PATCH_WORD_OF(tphasor)
PATCH_WORD_OF(oscmorph2)
PATCH_WORD_OF(oscmorph4)
PATCH_WORD_OF(pluck)
PATCH_WORD_OF(drip)
PATCH_WORD_OF(fof)
PATCH_WORD_OF(fog)
PATCH_WORD_OF(voc)
PATCH_WORD_OF(rand)

int patch_srand(patch_stack *stack, void *ud)
{
    auto *pd = interpreter(ud);
    // Seeding happens once, while the program is built. Init and compute just pop the number, and
    // destroy pops nothing.
    if (pd->mode != PATCH_CREATE)
        return popPassArguments(stack, pd->mode, "f");
    if (appendChecked(pd, 164, "f", "rseed: not enough arguments\n") != PATCH_OK)
        return PATCH_NOTOK;
    // Popped only after the check has found a number. 3.9 seeds with 3, and a negative number with
    // 0.
    const uint32_t seed = toCount(patch_stack_pop_float(stack));
    patcher_print(pd, "seed: %u\n", seed);
    // rand draws in create mode too, so only rand words placed after this one in the program draw
    // from the new seed.
    if (pd->sp)
        sp_srand(pd->sp, seed);
    // Kept in the interpreter even when there is no context to seed.
    pd->seed = seed;
    return PATCH_OK;
}
