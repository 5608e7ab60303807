// Envelopes, segments, clocks, trigger words, counters and sequencers, and the interpreter's
// own toggle, change detector and first-sample tick.

#include "Sonorix/DSP/Envelopes.hpp"
#include "Sonorix/DSP/Noise.hpp"
#include "Sonorix/DSP/ProportionalRhythm.hpp"
#include "Sonorix/DSP/Routing.hpp"
#include "Sonorix/DSP/Triggers.hpp"
#include "Sonorix/Patch/PatchWords.hpp"

#include <limits>

using namespace patch::detail;

namespace {

// Builds a word's struct from one table row. The init is passed in full because some rows need a
// lambda; its commas must stay inside parentheses, since the preprocessor does not group by braces
// or square brackets. __VA_OPT__ adds the comma before the fields only when there are some, which
// lets timer list none.
#define PATCH_ROW(word, position, format, module, init, inputs, ...)                                               \
    struct word##Word : ModuleRow<sp_##module, sp_##module##_create, init, sp_##module##_compute,                   \
                                  sp_##module##_destroy, inputs, 1, false __VA_OPT__(, ) __VA_ARGS__> {             \
        PATCH_WORD_IDENTITY(word, position, format)                                                                \
    };

// In each row the format has one letter per input plus one per entry in the field list: adsr has 1
// input and 4 fields, so 5 letters. Changing one of these means changing the others.
PATCH_ROW(adsr, 13, "fffff", adsr, sp_adsr_init, 1, &sp_adsr::attack, &sp_adsr::decay, &sp_adsr::sustain,
          &sp_adsr::release)
PATCH_ROW(tadsr, 170, "fffff", tadsr, sp_tadsr_init, 1, &sp_tadsr::attack, &sp_tadsr::decay, &sp_tadsr::sustain,
          &sp_tadsr::release)
PATCH_ROW(tenv2, 177, "fff", tenv2, sp_tenv2_init, 1, &sp_tenv2::attack, &sp_tenv2::release)
PATCH_ROW(tenvx, 178, "ffff", tenvx, sp_tenvx_init, 1, &sp_tenvx::attack, &sp_tenvx::hold, &sp_tenvx::release)
PATCH_ROW(line, 90, "ffff", line, sp_line_init, 1, &sp_line::start, &sp_line::duration, &sp_line::end)
PATCH_ROW(expon, 58, "ffff", expon, sp_expon_init, 1, &sp_expon::start, &sp_expon::duration, &sp_expon::end)
PATCH_ROW(tseg, 194, "fffff", tseg,
          +[](patcher_data *pd, sp_tseg *r, const float *a, const char *const *) {
              // The input is a[0] and end, duration and curve take a[1] to a[3], so the start
              // value handed to the module's init is a[4]. The initOnly entry holds that fifth
              // place in the field list, as no field is named for it.
              return sp_tseg_init(pd->sp, r, a[4]);
          },
          1, &sp_tseg::end, &sp_tseg::duration, &sp_tseg::curve, initOnly)
PATCH_ROW(metro, 103, "f", metro, sp_metro_init, 0, &sp_metro::freq)
PATCH_ROW(dmetro, 46, "f", dmetro, sp_dmetro_init, 0, &sp_dmetro::time)
PATCH_ROW(clock, 36, "fff", clock, sp_clock_init, 1, &sp_clock::bpm, &sp_clock::subdivision)
PATCH_ROW(tdiv, 175, "fff", tdiv, sp_tdiv_init, 1, &sp_tdiv::divisor, &sp_tdiv::offset)
PATCH_ROW(tgate, 179, "ff", tgate, sp_tgate_init, 1, &sp_tgate::time)
PATCH_ROW(timer, 182, "f", timer, sp_timer_init, 1)
PATCH_ROW(maygate, 101, "ff", maygate,
          +[](patcher_data *pd, sp_maygate *r, const float *, const char *const *) {
              // The mode is written after the module's init, so that nothing the init stores there
              // can override it. maygate and maytrig share the sp_maygate module and differ in
              // this value: 0 here, 1 for maytrig.
              const int result = sp_maygate_init(pd->sp, r);
              r->mode = 0;
              return result;
          },
          1, &sp_maygate::probability)
