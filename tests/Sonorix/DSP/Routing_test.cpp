/*
 * Runs the routing modules through create, init, compute and destroy on the fixture's context,
 * mostly one sample at a time. Settings are public fields that the tests write between init and
 * compute, and expected outputs come from small tables or from inputs whose value tells their
 * position. Several tests also give init or compute something it must refuse, then check the error
 * status and, where compute runs, a zero output. The last test feeds silence to seven modules
 * through one common call shape.
 */
#include "Sonorix/DSP/Oscillators.hpp"
#include "Sonorix/DSP/Routing.hpp"

#include "DSPFixture.hpp"
#include "support/TestSupport.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

using Routing = sxtest::DSPFixture;

TEST_F(Routing, PannerGains)
{
    const double h = std::sqrt(0.5);
    struct Case {
        uint32_t type;
        float pan;
        double left, right; // gains of the left and right inputs
    };
    // In the linear law, type 2, the right gain is (1 + pan) / 2: pan 0.5 gives 0.75 on the right
    // and 0.25 on the left.
    const Case cases[] = {
        {0, 0, h, h},
        {0, -1, 1, 0},
        {0, 1, 0, 1},
        {1, 0, h, h},
        {1, 1, 1, 0}, // the square-root law puts +1 on the left
        {2, 0.5f, 0.25, 0.75},
        {2, -1, 1, 0},
        {3, 0, 1, 0},
        {3, -1, h, h},
        {4 + 2, 0.5f, 0.25, 0.75}, // only the low two bits choose
    };
    sp_panst *st = nullptr;
    sp_pan2 *mono = nullptr;
    sp_panst_create(&st);
    sp_pan2_create(&mono);
    sp_panst_init(sp, st);
    sp_pan2_init(sp, mono);
    EXPECT_EQ(st->pan, 0.0f);
    EXPECT_EQ(st->type, 0u);
    for (const Case &c : cases) {
        st->type = mono->type = c.type;
        st->pan = mono->pan = c.pan;
        // Inputs of 1 turn the outputs into the gains themselves, and the -1 start values show
        // that both outputs were written.
        float one = 1.0f, l = -1, r = -1;
        sp_panst_compute(sp, st, &one, &one, &l, &r);
        EXPECT_NEAR(l, c.left, 1e-6) << c.type << ' ' << c.pan;
        EXPECT_NEAR(r, c.right, 1e-6) << c.type << ' ' << c.pan;
        float ml = -1, mr = -1;
        // The mono panner must follow the same table as the stereo one, so a change to a law has
        // to be made in both.
        sp_pan2_compute(sp, mono, &one, &ml, &mr);
        EXPECT_NEAR(ml, c.left, 1e-6) << c.type << ' ' << c.pan;
        EXPECT_NEAR(mr, c.right, 1e-6) << c.type << ' ' << c.pan;
    }
    // Fully left, the left input passes unchanged and the right output is silent.
    st->type = 0;
    st->pan = -1;
    // Unequal inputs reveal any of the right input leaking into the left output, which the equal
    // ones above could not show.
    float left = 0.37f, right = 0.9f, l = 0, r = 0;
    sp_panst_compute(sp, st, &left, &right, &l, &r);
    EXPECT_EQ(l, 0.37f);
    EXPECT_NEAR(r, 0.0f, 1e-7);
    sp_panst_destroy(&st);
    sp_pan2_destroy(&mono);
}

