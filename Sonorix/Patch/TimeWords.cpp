// The time base (position, duration, sample rate), tempo conversion, level and pitch
// analysis, and the message printed while a program is compiled.

#include "Sonorix/DSP/Dynamics.hpp"
#include "Sonorix/DSP/PitchTracking.hpp"
#include "Sonorix/Patch/PatchWords.hpp"

using namespace patch::detail;

namespace {

// The number of samples put out since init, kept as an integer so that rounding does not add up
// from one sample to the next.
struct Counter {
    uint32_t samples;
};

struct posWord : OwnRecord<Counter> {
    PATCH_WORD_IDENTITY(pos, 130, "")
    static constexpr int outputs = 1;
    static constexpr bool errFirst = true;
    static int init(patcher_data *, Counter *r, const float *, const char *const *)
    {
        r->samples = 0;
        return SP_OK;
    }
    // Puts out the time before counting the sample, so the first output after init is 0. Both
    // operands become float first, since an integer division would drop the fraction: at 44100 Hz
    // a count of 22050 gives 0.5 seconds.
    static void compute(patcher_data *pd, Counter *r, const float *, float *out) noexcept
    {
        out[0] = static_cast<float>(r->samples) / static_cast<float>(pd->sp->sample_rate);
        r->samples++;
    }
};

struct Fixed {
    float value;
};

/// A value of the context taken in create mode and pushed in every mode.
template <float (*Take)(const sp_data *)> struct FixedWord : OwnRecord<Fixed> {
    static constexpr int outputs = 1;
    static constexpr bool errFirst = true;
    static int made(patcher_data *pd, Fixed *r, const float *, const char *const *)
    {
        // Read just once, so a later change of the context's length does not reach a word already
        // made: `dur` sees a `setdurs` that ran before it was created, not one that runs after.
        // Without a context the value is 0.
        r->value = pd->sp ? Take(pd->sp) : 0.0f;
        return PATCH_OK;
    }
    static void held(Fixed *r, const float *, float *out) { out[0] = r->value; }
    // Leaves the record alone, because the value stored by `made` has to last into compute.
    static int init(patcher_data *, Fixed *, const float *, const char *const *) { return SP_OK; }
    static void compute(patcher_data *, Fixed *r, const float *, float *out) noexcept { out[0] = r->value; }
};

float lengthInSeconds(const sp_data *sp) { return static_cast<float>(sp->length) / static_cast<float>(sp->sample_rate); }
float lengthInFrames(const sp_data *sp) { return static_cast<float>(sp->length); }
float sampleRate(const sp_data *sp) { return static_cast<float>(sp->sample_rate); }

struct durWord : FixedWord<lengthInSeconds> {
    PATCH_WORD_IDENTITY(dur, 52, "")
};
struct dursWord : FixedWord<lengthInFrames> {
    PATCH_WORD_IDENTITY(durs, 53, "")
};
struct srWord : FixedWord<sampleRate> {
    PATCH_WORD_IDENTITY(sr, 163, "")
};

/// The last tempo and its converted value: a new division only when the tempo changes.
struct Tempo {
    float bpm;
    float value;
};

// `Rate` picks the direction of the conversion. At 120 beats per minute, true gives 120 / 60 = 2
// beats per second and false gives 60 / 120 = 0.5 seconds per beat.
template <bool Rate> struct TempoWord {
    using Record = Tempo;
    static constexpr int outputs = 1;
    static constexpr bool appendAfterCheck = true;
    // The start value of -100 differs from any positive tempo, so the first such tempo fails the
    // comparison in compute and gets converted instead of returning the start value.
    static int create(Tempo **r)
    {
        if (sp::detail::createRecord(r) != SP_OK)
            return SP_NOT_OK;
        **r = {-100.0f, -100.0f};
        return SP_OK;
    }
    static int destroy(Tempo **r) { return sp::detail::destroyRecord(r); }
    // Shares compute and its cached tempo; null will do for the patcher because compute does not
    // use it.
    static void held(Tempo *r, const float *a, float *out) { compute(nullptr, r, a, out); }
    static int init(patcher_data *, Tempo *, const float *, const char *const *) { return SP_OK; }
    static void compute(patcher_data *, Tempo *r, const float *a, float *out) noexcept
    {
        if (a[0] != r->bpm) {
            r->bpm = a[0];
            r->value = Rate ? a[0] / 60.0f : 60.0f / a[0];
        }
        out[0] = r->value;
    }
};

struct bpm2durWord : TempoWord<false> {
    PATCH_WORD_IDENTITY(bpm2dur, 25, "f")
    static constexpr const char *message = "bpm2dur: not enough args\n";
};
struct bpm2rateWord : TempoWord<true> {
    PATCH_WORD_IDENTITY(bpm2rate, 26, "f")
    static constexpr const char *message = "bpm2rate: not enough args\n";
};

struct rmsWord : ModuleRow<sp_rms, sp_rms_create, sp_rms_init, sp_rms_compute, sp_rms_destroy, 1, 1, false> {
    PATCH_WORD_IDENTITY(rms, 145, "f")
};

/// A hop the module refuses raises the flag, and the word then stays silent.
struct ptrackWord : ModuleRow<sp_ptrack, sp_ptrack_create,
                              +[](patcher_data *pd, sp_ptrack *r, const float *a, const char *const *) {
                                  // The size is checked before the module's init runs, so a
                                  // refused one never reaches it.
                                  if (!bufferFits(pd, "ptrack", a[2]))
                                      return SP_NOT_OK;
                                  // The module takes the third argument ahead of the second, the
                                  // reverse of their order on the stack.
                                  return sp_ptrack_init(pd->sp, r, sp::detail::saturatingCast<int32_t>(a[2]),
                                                        sp::detail::saturatingCast<int32_t>(a[1]));
                              },
                              sp_ptrack_compute, sp_ptrack_destroy, 1, 2, false, initOnly, initOnly> {
    PATCH_WORD_IDENTITY(ptrack, 136, "fff")
};

} // namespace