PATCH_ROW(count, 39, "fff", count, sp_count_init, 1, &sp_count::limit, &sp_count::mode)
PATCH_ROW(incr, 85, "fffff", incr,
          +[](patcher_data *pd, sp_incr *r, const float *a, const char *const *) {
              // Laid out as in tseg: step, min and max take a[1] to a[3], which leaves a[4] for
              // the value that only the init receives.
              return sp_incr_init(pd->sp, r, a[4]);
          },
          1, &sp_incr::step, &sp_incr::min, &sp_incr::max, initOnly)
PATCH_ROW(trand, 190, "fff", trand, sp_trand_init, 1, &sp_trand::min, &sp_trand::max)
PATCH_ROW(thresh, 181, "fff", thresh, sp_thresh_init, 1, &sp_thresh::threshold, &sp_thresh::mode)
#undef PATCH_ROW

struct tenvWord : ModuleRow<sp_tenv, sp_tenv_create, sp_tenv_init, sp_tenv_compute, sp_tenv_destroy, 1, 1, false,
                            &sp_tenv::attack, &sp_tenv::hold, &sp_tenv::release> {
    // Written out as a struct because a PATCH_ROW body holds the identity alone and has no place
    // for a message.
    PATCH_WORD_IDENTITY(tenv, 176, "ffff")
    static constexpr const char *message = "Init: not enough arguments for tenv\n";
};

// Uses the create, compute and destroy functions of maygate; apart from identity and message, only
// the mode set in the init separates the two words.
struct maytrigWord : ModuleRow<sp_maygate, sp_maygate_create,
                               +[](patcher_data *pd, sp_maygate *r, const float *, const char *const *) {
                                   const int result = sp_maygate_init(pd->sp, r);
                                   r->mode = 1;
                                   return result;
                               },
                               sp_maygate_compute, sp_maygate_destroy, 1, 1, false, &sp_maygate::probability> {
    PATCH_WORD_IDENTITY(maytrig, 102, "ff")
    static constexpr const char *message = "Not enough arguments for maygate\n";
};

/// Create mode pushes first and then looks the table up; init looks it up again.
struct dtrigWord : ModuleRow<sp_dtrig, sp_dtrig_create,
                             +[](patcher_data *pd, sp_dtrig *r, const float *, const char *const *s) {
                                 // Strings are indexed by their place in the whole format, not
                                 // among the strings: in "ffffs" the table name is s[4]. A name
                                 // that finds no table fails the init before the module is
                                 // touched.
                                 sp_ftbl *ft = lookUp(pd, s[4]);
                                 return ft ? sp_dtrig_init(pd->sp, r, ft) : SP_NOT_OK;
                             },
                             sp_dtrig_compute, sp_dtrig_destroy, 1, 1, false, &sp_dtrig::loop, &sp_dtrig::delay,
                             &sp_dtrig::scale> {
    PATCH_WORD_IDENTITY(dtrig, 49, "ffffs")
    static constexpr bool madeAfterPush = true;
    static int made(patcher_data *pd, sp_dtrig *, const float *, const char *const *s)
    {
        // Only checks that the name resolves. The pointer is not kept, so the module gets the
        // table that the name stands for at init.
        return lookUp(pd, s[4]) ? PATCH_OK : PATCH_NOTOK;
    }
};

