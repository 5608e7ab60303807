// Delays, reverberators, convolution, pitch shifting, dynamics, panning and the signal
// routing words, and the filters whose loops are sized at init. Buffer sizes read at init
// are refused beyond the interpreter's table-size limit.

#include "Sonorix/DSP/CostelloReverb.hpp"
#include "Sonorix/DSP/Delays.hpp"
#include "Sonorix/DSP/Dynamics.hpp"
#include "Sonorix/DSP/Envelopes.hpp"
#include "Sonorix/DSP/Equalisers.hpp"
#include "Sonorix/DSP/Granular.hpp"
#include "Sonorix/DSP/LadderFilters.hpp"
#include "Sonorix/DSP/PhaserAutoWah.hpp"
#include "Sonorix/DSP/PitchTracking.hpp"
#include "Sonorix/DSP/Reverberators.hpp"
#include "Sonorix/DSP/Routing.hpp"
#include "Sonorix/DSP/SampleReaders.hpp"
#include "Sonorix/DSP/Triggers.hpp"
#include "Sonorix/Patch/PatchWords.hpp"

#include <cmath>

using namespace patch::detail;

namespace {

// The module name is pasted into the type and its create, compute and destroy functions, while
// init is passed whole, so it can be a function name or a lambda. In such a lambda, commas must
// stay inside parentheses, or the preprocessor splits the argument there. The format counts the
// inputs first and then the parameters: "fff" for diode is one input, freq and res. __VA_OPT__
// drops the comma for words without parameters.
#define PATCH_ROW(word, position, format, module, init, inputs, outputs, swap, ...)                                \
    struct word##Word : ModuleRow<sp_##module, sp_##module##_create, init, sp_##module##_compute,                   \
                                  sp_##module##_destroy, inputs, outputs, swap __VA_OPT__(, ) __VA_ARGS__> {          \
        PATCH_WORD_IDENTITY(word, position, format)                                                                \
    };

