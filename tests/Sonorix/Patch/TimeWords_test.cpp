// Time base, tempo, analysis and message words: positions count from 0 after each init,
// durations follow "setdurs", tempo converts in create mode, the trackers match their modules.

#include "Sonorix/DSP/Dynamics.hpp"
#include "Sonorix/DSP/PitchTracking.hpp"
#include "tests/Sonorix/Patch/WordRows.hpp"

#include <gtest/gtest.h>

namespace {

using namespace patchtest;

TEST(PatchTimeWords, AnalysisWordsSoundLikeTheirModules)
{
    checkRows({
        {"rms", "", "0 p rms", 1, 0, "rms", "Not enough arguments for rms\n",
         [](sp_data *sp) {
             return drive<sp_rms>(sp, sp_rms_create, sp_rms_destroy, [&](auto *r) { sp_rms_init(sp, r); },
                                  [&](auto *r, int n, float *o) {
                                      float in = signal(n);
                                      sp_rms_compute(sp, r, &in, o);
                                  });
         }},
        {"ptrack", "", "0 p 20 2 p ptrack", 2, 256, "20 256 ptrack", "Not enough arguments for ptrack\n",
         [](sp_data *sp) {
             // The program pushes 20 and then the hop, while init takes the hop first. The hop
             // comes from register 2, which the driver changes to 513 after init, so the word has
             // to keep the 256.
             return drive<sp_ptrack>(
                 sp, sp_ptrack_create, sp_ptrack_destroy, [&](auto *r) { sp_ptrack_init(sp, r, 256, 20); },
                 [&](auto *r, int n, float *o) {
                     float in = signal(n);
                     // Two outputs, compared in the order the word leaves them on the stack,
                     // bottom first.
                     sp_ptrack_compute(sp, r, &in, &o[0], &o[1]);
                 },
                 2);
         }},
    });
}

TEST(PatchTimeWords, PosCountsFromZeroAfterEveryInit)
{
    Interpreter in;
    ASSERT_EQ(in.parse("pos"), PATCH_OK);
    EXPECT_EQ(in.numbers(), std::vector<float>{0});
    // The second round shows that init sets the position back after three samples have passed.
    for (int round = 0; round < 2; round++) {
        in.clearStack();
        in.init();
        EXPECT_EQ(in.numbers(), std::vector<float>{0});
        for (int n = 0; n < 3; n++) {
            in.clearStack();
            in.compute();
            // The first compute pass gives 0 again, as init did; then come 1/44100 and 2/44100.
            EXPECT_FLOAT_EQ(in.top(), n / 44100.0f);
        }
    }
}

TEST(PatchTimeWords, SetdursChangesTheDurationsThatFollowIt)
{
    Interpreter in;
    // One second at 44100 Hz, which is the 1 the first "dur" must give.
    in.pd()->sp->length = 44100;
    ASSERT_EQ(in.parse("dur 88200 setdurs dur durs sr"), PATCH_OK);
    EXPECT_EQ(in.numbers(), (std::vector<float>{1, 2, 88200, 44100}));
    in.clearStack();
    in.init();
    EXPECT_EQ(in.numbers(), (std::vector<float>{1, 2, 88200, 44100}));
    in.clearStack();
    in.compute();
    // The first "dur" is 1 again in each pass, so the 88200 set later in one pass must not carry
    // over into the next.
    EXPECT_EQ(in.numbers(), (std::vector<float>{1, 2, 88200, 44100}));
    Interpreter bad;
    EXPECT_EQ(bad.parse("setdurs"), PATCH_NOTOK);
    EXPECT_EQ(bad.messages(), "Not enough args for setdurs\nsetdurs returned an error.\n");
}

TEST(PatchTimeWords, TempoConvertsInCreateModeToo)
{
    Interpreter in;
    ASSERT_EQ(in.parse("120 bpm2dur 120 bpm2rate 1 p bpm2dur"), PATCH_OK);
    // 60 / 120 gives 0.5 s and 120 / 60 gives 2 beats per second. Register 1 is still 0, so the
    // last conversion divides by zero and must yield infinity, not an error.
    EXPECT_EQ(in.numbers(), (std::vector<float>{0.5f, 2.0f, std::numeric_limits<float>::infinity()}));
    in.init();
    // 60 comes twice and then 240, covering an unchanged tempo and a changed one: 1 s, 1 s and
    // 0.25 s.
    for (float bpm : {60.0f, 60.0f, 240.0f}) {
        in.pd()->p[1] = bpm;
        in.clearStack();
        in.compute();
        EXPECT_EQ(in.numbers(), (std::vector<float>{0.5f, 2.0f, 60.0f / bpm}));
    }
    for (const char *word : {"bpm2dur", "bpm2rate"}) {
        Interpreter bad;
        EXPECT_EQ(bad.parse(word), PATCH_NOTOK);
        EXPECT_EQ(bad.messages(), std::string(word) + ": not enough args\n" + word + " returned an error.\n");
        EXPECT_EQ(bad.pd()->main.npipes, 0u); // appended only after the check
    }
}

TEST(PatchTimeWords, SayPrintsOncePerCompile)
{
    Interpreter in;
    // The 1 after "say" shows that the word takes its string and pushes nothing.
    ASSERT_EQ(in.parse("'hello there' say 1"), PATCH_OK);
    in.init();
    for (int i = 0; i < 4; i++) {
        in.clearStack();
        in.compute();
    }
    EXPECT_EQ(in.messages(), "hello there\n");
    EXPECT_EQ(in.numbers(), std::vector<float>{1});
    Interpreter bad;
    EXPECT_EQ(bad.parse("say"), PATCH_NOTOK);
    EXPECT_EQ(bad.messages(), "Say: not enough arguments.\nsay returned an error.\n");
}

TEST(PatchTimeWords, PtrackWithARefusedHopIsSilentAndRaisesTheFlag)
{
    Interpreter in;
    // Parsing accepts the hop of 100; it is refused in init, which raises the error flag.
    ASSERT_EQ(in.parse("0 p 20 100 ptrack"), PATCH_OK);
    in.init();
    EXPECT_NE(in.stack().error, 0u);
    // Lowered by hand so that the passes below start without the error from init.
    in.stack().error = 0;
    // 300 samples span three of the refused hops, and the input varies, so the zeros don't come
    // from a silent signal.
    for (int n = 0; n < 300; n++) {
        in.pd()->p[0] = signal(n);
        in.clearStack();
        in.compute();
        ASSERT_EQ(in.numbers(), (std::vector<float>{0, 0}));
    }
}

} // namespace