PATCH_WORD_OF(pos)
PATCH_WORD_OF(dur)
PATCH_WORD_OF(durs)
PATCH_WORD_OF(sr)
PATCH_WORD_OF(bpm2dur)
PATCH_WORD_OF(bpm2rate)
PATCH_WORD_OF(rms)
PATCH_WORD_OF(ptrack)

int patch_setdurs(patch_stack *stack, void *ud)
{
    auto *pd = interpreter(ud);
    // An earlier error stops the word, except in destroy mode, which still goes on to take its
    // argument off the stack.
    if (stack->error && pd->mode != PATCH_DESTROY)
        return PATCH_NOTOK;
    if (pd->mode != PATCH_CREATE)
        return popPassArguments(stack, pd->mode, "f");
    // Has to succeed before the pop below, which relies on the argument being there.
    if (appendChecked(pd, 157, "f", "Not enough args for setdurs\n") != PATCH_OK)
        return PATCH_NOTOK;
    const float frames = patch_stack_pop_float(stack);
    if (pd->sp)
        pd->sp->length = sp::detail::saturatingCast<uint64_t>(frames);
    return PATCH_OK;
}

int patch_say(patch_stack *stack, void *ud)
{
    auto *pd = interpreter(ud);
    if (pd->mode != PATCH_CREATE)
        return popPassArguments(stack, pd->mode, "s");
    if (appendChecked(pd, 153, "s", "Say: not enough arguments.\n") != PATCH_OK)
        return PATCH_NOTOK;
    // The text is passed as an argument and not as the format, so a percent sign in it is printed
    // as it stands.
    patcher_print(pd, "%s\n", patch_stack_pop_string(stack));
    return PATCH_OK;
}