TEST_F(Routing, CrossfadeAndScaling)
{
    sp_crossfade *fade = nullptr;
    sp_scale *scale = nullptr;
    sp_biscale *biscale = nullptr;
    sp_crossfade_create(&fade);
    sp_scale_create(&scale);
    sp_biscale_create(&biscale);
    sp_crossfade_init(sp, fade);
    sp_scale_init(sp, scale);
    sp_biscale_init(sp, biscale);
    float a = 2, b = 6, out = 0;
    // Linear interpolation: 2 + 0.25 × (6 - 2) = 3. These values are exact in binary, so exact
    // comparison works.
    for (auto [pos, expected] : {std::pair{0.0f, 2.0f}, {1.0f, 6.0f}, {0.5f, 4.0f}, {0.25f, 3.0f}}) {
        fade->pos = pos;
        sp_crossfade_compute(sp, fade, &a, &b, &out);
        EXPECT_EQ(out, expected) << pos;
    }
    struct Case {
        float in, scaled, biscaled;
    };
    // With the default ranges, scale gives 2 × in - 1 and biscale gives (in + 1) / 2. Input -1
    // lies below scale's 0 to 1 input range and gives -3, so nothing is clamped.
    for (const Case &c : {Case{0.5f, 0.0f, 0.75f}, Case{0, -1, 0.5f}, Case{1, 1, 1}, Case{-1, -3, 0}}) {
        float in = c.in;
        sp_scale_compute(sp, scale, &in, &out);
        EXPECT_EQ(out, c.scaled) << c.in;
        sp_biscale_compute(sp, biscale, &in, &out);
        EXPECT_EQ(out, c.biscaled) << c.in;
    }
    sp_crossfade_destroy(&fade);
    sp_scale_destroy(&scale);
    sp_biscale_destroy(&biscale);
}

TEST_F(Routing, StreamReaders)
{
    std::FILE *stream = std::tmpfile();
    ASSERT_NE(stream, nullptr);
    const float values[] = {0.5f, -2.0f, 3.25f};
    std::fwrite(values, sizeof(float), 3, stream);
    // C requires a flush or a repositioning between writing and reading the same stream; this also
    // returns to the first value.
    std::rewind(stream);

    sp_in *in = nullptr;
    sp_tin *tin = nullptr;
    sp_in_create(&in);
    sp_tin_create(&tin);
    sp_in_init(sp, in);
    sp_tin_init(sp, tin);
    EXPECT_EQ(in->stream, stdin);
    in->stream = stream;
    // Both modules share one stream and so one file position: each value read by one is gone for
    // the other. The expected values below depend on this order of calls.
    tin->stream = stream;
    float out = 9, trigger = 0;
    sp_in_compute(sp, in, nullptr, &out);
    EXPECT_EQ(out, 0.5f);
    sp_tin_compute(sp, tin, &trigger, &out);
    // out held 0.5 from the other reader, so this also shows that an untriggered sp_tin writes its
    // 0 rather than leaving the output alone.
    EXPECT_EQ(out, 0.0f); // nothing read before the first trigger
    trigger = 1;
    sp_tin_compute(sp, tin, &trigger, &out);
    EXPECT_EQ(out, -2.0f);
    trigger = 0;
    sp_tin_compute(sp, tin, &trigger, &out);
    EXPECT_EQ(out, -2.0f);
    sp_in_compute(sp, in, nullptr, &out);
    EXPECT_EQ(out, 3.25f);
    // At the end of the input: sp_in gives 0, sp_tin keeps its value.
    sp_in_compute(sp, in, nullptr, &out);
    EXPECT_EQ(out, 0.0f);
    trigger = 1;
    sp_tin_compute(sp, tin, &trigger, &out);
    EXPECT_EQ(out, -2.0f);
    sp_in_destroy(&in);
    sp_tin_destroy(&tin);
    // The test owns the stream and closes it after the modules that point to it are gone; closing
    // also deletes the temporary file.
    std::fclose(stream);
    EXPECT_NE(fileno(stdin), -1); // standard input stays open
}