/// Init of a module whose line holds `seconds` (argument `at`) of samples.
#define PATCH_TIMED_INIT(word, module, at)                                                                         \
    +[](patcher_data *pd, sp_##module *r, const float *a, const char *const *) {                                   \
        return bufferFits(pd, #word, samplesIn(pd, a[at])) ? sp_##module##_init(pd->sp, r, a[at]) : SP_NOT_OK;      \
    }

PATCH_ROW(diode, 43, "fff", diode, sp_diode_init, 1, 1, false, &sp_diode::freq, &sp_diode::res)
PATCH_ROW(allpass, 14, "fff", allpass, PATCH_TIMED_INIT(allpass, allpass, 2), 1, 1, false, &sp_allpass::rev_time,
          initOnly)
PATCH_ROW(comb, 37, "fff", comb, PATCH_TIMED_INIT(comb, comb, 2), 1, 1, false, &sp_comb::rev_time, initOnly)
PATCH_ROW(streson, 166, "fff", streson, sp_streson_init, 1, 1, false, &sp_streson::freq, &sp_streson::feedback)
// The top entry is the signal, the lower one the comparator: the module takes the signal first.
PATCH_ROW(bal, 19, "ff", bal, sp_bal_init, 2, 1, true)
PATCH_ROW(delay, 42, "fff", delay, PATCH_TIMED_INIT(delay, delay, 2), 1, 1, false, &sp_delay::feedback, initOnly)
PATCH_ROW(smoothdelay, 160, "fffff", smoothdelay,
          +[](patcher_data *pd, sp_smoothdelay *r, const float *a, const char *const *) {
              // The two sizes come in different units: a[3] is in seconds and is converted to
              // samples, a[4] is already a count of samples. Both are tested before the module's
              // init runs, so a refused size never reaches it.
              if (!bufferFits(pd, "smoothdelay", samplesIn(pd, a[3])) || !bufferFits(pd, "smoothdelay", a[4]))
                  return SP_NOT_OK;
              // The limit test works on the float; the conversion to an unsigned count happens
              // only once the size has been accepted.
              return sp_smoothdelay_init(pd->sp, r, a[3], toCount(a[4]));
          },
          1, 1, false, &sp_smoothdelay::feedback, &sp_smoothdelay::delay_time, initOnly, initOnly)
PATCH_ROW(sdelay, 92, "ff", sdelay,
          +[](patcher_data *pd, sp_sdelay *r, const float *a, const char *const *) {
              // The delay is given directly in samples, so it is compared with the limit without
              // samplesIn.
              if (!bufferFits(pd, "sdelay", a[1]))
                  return SP_NOT_OK;
              // A saturating cast, because converting a float outside the int32_t range with a
              // plain cast is undefined.
              return sp_sdelay_init(pd->sp, r, sp::detail::saturatingCast<int32_t>(a[1]));
          },
          1, 1, false, initOnly)
// The reverser's buffer holds two delay times.
PATCH_ROW(reverse, 143, "ff", reverse,
          +[](patcher_data *pd, sp_reverse *r, const float *a, const char *const *) {
              // The test uses the doubled size but init receives the single delay time: for 2
              // seconds, 4 seconds of samples must fit.
              return bufferFits(pd, "reverse", 2.0 * samplesIn(pd, a[1])) ? sp_reverse_init(pd->sp, r, a[1])
                                                                           : SP_NOT_OK;
          },
          1, 1, false, initOnly)
PATCH_ROW(waveset, 200, "fff", waveset, PATCH_TIMED_INIT(waveset, waveset, 2), 1, 1, false, &sp_waveset::rep,
          initOnly)
// The trigger is the module's first input, the signal its second.
PATCH_ROW(rpt, 148, "ffffff", rpt, PATCH_TIMED_INIT(rpt, rpt, 5), 2, 1, true, &sp_rpt::bpm, &sp_rpt::division,
          &sp_rpt::repeats, initOnly)
PATCH_ROW(jcrev, 87, "f", jcrev, sp_jcrev_init, 1, 1, false)
PATCH_ROW(zitarev, 204, "fffffffffffff", zitarev, sp_zitarev_init, 2, 2, false, &sp_zitarev::predelay,
          &sp_zitarev::crossover_freq, &sp_zitarev::low_release_time, &sp_zitarev::mid_release_time,
          &sp_zitarev::damping_freq, &sp_zitarev::eq1_freq, &sp_zitarev::eq1_level, &sp_zitarev::eq2_freq,
          &sp_zitarev::eq2_level, &sp_zitarev::dry_wet_mix, &sp_zitarev::level)
PATCH_ROW(peaklim, 124, "ffff", peaklim, sp_peaklim_init, 1, 1, false, &sp_peaklim::attack, &sp_peaklim::release,
          &sp_peaklim::threshold)
PATCH_ROW(autowah, 16, "ffff", autowah, sp_autowah_init, 1, 1, false, &sp_autowah::level, &sp_autowah::wah,
          &sp_autowah::wet_dry)
// Input 1 feeds the module's second input, input 2 its first.
PATCH_ROW(phaser, 125, "ffffffffffff", phaser, sp_phaser_init, 2, 2, true, &sp_phaser::MaxNotch1Freq,
          &sp_phaser::MinNotch1Freq, &sp_phaser::Notch_width, &sp_phaser::NotchFreq, &sp_phaser::VibratoMode,
          &sp_phaser::depth, &sp_phaser::feedback_gain, &sp_phaser::invert, &sp_phaser::level, &sp_phaser::lfobpm)
PATCH_ROW(panst, 120, "fff", panst, sp_panst_init, 2, 2, false, &sp_panst::pan)
// a · position + b · (1 − position): b is the module's first input.
PATCH_ROW(crossfade, 40, "fff", crossfade, sp_crossfade_init, 2, 1, true, &sp_crossfade::pos)
PATCH_ROW(port, 129, "ff", port,
          +[](patcher_data *pd, sp_port *r, const float *a, const char *const *) {
              // The half time serves twice: init takes it as its starting value, and as the word's
              // parameter &sp_port::half_time it is listed without initOnly. The lambda is needed
              // because sp_port_init takes a float where the row's init is given the argument
              // array.
              return sp_port_init(pd->sp, r, a[1]);
          },
          1, 1, false, &sp_port::half_time)
PATCH_ROW(switch, 168, "fff", switch, sp_switch_init, 3, 1, false)
#undef PATCH_TIMED_INIT
#undef PATCH_ROW

struct panWord : ModuleRow<sp_pan2, sp_pan2_create, sp_pan2_init, sp_pan2_compute, sp_pan2_destroy, 1, 2, false,
                           &sp_pan2::pan> {
    // The word is called pan but drives the sp_pan2 module. It is written out as a struct because
    // PATCH_ROW pastes one name into the functions and has no place for a message.
    PATCH_WORD_IDENTITY(pan, 119, "ff")
    static constexpr const char *message = "Not enough arguments for pan2\n";
};

// Has the shape of a PATCH_ROW word, two inputs followed by feedback and cutoff; it is spelled out
// only to carry its own message.
struct revscWord : ModuleRow<sp_revsc, sp_revsc_create, sp_revsc_init, sp_revsc_compute, sp_revsc_destroy, 2, 2,
                             false, &sp_revsc::feedback, &sp_revsc::cutoff> {
    PATCH_WORD_IDENTITY(revsc, 144, "ffff")
    static constexpr const char *message = "Init: not enough arguments for revsc!\n";
};

/// The reverberator with fixed output level, mix and pre-delay; the word sets the decays.
struct zrevWord : ModuleRow<sp_zitarev, sp_zitarev_create,
                            +[](patcher_data *pd, sp_zitarev *r, const float *, const char *const *) {
                                // The fixed values are written after init has succeeded, so that
                                // init cannot overwrite them. They are not among the word's
                                // parameters below, which cover only the two release times and the
                                // damping frequency; the crossover and equaliser settings stay as
                                // init leaves them.
                                if (sp_zitarev_init(pd->sp, r) != SP_OK)
                                    return SP_NOT_OK;
                                *r->level = 0.0f;
                                *r->dry_wet_mix = 1.0f;
                                *r->predelay = 10.0f;
                                return SP_OK;
                            },
                            sp_zitarev_compute, sp_zitarev_destroy, 2, 2, false, &sp_zitarev::low_release_time,
                            &sp_zitarev::mid_release_time, &sp_zitarev::damping_freq> {
    PATCH_WORD_IDENTITY(zrev, 205, "fffff")
    static constexpr const char *message = "Not enough arguments for zitarev\n";
    static constexpr bool recheckInit = true;
};

/// A partition length the module refuses raises the flag, and the word then stays silent.
struct convWord : ModuleRow<sp_conv, sp_conv_create,
                            +[](patcher_data *pd, sp_conv *r, const float *a, const char *const *s) {
                                // Both arrays are indexed by place in the format "ffs": a[0] is
                                // the signal, a[1] the partition length and s[2] the table's name.
                                sp_ftbl *ft = lookUp(pd, s[2]);
                                // A missing table is refused first, and then a partition length
                                // beyond the limit; in both cases sp_conv_init is not called.
                                if (!ft || !bufferFits(pd, "conv", a[1]))
                                    return SP_NOT_OK;
                                return sp_conv_init(pd->sp, r, ft, a[1]);
                            },
                            sp_conv_compute, sp_conv_destroy, 1, 1, false, initOnly> {
    PATCH_WORD_IDENTITY(conv, 38, "ffs")
};

// The module is initialised in made, so the init slot of the row holds alreadyInitialised in place
// of sp_pshift_init.
struct pshiftWord : ModuleRow<sp_pshift, sp_pshift_create, alreadyInitialised<sp_pshift>, sp_pshift_compute,
                              sp_pshift_destroy, 1, 1, false, &sp_pshift::shift, &sp_pshift::window,
                              &sp_pshift::crossfade> {
    PATCH_WORD_IDENTITY(pshift, 135, "ffff")
    static int made(patcher_data *pd, sp_pshift *r, const float *, const char *const *)
    {
        // The module answers with SP_ codes and the word with PATCH_ codes, so the result is
        // translated here, not passed on.
        if (sp_pshift_init(pd->sp, r) == SP_OK)
            return PATCH_OK;
        // The failure is also counted on the patch's stack, where words that test the error count
        // before working will see it.
        pd->patch.stack.error++;
        return PATCH_NOTOK;
    }
};

/// The delay line and the last output, which the word feeds back itself.
struct FedBackDelay {
    sp_vdelay *module;
    // The output of the previous compute call, which the next call mixes into its input.
    float last;
};

// Built on Wrapping, not ModuleRow, because the record has to hold the feedback value beside the
// module. The arguments are the signal, the feedback, the delay time and the longest delay, in
// that order.
struct vdelayWord : Wrapping<FedBackDelay, sp_vdelay_create, sp_vdelay_destroy> {
    PATCH_WORD_IDENTITY(vdelay, 198, "ffff")
    static constexpr int outputs = 1;
    static int init(patcher_data *pd, FedBackDelay *r, const float *a, const char *const *)
    {
        // Cleared before the size test, so the value is defined even when the size is refused, and
        // a new init starts without feedback from the previous run.
        r->last = 0.0f;
        // The buffer is sized by a[3], the longest delay, and not by a[2], the current one, which
        // compute may change on each call.
        if (!bufferFits(pd, "vdelay", samplesIn(pd, a[3])))
            return SP_NOT_OK;
        return sp_vdelay_init(pd->sp, r->module, a[3]);
    }
    static void compute(patcher_data *pd, FedBackDelay *r, const float *a, float *out) noexcept
    {
        // Set before the module runs, so a changed delay time takes effect in this same call.
        r->module->delay_time = a[2];
        // Input plus feedback times the last output, rounded once: input 1, feedback 0.5 and last
        // output 0.5 give 1.25.
        float in = std::fma(r->last, a[1], a[0]);
        sp_vdelay_compute(pd->sp, r->module, &in, out);
        // Stored only after the module has run. Saved earlier, it would not be this call's output,
        // and the feedback path relies on being exactly one call late.
        r->last = out[0];
    }
};

/// A firing trigger restarts the glide from the current input.
struct tportWord : ModuleRow<sp_port, sp_port_create,
                             +[](patcher_data *pd, sp_port *r, const float *a, const char *const *) {
                                 // The half time is the third argument here, after the signal and
                                 // the trigger; in the port word it is the second.
                                 return sp_port_init(pd->sp, r, a[2]);
                             },
                             sp_port_compute, sp_port_destroy, 1, 1, false> {
    PATCH_WORD_IDENTITY(tport, 188, "fff")
    static constexpr const char *message = "Not enough arguments for port\n";
    static void compute(patcher_data *pd, sp_port *r, const float *a, float *out) noexcept
    {
        // A local copy, since the arguments are const and the module functions are given the
        // address of a plain float.
        float in = a[0];
        // The row lists no parameters, so this line is what carries the half time to the module on
        // each call.
        r->half_time = a[2];
        // Any nonzero trigger counts as firing. The reset has to come before the compute call, so
        // that this call's output already starts from the current input.
        if (a[1] != 0.0f)
            sp_port_reset(pd->sp, r, &in);
        sp_port_compute(pd->sp, r, &in, out);
    }
};

/// Create and init leave the input's value in place of the arguments.
struct sampholdWord : ModuleRow<sp_samphold, sp_samphold_create, sp_samphold_init, sp_samphold_compute,
                                sp_samphold_destroy, 2, 1, true> {
    // a[0] is the lower of the two entries, the input; the trigger above it does not reach the
    // output. In compute mode the swap flag hands the module the upper entry first.
    PATCH_WORD_IDENTITY(samphold, 150, "ff")
    static void held(sp_samphold *, const float *a, float *out) { out[0] = a[0]; }
};

} // namespace

