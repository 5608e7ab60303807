// Envelope, trigger, clock and sequencer words sound exactly like their modules; the toggle,
// change detector and tick of the interpreter itself.

#include "Sonorix/DSP/Envelopes.hpp"
#include "Sonorix/DSP/Noise.hpp"
#include "Sonorix/DSP/ProportionalRhythm.hpp"
#include "Sonorix/DSP/Routing.hpp"
#include "Sonorix/DSP/Triggers.hpp"
#include "tests/Sonorix/Patch/WordRows.hpp"

#include <gtest/gtest.h>

namespace {

using namespace patchtest;

/// A module driven by the trigger register (the gate for sp_adsr) with fields set by `fields`.
template <class R>
std::vector<float> triggered(sp_data *sp, int (*create)(R **), int (*destroy)(R **), const std::function<void(R *)> &init,
                             int (*compute)(sp_data *, R *, float *, float *) noexcept,
                             const std::function<void(R *)> &fields, float (*drive_)(int) = trigger)
{
    // The fields are written before each compute, after init has run, so they replace whatever
    // defaults init left and match a word that hands over its arguments on each pass. The input
    // goes through the local `t` because compute takes a pointer.
    return drive<R>(sp, create, destroy, init, [&](R *r, int n, float *o) {
        fields(r);
        float t = drive_(n);
        compute(sp, r, &t, o);
    });
}

// Expands to create, destroy, init and compute, the four arguments `triggered` takes after `sp`,
// in that order. The init lambda captures a variable called `sp`, so the macro works only where
// one is in scope. It fits modules whose init takes nothing but `sp` and the module; tseg, incr,
// prop, dtrig and tseq need a further init argument and are written out.
#define PLAIN(m) sp_##m##_create, sp_##m##_destroy, [sp](sp_##m *r) { sp_##m##_init(sp, r); }, sp_##m##_compute

// Builds the tables 'd' and 'v' that the dtrig and tseq rows name. The same number strings are
// given to sp_gen_vals in those rows' references, so a change here has to be made there too, or
// word and module would read different data.
const std::string values = "'d' '0.002 0.003 0.001' gen_vals 'v' '3 1 4 1 5' gen_vals";

TEST(PatchControlWords, EachWordSoundsLikeItsModuleSampleForSample)
{
    // After the word and its set-up text, a row holds the program under test, its output count,
    // the value behind `2 p`, and a program that lacks the first argument together with the
    // message this brings. The last item computes the expected samples from the bare module. For
    // tseg the fifth item is 0.1, the number its reference gives to sp_tseg_init.
    checkRows({
        {"adsr", "", "4 p 0.01 0.05 0.6 0.02 adsr", 1, 0, "0.01 0.05 0.6 0.02 adsr", "Not enough arguments for adsr\n",
         [](sp_data *sp) {
             return triggered<sp_adsr>(
                 sp, PLAIN(adsr),
                 [](auto *r) { r->attack = 0.01f, r->decay = 0.05f, r->sustain = 0.6f, r->release = 0.02f; }, gate);
         }},
        {"tadsr", "", "1 p 0.01 0.02 0.5 0.03 tadsr", 1, 0, "0.01 0.02 0.5 0.03 tadsr", "Not enough arguments for tadsr\n",
         [](sp_data *sp) {
             return triggered<sp_tadsr>(
                 sp, PLAIN(tadsr),
                 [](auto *r) { r->attack = 0.01f, r->decay = 0.02f, r->sustain = 0.5f, r->release = 0.03f; });
         }},
        {"tenv", "", "1 p 0.005 0.01 0.006 tenv", 1, 0, "0.005 0.01 0.006 tenv", "Init: not enough arguments for tenv\n",
         [](sp_data *sp) {
             return triggered<sp_tenv>(sp, PLAIN(tenv),
                                       [](auto *r) { r->attack = 0.005f, r->hold = 0.01f, r->release = 0.006f; });
         }},
        {"tenv2", "", "1 p 0.004 0.007 tenv2", 1, 0, "0.004 0.007 tenv2", "Not enough arguments for tenv2\n",
         [](sp_data *sp) {
             return triggered<sp_tenv2>(sp, PLAIN(tenv2), [](auto *r) { r->attack = 0.004f, r->release = 0.007f; });
         }},
        {"tenvx", "", "1 p 0.003 0.01 0.008 tenvx", 1, 0, "0.003 0.01 0.008 tenvx", "Not enough arguments for tenvx\n",
         [](sp_data *sp) {
             return triggered<sp_tenvx>(sp, PLAIN(tenvx),
                                        [](auto *r) { r->attack = 0.003f, r->hold = 0.01f, r->release = 0.008f; });
         }},
        {"line", "", "1 p 0.2 0.01 0.9 line", 1, 0, "0.2 0.01 0.9 line", "Not enough arguments for line\n",
         [](sp_data *sp) {
             return triggered<sp_line>(sp, PLAIN(line),
                                       [](auto *r) { r->start = 0.2f, r->duration = 0.01f, r->end = 0.9f; });
         }},
        {"expon", "", "1 p 0.2 0.01 0.9 expon", 1, 0, "0.2 0.01 0.9 expon", "Not enough arguments for expon\n",
         [](sp_data *sp) {
             return triggered<sp_expon>(sp, PLAIN(expon),
                                        [](auto *r) { r->start = 0.2f, r->duration = 0.01f, r->end = 0.9f; });
         }},
        {"tseg", "", "1 p 0.9 0.01 -3 2 p tseg", 1, 0.1f, "0.9 0.01 -3 0.1 tseg", "Not enough arguments for tseg\n",
         [](sp_data *sp) {
             return triggered<sp_tseg>(
                 sp, sp_tseg_create, sp_tseg_destroy, [sp](auto *r) { sp_tseg_init(sp, r, 0.1f); }, sp_tseg_compute,
                 [](auto *r) { r->end = 0.9f, r->duration = 0.01f, r->curve = -3; });
         }},
        {"metro", "", "50 metro", 1, 0, "metro", "Not enough arguments for metro\n",
         [](sp_data *sp) { return triggered<sp_metro>(sp, PLAIN(metro), [](auto *r) { r->freq = 50; }); }},
        {"dmetro", "", "0.013 dmetro", 1, 0, "dmetro", "Not enough arguments for dmetro\n",
         [](sp_data *sp) { return triggered<sp_dmetro>(sp, PLAIN(dmetro), [](auto *r) { r->time = 0.013f; }); }},
        {"clock", "", "1 p 300 2 clock", 1, 0, "300 2 clock", "Not enough arguments for clock\n",
         [](sp_data *sp) {
             return triggered<sp_clock>(sp, PLAIN(clock), [](auto *r) { r->bpm = 300, r->subdivision = 2; });
         }},
        {"dtrig", values, "1 p 1 0.004 2 'd' dtrig", 1, 0, "1 0.004 2 'd' dtrig", "Not enough arguments for dtrig\n",
         [](sp_data *sp) {
             // `d` has to outlive the call: the init lambda captures it by reference and hands its
             // table to the module. It does, since `triggered` has returned its samples before `d`
             // leaves scope.
             Table d(sp, 1, [](sp_data *s, sp_ftbl *ft) { sp_gen_vals(s, ft, "0.002 0.003 0.001"); });
             return triggered<sp_dtrig>(
                 sp, sp_dtrig_create, sp_dtrig_destroy, [&](auto *r) { sp_dtrig_init(sp, r, d.ft); }, sp_dtrig_compute,
                 [](auto *r) { r->loop = 1, r->delay = 0.004f, r->scale = 2; });
         }},
        {"tdiv", "", "1 p 3 1 tdiv", 1, 0, "3 1 tdiv", "Not enough arguments for tdiv\n",
         [](sp_data *sp) { return triggered<sp_tdiv>(sp, PLAIN(tdiv), [](auto *r) { r->divisor = 3, r->offset = 1; }); }},
        {"tgate", "", "1 p 0.005 tgate", 1, 0, "0.005 tgate", "Not enough arguments for tgate\n",
         [](sp_data *sp) { return triggered<sp_tgate>(sp, PLAIN(tgate), [](auto *r) { r->time = 0.005f; }); }},
        {"timer", "", "1 p timer", 1, 0, "timer", "Not enough arguments for timer\n",
         [](sp_data *sp) { return triggered<sp_timer>(sp, PLAIN(timer), [](auto *) {}); }},
        {"maygate", "", "1 p 0.5 maygate", 1, 0, "0.5 maygate", "Not enough arguments for maygate\n",
         [](sp_data *sp) {
             return triggered<sp_maygate>(
                 sp, sp_maygate_create, sp_maygate_destroy,
                 [sp](auto *r) {
                     // The mode is set after init, so init cannot overwrite it. maygate and
                     // maytrig run the same module and, apart from the probability under test,
                     // differ in this field alone: 0 for maygate, 1 for maytrig.
                     sp_maygate_init(sp, r);
                     r->mode = 0;
                 },
                 sp_maygate_compute, [](auto *r) { r->probability = 0.5f; });
         }},
        {"maytrig", "", "1 p 0.6 maytrig", 1, 0, "0.6 maytrig", "Not enough arguments for maygate\n",
         [](sp_data *sp) {
             return triggered<sp_maygate>(
                 sp, sp_maygate_create, sp_maygate_destroy,
                 [sp](auto *r) {
                     sp_maygate_init(sp, r);
                     r->mode = 1;
                 },
                 sp_maygate_compute, [](auto *r) { r->probability = 0.6f; });
         }},
        {"count", "", "1 p 5 1 count", 1, 0, "5 1 count", "Not enough arguments for count\n",
         [](sp_data *sp) { return triggered<sp_count>(sp, PLAIN(count), [](auto *r) { r->limit = 5, r->mode = 1; }); }},
        {"incr", "", "1 p 0.5 -2 3 2 p incr", 1, 0.25f, "0.5 -2 3 0.25 incr", "Not enough arguments for incr\n",
         [](sp_data *sp) {
             return triggered<sp_incr>(
                 sp, sp_incr_create, sp_incr_destroy, [sp](auto *r) { sp_incr_init(sp, r, 0.25f); }, sp_incr_compute,
                 [](auto *r) { r->step = 0.5f, r->min = -2, r->max = 3; });
         }},
        {"trand", "", "1 p -1 2 trand", 1, 0, "-1 2 trand", "Not enough arguments for trand\n",
         [](sp_data *sp) { return triggered<sp_trand>(sp, PLAIN(trand), [](auto *r) { r->min = -1, r->max = 2; }); }},
        {"prop", "", "140 '++-+' prop", 1, 0, "'++-+' prop", "Not enough arguments for prop\n",
         [](sp_data *sp) {
             return triggered<sp_prop>(
                 sp, sp_prop_create, sp_prop_destroy, [sp](auto *r) { sp_prop_init(sp, r, "++-+"); }, sp_prop_compute,
                 [](auto *r) { r->bpm = 140; });
         }},
        {"tprop", "", "1 p 200 '+-++' tprop", 1, 0, "200 '+-++' tprop", "Not enough arguments for tprop\n",
         [](sp_data *sp) {
             // tprop is prop with a restart on the trigger, so it needs its own per-sample step
             // and calls `drive` directly. Compute gets a null input here: the tempo comes from
             // `bpm` and the pattern from init.
             return drive<sp_prop>(sp, sp_prop_create, sp_prop_destroy, [sp](auto *r) { sp_prop_init(sp, r, "+-++"); },
                                   [sp](auto *r, int n, float *o) {
                                       r->bpm = 200;
                                       // The reset comes before the compute of the same sample, so
                                       // the sample that carries the trigger already belongs to
                                       // the restarted rhythm. The other way round, the restart
                                       // would be heard one sample late.
                                       if (trigger(n) != 0)
                                           sp_prop_reset(sp, r);
                                       sp_prop_compute(sp, r, nullptr, o);
                                   });
         }},
        {"tseq", values, "1 p 1 'v' tseq", 1, 0, "1 'v' tseq", "Invalid arguments for tseq.\n",
         [](sp_data *sp) {
             Table v(sp, 1, [](sp_data *s, sp_ftbl *ft) { sp_gen_vals(s, ft, "3 1 4 1 5"); });
             return triggered<sp_tseq>(
                 sp, sp_tseq_create, sp_tseq_destroy, [&](auto *r) { sp_tseq_init(sp, r, v.ft); }, sp_tseq_compute,
                 [](auto *r) { r->shuffle = 1; });
         }},
        {"thresh", "", "0 p 0.2 1 thresh", 1, 0, "0.2 1 thresh", "Not enough arguments for thresh\n",
         [](sp_data *sp) {
             return triggered<sp_thresh>(
                 sp, PLAIN(thresh), [](auto *r) { r->threshold = 0.2f, r->mode = 1; }, signal);
         }},
    });
}

/// The top entry after each compute pass, register 1 set to each value in turn.
std::vector<float> overTriggers(const std::string &program, const std::vector<float> &triggers)
{
    // One interpreter runs through the whole list, so state kept by the word carries from one
    // value to the next. EXPECT_EQ is used for the parse because gtest's ASSERT macros need a
    // function that returns void.
    Interpreter in;
    EXPECT_EQ(in.parse(program), PATCH_OK) << program;
    in.init();
    std::vector<float> out;
    for (float t : triggers) {
        in.pd()->p[1] = t;
        // Without this the results of earlier passes would pile up below the new one, since a pass
        // pushes and nothing here pops.
        in.clearStack();
        in.compute();
        out.push_back(in.top());
    }
    return out;
}

TEST(PatchControlWords, TogChangedAndTick)
{
    // tog starts at 0 and flips on a nonzero trigger: 0, 1, 0, 1 gives 0, 1, 1, 0, the zero in
    // third place holding the 1. changed compares with the value of the pass before, so 3, 3, 3,
    // 4, 4 gives 1 at the first 3 and at the first 4. tick gives 1 on the first pass after init,
    // and the first tick in a program uses it up.
    struct Case {
        const char *program;
        std::vector<float> triggers, expected;
    } cases[] = {
        {"1 p tog", {1, 1, 1}, {1, 0, 1}},
        {"1 p tog", {0, 1, 0, 1}, {0, 1, 1, 0}},
        {"1 p changed", {3, 3, 3, 4, 4}, {1, 0, 0, 1, 0}},
        {"tick", {0, 0, 0}, {1, 0, 0}},
        {"tick drop tick", {0, 0, 0}, {0, 0, 0}}, // the second tick never sees the flag
    };
    for (const auto &c : cases)
        EXPECT_EQ(overTriggers(c.program, c.triggers), c.expected) << c.program;

    Interpreter in; // again after a new init
    ASSERT_EQ(in.parse("tick"), PATCH_OK);
    EXPECT_EQ(in.numbers(), std::vector<float>{0});
    // Both rounds give the same numbers, so init raises the tick again. The 1 it leaves on the
    // stack does not use the tick up: the compute pass after it still reads 1.
    for (int round = 0; round < 2; round++) {
        in.clearStack();
        in.init();
        EXPECT_EQ(in.numbers(), std::vector<float>{1});
        in.clearStack();
        in.compute();
        EXPECT_EQ(in.top(), 1.0f);
    }
    for (const auto &[program, message] : {std::pair{"tog", "Invalid arguments for tog.\n"},
                                           std::pair{"changed", "Invalid arguments for changed\n"}}) {
        Interpreter bad;
        EXPECT_EQ(bad.parse(program), PATCH_NOTOK);
        // A failed word adds two lines: its own message, then the interpreter's line with the
        // word's name. Converting `message` to std::string first makes `+` legal, as two char
        // pointers cannot be added.
        EXPECT_EQ(bad.messages(), std::string(message) + program + " returned an error.\n");
    }
}

TEST(PatchControlWords, MetroInInitAndLineInCreateLeaveOneEntry)
{
    Interpreter metro, line;
    ASSERT_EQ(metro.parse("5 metro"), PATCH_OK);
    metro.clearStack();
    metro.init();
    EXPECT_EQ(metro.numbers(), std::vector<float>{0});
    ASSERT_EQ(line.parse("1 0 1 1 line"), PATCH_OK);
    EXPECT_EQ(line.numbers(), std::vector<float>{0});
}

TEST(PatchControlWords, ARhythmTheModuleRefusesStopsTheParse)
{
    Interpreter in;
    EXPECT_EQ(in.parse("120 'x?y' prop"), PATCH_NOTOK);
    EXPECT_EQ(in.messages(), "prop returned an error.\n");
}

TEST(PatchControlWords, TinReadsTheInterpretersInputOnTriggers)
{
    const float raw[] = {0.25f, -1.5f, 3.0f};
    // Word and bare module each get a file with the same three floats, because a shared stream has
    // one read position and each reader would take values from the other.
    std::FILE *words = std::tmpfile(), *bareInput = std::tmpfile();
    for (std::FILE *f : {words, bareInput}) {
        std::fwrite(raw, sizeof raw[0], 3, f);
        std::rewind(f);
    }
    Interpreter in;
    in.pd()->input = words;
    ASSERT_EQ(in.parse("1 p tin"), PATCH_OK);
    in.init();
    sp_tin *bare = nullptr;
    sp_tin_create(&bare);
    sp_tin_init(in.pd()->sp, bare);
    bare->stream = bareInput;
    for (int n = 0; n < 1500; n++) { // three triggers
        in.pd()->p[1] = trigger(n);
        in.clearStack();
        in.compute();
        float t = trigger(n), expected = 0.0f;
        sp_tin_compute(in.pd()->sp, bare, &t, &expected);
        ASSERT_EQ(in.top(), expected) << n;
    }
    // The three triggers read 0.25, -1.5 and 3.0 in turn, and the last value is held until the
    // loop ends.
    EXPECT_EQ(in.top(), 3.0f);
    sp_tin_destroy(&bare);
    in.clean();
    std::fclose(words);
    std::fclose(bareInput);
}

TEST(PatchControlWords, TinIsRefusedInASandbox)
{
    Interpreter in;
    // The flag has to be up before the parse, since the refusal comes from the parse. The 1 gives
    // tin its argument, so a missing argument cannot be the cause of the failure.
    in.pd()->sandbox = 1;
    EXPECT_EQ(in.parse("1 tin"), PATCH_NOTOK);
    EXPECT_EQ(in.messages(), "tin: not allowed here\ntin returned an error.\n");
}

} // namespace