TEST_F(Routing, TableRecorderWrapsAndStops)
{
    sp_ftbl *ft = table(4);
    sp_gen_vals(sp, ft, "9 9 9 9");
    sp_tblrec *rec = nullptr;
    sp_tblrec_create(&rec);
    ASSERT_EQ(sp_tblrec_init(sp, rec, ft), SP_OK);
    // The first trigger starts recording and the second, at index 6, stops it.
    const float triggers[] = {1, 0, 0, 0, 0, 0, 1, 0};
    const float inputs[] = {1, 2, 3, 4, 5, 6, 7, 8};
    for (int i = 0; i < 8; ++i) {
        float in = inputs[i], trig = triggers[i], out = 0;
        sp_tblrec_compute(sp, rec, &in, &trig, &out);
        EXPECT_EQ(out, in);
        if (i == 0) { // starting clears the table before the first point is written
            // The extra parentheses are needed because the macro would otherwise split the braced
            // list at its commas.
            EXPECT_EQ(points(ft), (std::vector<float>{1, 0, 0, 0}));
        }
    }
    // 1 to 4 fill the table, then 5 and 6 wrap over the first two points. The 7 that arrives with
    // the stopping trigger is no longer recorded.
    EXPECT_EQ(points(ft), (std::vector<float>{5, 6, 3, 4}));
    // Index 4 is one past the four counted points, so it shows that recording wraps before
    // reaching it.
    EXPECT_EQ(ft->table[4], 0.0f);
    EXPECT_EQ(sp_tblrec_init(sp, rec, table(0)), SP_NOT_OK);
    sp_tblrec_destroy(&rec);
}

TEST_F(Routing, SlicesPlayOncePerTrigger)
{
    sp_ftbl *starts = table(3);
    sp_gen_vals(sp, starts, "0 100 250");
    sp_ftbl *audio = table(400);
    // Each sample holds its own index, so an output value names the position that was read.
    for (uint64_t i = 0; i < 400; ++i)
        audio->table[i] = float(i);
    sp_slice *slice = nullptr;
    sp_slice_create(&slice);
    ASSERT_EQ(sp_slice_init(sp, slice, starts, audio), SP_OK);
    // Triggers on the first sample only, after setting id, so each call starts its slice from the
    // beginning whatever the previous call left playing.
    auto play = [&](uint32_t id, size_t samples) {
        slice->id = id;
        std::vector<float> out(samples);
        for (size_t i = 0; i < samples; ++i) {
            float trig = i == 0 ? 1.0f : 0.0f;
            sp_slice_compute(sp, slice, &trig, &out[i]);
        }
        return out;
    };
    const std::vector<float> one = play(1, 160);
    // Slice 1 runs from its start, 100, up to the next start, 250: 150 samples, then silence.
    EXPECT_EQ(one[0], 100.0f);
    EXPECT_EQ(one[149], 249.0f);
    EXPECT_EQ(one[150], 0.0f);
    const std::vector<float> two = play(2, 160);
    // The last slice has no next start and ends with the audio: 400 - 250 = 150 samples.
    EXPECT_EQ(two[0], 250.0f);
    EXPECT_EQ(two[149], 399.0f);
    EXPECT_EQ(two[150], 0.0f);
    EXPECT_EQ(play(3, 4), (std::vector<float>(4, 0.0f))); // no such slice

    // Start points outside the audio are held to it.
    sp_gen_vals(sp, starts, "-5 390 9000");
    // The starts were rewritten after init and take effect without a new one. Slice 1 now covers
    // 390 to 399, as 9000 is held to the end, 400; slice 2 is left with no samples.
    const std::vector<float> clipped = play(1, 12);
    EXPECT_EQ(clipped[9], 399.0f);
    EXPECT_EQ(clipped[10], 0.0f);
    EXPECT_EQ(play(0, 1)[0], 0.0f);
    EXPECT_EQ(play(2, 2), (std::vector<float>(2, 0.0f)));
    EXPECT_EQ(sp_slice_init(sp, slice, nullptr, audio), SP_NOT_OK);
    sp_slice_destroy(&slice);
}

TEST_F(Routing, RepeaterRepeatsOneDivisionOfABeat)
{
    sp_rpt *rpt = nullptr;
    sp_rpt_create(&rpt);
    ASSERT_EQ(sp_rpt_init(sp, rpt, 1.0f), SP_OK);
    // The size is in bytes: one second of 44100 floats at 4 bytes each.
    EXPECT_EQ(rpt->buffer.size, 44100u * 4);
    const uint32_t length = 5088; // 60 / 130 × 44100 / 4, truncated
    std::vector<float> out(length * 6);
    for (size_t i = 0; i < out.size(); ++i) {
        float trig = i == 0 ? 1.0f : 0.0f;
        // Counting from 1 makes each sample distinct from silence and lets the output show which
        // input position is being heard.
        float in = float(i + 1);
        sp_rpt_compute(sp, rpt, &trig, &in, &out[i]);
    }
    EXPECT_EQ(rpt->length, length);
    // Heard once as it arrives, then four repeats, then the input again.
    for (uint32_t pass = 0; pass < 5; ++pass) {
        EXPECT_EQ(out[pass * length], 1.0f) << pass;
        EXPECT_EQ(out[pass * length + length - 1], float(length)) << pass;
    }
    // After five passes the live input is back: sample 25440 carries the value 25441.
    EXPECT_EQ(out[5 * length], float(5 * length + 1));
    sp_rpt_destroy(&rpt);
}