// Unlike dtrig, this struct has no create-time check of its own: its only lookup is the one in the
// init, where a missing table gives SP_NOT_OK.
struct tseqWord : ModuleRow<sp_tseq, sp_tseq_create,
                            +[](patcher_data *pd, sp_tseq *r, const float *, const char *const *s) {
                                sp_ftbl *ft = lookUp(pd, s[2]);
                                return ft ? sp_tseq_init(pd->sp, r, ft) : SP_NOT_OK;
                            },
                            sp_tseq_compute, sp_tseq_destroy, 1, 1, false, &sp_tseq::shuffle> {
    PATCH_WORD_IDENTITY(tseq, 193, "ffs")
    static constexpr bool errFirst = true;
    static constexpr const char *message = "Invalid arguments for tseq.\n";
};

/// The rhythm text is parsed in create mode; a text the module refuses stops the parse.
int parseRhythm(patcher_data *pd, sp_prop *r, const char *text)
{
    // A null text is passed on as an empty one, so the module's init does not receive a null
    // pointer.
    if (sp_prop_init(pd->sp, r, text ? text : "") == SP_OK)
        return PATCH_OK;
    // The failure is reported twice: in the stack's error count and in the return value, which
    // made hands on to its caller.
    pd->patch.stack.error++;
    return PATCH_NOTOK;
}

// The init slot is filled with alreadyInitialised because made has already run sp_prop_init
// through parseRhythm; the text is parsed there and not a second time.
struct propWord : ModuleRow<sp_prop, sp_prop_create, alreadyInitialised<sp_prop>, sp_prop_compute, sp_prop_destroy,
                            0, 1, false, &sp_prop::bpm> {
    PATCH_WORD_IDENTITY(prop, 133, "fs")
    static int made(patcher_data *pd, sp_prop *r, const float *, const char *const *s)
    {
        return parseRhythm(pd, r, s[1]);
    }
};

// The field list is empty because this word has its own compute, which reads the trigger from a[0]
// and the tempo from a[1]; the text is s[2].
struct tpropWord : ModuleRow<sp_prop, sp_prop_create, alreadyInitialised<sp_prop>, sp_prop_compute,
                             sp_prop_destroy, 0, 1, false> {
    PATCH_WORD_IDENTITY(tprop, 189, "ffs")
    static int made(patcher_data *pd, sp_prop *r, const float *, const char *const *s)
    {
        return parseRhythm(pd, r, s[2]);
    }
    static void compute(patcher_data *pd, sp_prop *r, const float *a, float *out) noexcept
    {
        r->bpm = a[1];
        // The reset comes before the compute, so the sample that carries the trigger is already
        // produced from the restarted rhythm. A trigger held non-zero resets on every sample.
        if (a[0] != 0.0f)
            sp_prop_reset(pd->sp, r);
        // The module's compute takes a pointer to an input, so it gets a zero; the trigger has
        // been dealt with above.
        float in = 0.0f;
        sp_prop_compute(pd->sp, r, &in, out);
    }
};

/// Reads raw numbers from the interpreter's input stream (as "in" does): refused inside a sandbox.
struct tinWord : ModuleRow<sp_tin, sp_tin_create,
                           +[](patcher_data *pd, sp_tin *r, const float *, const char *const *) {
                               const int result = sp_tin_init(pd->sp, r);
                               // The stream is picked up at init, after the module's own init, so
                               // a later change of pd->input has no effect here until init runs
                               // again.
                               r->stream = pd->input;
                               return result;
                           },
                           sp_tin_compute, sp_tin_destroy, 1, 1, false> {
    PATCH_WORD_IDENTITY(tin, 183, "f")
    static int made(patcher_data *pd, sp_tin *, const float *, const char *const *)
    {
        // The refusal happens in create mode, so a program using this word fails there, before any
        // init or compute step.
        return refusedBySandbox(pd, "tin") ? PATCH_NOTOK : PATCH_OK;
    }
};

// The one-float record of two words: tog keeps its current output in it, changed the previous
// input.
struct State {
    float value;
};