// Each word struct above has one line here, outside the anonymous namespace, and the name must
// match the struct's name without its Word ending. A new word needs both the struct and its line.
PATCH_WORD_OF(diode)
PATCH_WORD_OF(allpass)
PATCH_WORD_OF(comb)
PATCH_WORD_OF(streson)
PATCH_WORD_OF(bal)
PATCH_WORD_OF(delay)
PATCH_WORD_OF(vdelay)
PATCH_WORD_OF(smoothdelay)
PATCH_WORD_OF(sdelay)
PATCH_WORD_OF(reverse)
PATCH_WORD_OF(revsc)
PATCH_WORD_OF(jcrev)
PATCH_WORD_OF(zitarev)
PATCH_WORD_OF(zrev)
PATCH_WORD_OF(conv)
PATCH_WORD_OF(pshift)
PATCH_WORD_OF(peaklim)
PATCH_WORD_OF(waveset)
PATCH_WORD_OF(rpt)
PATCH_WORD_OF(autowah)
PATCH_WORD_OF(phaser)
PATCH_WORD_OF(pan)
PATCH_WORD_OF(panst)
PATCH_WORD_OF(crossfade)
PATCH_WORD_OF(port)
PATCH_WORD_OF(tport)
PATCH_WORD_OF(samphold)
PATCH_WORD_OF(switch)