TEST_F(Routing, RepeaterWithTheLargestRepeatCountKeepsRepeating)
{
    sp_rpt *rpt = nullptr;
    sp_rpt_create(&rpt);
    ASSERT_EQ(sp_rpt_init(sp, rpt, 1.0f), SP_OK);
    rpt->repeats = INT32_MAX; // the saturated count of a huge program number
    const uint32_t length = 5088;
    float out = 0.0f;
    for (uint32_t i = 0; i < length * 3; ++i) {
        float trig = i == 0 ? 1.0f : 0.0f, in = float(i + 1);
        sp_rpt_compute(sp, rpt, &trig, &in, &out);
    }
    // Live input would be 15264 here. A counter that overflowed past INT32_MAX would end the
    // repeats early.
    EXPECT_EQ(out, float(length)); // the third pass is still a repeat
    sp_rpt_destroy(&rpt);
}

TEST_F(Routing, RepeaterSizeErrorsSilenceIt)
{
    struct Case {
        float seconds;
        float bpm;
        const char *message;
    };
    // The length is 60 / bpm × rate / 4, truncated. A tempo of 1e9 gives 0.0007, hence 0; tempo 0
    // gives an infinite length that no buffer holds; -130 gives a negative length, reported like
    // zero. With 0 seconds the buffer itself is too small.
    const Case cases[] = {
        {0, 130, "Error: not enough memory allocated for buffer.\n"},
        {1, 1e9f, "Error: Size cannot be zero.\n"},
        {1, 0, "Error: not enough memory allocated for buffer.\n"},
        {1, -130, "Error: Size cannot be zero.\n"},
    };
    for (const Case &c : cases) {
        sp_rpt *rpt = nullptr;
        sp_rpt_create(&rpt);
        sp_rpt_init(sp, rpt, c.seconds);
        rpt->bpm = c.bpm;
        float trig = 1, in = 0.5f, out = 9;
        ::testing::internal::CaptureStderr();
        // The size is checked on the trigger in compute, since bpm may change after init.
        EXPECT_EQ(sp_rpt_compute(sp, rpt, &trig, &in, &out), SP_NOT_OK);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.message) << c.seconds << ' ' << c.bpm;
        EXPECT_EQ(out, 0.0f);
        rpt->bpm = 130; // silent until initialised again
        trig = 0;
        EXPECT_EQ(sp_rpt_compute(sp, rpt, &trig, &in, &out), SP_NOT_OK);
        EXPECT_EQ(out, 0.0f);
        sp_rpt_destroy(&rpt);
    }
}

TEST_F(Routing, ReverseComesOutBackwards)
{
    sp_reverse *rev = nullptr;
    sp_reverse_create(&rev);
    ASSERT_EQ(sp_reverse_init(sp, rev, 0.5f), SP_OK);
    // The length is twice the delay, 2 × 0.5 × 44100: one half is recorded while the other is
    // played.
    EXPECT_EQ(rev->length, 44100u);
    sp_reverse_destroy(&rev);

    // A rate of 4 shrinks the block to four samples, small enough to list the whole output by
    // hand.
    sp->sample_rate = 4;
    sp_reverse_create(&rev);
    ASSERT_EQ(sp_reverse_init(sp, rev, 0.5f), SP_OK);
    ASSERT_EQ(rev->length, 4u);
    std::vector<float> out;
    for (float in = 1; in <= 12; ++in) {
        float o = 0;
        sp_reverse_compute(sp, rev, &in, &o);
        out.push_back(o);
    }
    // Each block's first half reads the previous block backwards; its second half the
    // first half of its own block, backwards.
    EXPECT_EQ(out, (std::vector<float>{0, 0, 2, 1, 4, 3, 6, 5, 8, 7, 10, 9}));
    sp_reverse_destroy(&rev);

    sp_reverse_create(&rev);
    // NaN is a case of its own because comparisons such as delay <= 0 are false for it. The same
    // module is initialised again for each delay.
    for (float delay : {0.0f, -1.0f, NAN}) {
        EXPECT_EQ(sp_reverse_init(sp, rev, delay), SP_NOT_OK) << delay;
        float in = 1, o = 9;
        EXPECT_EQ(sp_reverse_compute(sp, rev, &in, &o), SP_NOT_OK);
        EXPECT_EQ(o, 0.0f);
    }
    sp_reverse_destroy(&rev);
}