struct togWord : OwnRecord<State> {
    PATCH_WORD_IDENTITY(tog, 185, "f")
    static constexpr int outputs = 1;
    static constexpr const char *message = "Invalid arguments for tog.\n";
    static int init(patcher_data *, State *r, const float *, const char *const *)
    {
        r->value = 0.0f;
        return SP_OK;
    }
    static void compute(patcher_data *, State *r, const float *a, float *out) noexcept
    {
        // Every non-zero sample flips the value; there is no edge detection. Inputs 0, 1, 0, 1
        // give 0, 1, 1, 0, while a held 1, 1, 1 gives 1, 0, 1.
        if (a[0] != 0.0f)
            r->value = r->value == 0.0f ? 1.0f : 0.0f;
        out[0] = r->value;
    }
};

/// The previous input starts as NaN, which no input equals: the first sample reads 1.0.
struct changedWord : OwnRecord<State> {
    PATCH_WORD_IDENTITY(changed, 34, "f")
    static constexpr int outputs = 1;
    static constexpr const char *message = "Invalid arguments for changed\n";
    static int init(patcher_data *, State *r, const float *, const char *const *)
    {
        r->value = std::numeric_limits<float>::quiet_NaN();
        return SP_OK;
    }
    static void compute(patcher_data *, State *r, const float *a, float *out) noexcept
    {
        // The comparison is exact and must come before the store below. Inputs 5, 5, 7 give 1, 0,
        // 1. A NaN input reads as changed, and so does the sample after it.
        out[0] = a[0] == r->value ? 0.0f : 1.0f;
        r->value = a[0];
    }
};

} // namespace

// Each word struct above has one line here, outside the unnamed namespace. tick has none, as its
// function is written by hand below.
PATCH_WORD_OF(adsr)
PATCH_WORD_OF(tadsr)
PATCH_WORD_OF(tenv)
PATCH_WORD_OF(tenv2)
PATCH_WORD_OF(tenvx)
PATCH_WORD_OF(line)
PATCH_WORD_OF(expon)
PATCH_WORD_OF(tseg)
PATCH_WORD_OF(metro)
PATCH_WORD_OF(dmetro)
PATCH_WORD_OF(clock)
PATCH_WORD_OF(dtrig)
PATCH_WORD_OF(tdiv)
PATCH_WORD_OF(tgate)
PATCH_WORD_OF(timer)
PATCH_WORD_OF(maygate)
PATCH_WORD_OF(maytrig)
PATCH_WORD_OF(count)
PATCH_WORD_OF(incr)
PATCH_WORD_OF(trand)
PATCH_WORD_OF(prop)
PATCH_WORD_OF(tprop)
PATCH_WORD_OF(tseq)
PATCH_WORD_OF(thresh)
PATCH_WORD_OF(tin)
PATCH_WORD_OF(tog)
PATCH_WORD_OF(changed)

/// One flag per program list: the first "tick" step of the first compute after init reads 1.0.
int patch_tick(patch_stack *stack, void *ud)
{
    // Create, init and compute each push exactly one float when they succeed, so the words after
    // this one find the same stack depth in all three modes. Other modes push nothing.
    auto *pd = interpreter(ud);
    patcher_list *list = patcher_get_pipes(pd);
    switch (pd->mode) {
    case PATCH_CREATE:
        // The word is appended without a record, since its only state is the flag in the program
        // list. If appending fails, nothing is pushed.
        if (!patcher_append_word(pd, wordType(184), nullptr))
            return PATCH_NOTOK;
        patch_stack_push_float(stack, 0.0f);
        return PATCH_OK;
    case PATCH_INIT:
        // Every init sets the flag again, so the tick fires once more after a new init. Several
        // tick words set the same flag.
        if (list)
            list->tick = 1;
        patch_stack_push_float(stack, 1.0f);
        return PATCH_OK;
    case PATCH_COMPUTE: {
        const bool first = list && list->tick;
        // Cleared at once, so with two tick words the first pass gives 1, 0 and later passes 0, 0.
        // Without a list the result is 0.
        if (first)
            list->tick = 0;
        patch_stack_push_float(stack, first ? 1.0f : 0.0f);
        return PATCH_OK;
    }
    default:
        return PATCH_OK;
    }
}