TEST_F(Routing, SilenceInGivesCleanOutput)
{
    sp_panst *panst = nullptr;
    sp_pan2 *pan2 = nullptr;
    sp_crossfade *fade = nullptr;
    sp_tblrec *rec = nullptr;
    sp_rpt *rpt = nullptr;
    sp_reverse *rev = nullptr;
    sp_pdhalf *pd = nullptr;
    sp_panst_create(&panst);
    sp_pan2_create(&pan2);
    sp_crossfade_create(&fade);
    sp_tblrec_create(&rec);
    sp_rpt_create(&rpt);
    sp_reverse_create(&rev);
    sp_pdhalf_create(&pd);
    sp_panst_init(sp, panst);
    sp_pan2_init(sp, pan2);
    sp_crossfade_init(sp, fade);
    sp_tblrec_init(sp, rec, table(256));
    sp_rpt_init(sp, rpt, 1);
    sp_reverse_init(sp, rev, 0.01f);
    sp_pdhalf_init(sp, pd);
    // The wrappers give modules with different signatures one shape, so a single loop can drive
    // them all.
    struct Module {
        const char *name;
        std::function<void(float *in, float *trigger, float *out)> compute;
    };
    // Receives the panners' second output. The lambdas capture it by reference, so it has to live
    // as long as they are called.
    float spare = 0;
    const Module modules[] = {
        {"panst", [&](float *in, float *, float *out) { sp_panst_compute(sp, panst, in, in, out, &spare); }},
        {"pan2", [&](float *in, float *, float *out) { sp_pan2_compute(sp, pan2, in, out, &spare); }},
        {"crossfade", [&](float *in, float *, float *out) { sp_crossfade_compute(sp, fade, in, in, out); }},
        {"tblrec",
         [&](float *in, float *trigger, float *out) { sp_tblrec_compute(sp, rec, in, trigger, out); }},
        {"rpt", [&](float *in, float *trigger, float *out) { sp_rpt_compute(sp, rpt, trigger, in, out); }},
        {"reverse", [&](float *in, float *, float *out) { sp_reverse_compute(sp, rev, in, out); }},
        {"pdhalf", [&](float *in, float *, float *out) { sp_pdhalf_compute(sp, pd, in, out); }},
    };
    for (const Module &m : modules) {
        // Starting from 1 makes a module that never writes its output fail the peak check below.
        std::vector<float> out(4096, 1.0f);
        for (size_t i = 0; i < out.size(); ++i) {
            // Triggers at 0, 1000, 2000, 3000 and 4000 start and stop the recorder several times
            // and retrigger the repeater.
            float in = 0.0f, trigger = i % 1000 == 0 ? 1.0f : 0.0f;
            m.compute(&in, &trigger, &out[i]);
        }
        EXPECT_TRUE(sxtest::allFiniteAndNormal(out)) << m.name;
        EXPECT_EQ(sxtest::peak(out), 0.0) << m.name;
    }
    sp_panst_destroy(&panst);
    sp_pan2_destroy(&pan2);
    sp_crossfade_destroy(&fade);
    sp_tblrec_destroy(&rec);
    sp_rpt_destroy(&rpt);
    sp_reverse_destroy(&rev);
    sp_pdhalf_destroy(&pd);
}

} // namespace
