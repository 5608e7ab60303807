/*
 * Computes a synthetic voice sample by sample and checks both its sound and its inner state. The
 * fixture gives each test a freshly initialised voice; `run` pulls samples, which also advances
 * the block counter, and the tests read the glottis and tract in between. A changed tenseness or
 * target diameter shows its effect only once a block's start has been computed, so the tests count
 * their samples in blocks. The last test reaches the same voice through its wrapper module.
 */
#include "Sonorix/DSP/VocalTract.hpp"

#include "BadParameters.hpp"
#include "MonoModule.hpp"
#include "support/TestSupport.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <span>
#include <vector>

namespace {

using Wrapper = sxtest::MonoModule<sp_vocwrapper, sp_vocwrapper_create, sp_vocwrapper_init,
                                   sp_vocwrapper_compute, sp_vocwrapper_destroy>;

struct Voice : ::testing::Test {
    sxtest::Context context;
    sp_voc *voc = nullptr;
    void SetUp() override
    {
        sp_voc_create(&voc);
        ASSERT_EQ(sp_voc_init(context.get(), voc), SP_OK);
    }
    void TearDown() override { sp_voc_destroy(&voc); }
    std::vector<float> run(std::size_t count)
    {
        std::vector<float> y(count);
        for (float &s : y)
            sp_voc_compute(context.get(), voc, &s);
        return y;
    }
    /// Runs whole blocks until the next compute starts one.
    void blocks(int count) { run(std::size_t(count) * SP_VOC_BLOCK); }
};

TEST_F(Voice, GlottalWaveformAndTractAfterInit)
{
    EXPECT_EQ(sp_voc_get_counter(voc), 0);
    EXPECT_NEAR(voc->glottis.te, 0.69488, 1e-4);
    EXPECT_NEAR(voc->glottis.alpha, 2.1115, 1e-3);
    EXPECT_NEAR(voc->glottis.e0, 0.25276, 1e-4);
    // Reflections between the sections' areas: 0.6² against 1.1², 1.1² against 1.5².
    EXPECT_NEAR(voc->tract.new_reflection[7], -0.5414, 1e-4);
    // A reflection is the difference of two neighbouring areas over their sum: (1.21 − 2.25) /
    // (1.21 + 2.25) = −0.3006 here, and (0.36 − 1.21) / (0.36 + 1.21) = −0.5414 above.
    EXPECT_NEAR(voc->tract.new_reflection[12], -0.3006, 1e-4);
    run(511);
    EXPECT_EQ(sp_voc_get_counter(voc), 511);
    run(1);
    EXPECT_EQ(sp_voc_get_counter(voc), 0) << "every 512 computes";
}

TEST_F(Voice, SpeaksAtItsFrequency)
{
    const auto y = run(44100);
    ASSERT_TRUE(std::all_of(y.begin(), y.end(), [](float v) { return std::isfinite(v); }));
    EXPECT_GT(sxtest::rms(y), 1e-3);
    // The first 8192 samples are left out as the onset. 210 Hz lies midway between the fundamental
    // and its octave at 280 Hz, where a voice at 140 Hz has no harmonic.
    const std::span<const float> steady(y.data() + 8192, 16384);
    EXPECT_GT(sxtest::magnitudeAt(steady, 140.0, 44100.0), 3.0 * sxtest::magnitudeAt(steady, 210.0, 44100.0));
}

TEST_F(Voice, TensenessIsLimitedToItsShapes)
{
    // rd = 3 (1 − tenseness) is held within 0.5 … 2.7 for the shape.
    const auto teAt = [&](float tenseness) {
        sp_voc_set_tenseness(voc, tenseness);
        // The outer remainder makes this 0 samples when the counter is already 0, not a whole
        // extra block. After an earlier call has left the counter at 1, it is 511.
        run((SP_VOC_BLOCK - sp_voc_get_counter(voc)) % SP_VOC_BLOCK); // to a block's start
        voc->glottis.time_in_waveform = 1.0f; // past the period: the block's first sample sets it up
        run(1);
        return voc->glottis.te;
    };
    // Tenseness 1 and 0.9 give rd 0 and 0.3, both raised to 0.5; below, 0 and 0.05 give 3 and
    // 2.85, both lowered to 2.7. The limit makes them the same number, so exact equality holds.
    // 0.2 gives 2.4, inside the range, and must differ.
    EXPECT_EQ(teAt(1.0f), teAt(0.9f)) << "R 0.5";
    EXPECT_EQ(teAt(0.0f), teAt(0.05f)) << "R 2.7";
    EXPECT_NE(teAt(0.0f), teAt(0.2f));
    EXPECT_EQ(teAt(-1.0f), teAt(0.0f)) << "below 0 counts as 0";
}

TEST_F(Voice, TongueShape)
{
    sp_voc_set_tongue_shape(voc, 28.0f, 0.0f);
    EXPECT_NEAR(voc->tract.target_diameter[28], 2.0f / 3.0f, 1e-5);
    const std::vector<float> before(voc->tract.target_diameter, voc->tract.target_diameter + SP_VOC_SECTIONS);
    float spare[SP_VOC_SECTIONS] = {};
    sp_voc_set_diameters(voc, 10, 39, 10, spare, 20.0f, 1.0f);  // tip = blade: nothing
    sp_voc_set_diameters(voc, -5, 100, 32, spare, 20.0f, 1.0f); // held inside the tract
    // `spare` began as zeros, so a nonzero value in every entry shows that the second call filled
    // the whole array.
    EXPECT_TRUE(
        std::all_of(spare, spare + SP_VOC_SECTIONS, [](float d) { return std::isfinite(d) && d != 0.0f; }));
    sp_voc_set_tongue_shape(voc, std::numeric_limits<float>::quiet_NaN(), 1.0f);
    // A NaN that reached a target would fail here too, since NaN equals nothing, not even itself.
    EXPECT_TRUE(std::equal(before.begin(), before.end(), voc->tract.target_diameter));
}

TEST_F(Voice, ReopeningAClosureClicksAtMostFourAtATime)
{
    blocks(1);
    EXPECT_EQ(voc->tract.transients.size, 0) << "nothing closed, nothing clicks";
    voc->tract.target_diameter[25] = 0.0f;
    // The diameter moves towards its target over several blocks, so the closure needs time to
    // complete.
    blocks(6);
    EXPECT_EQ(voc->tract.last_obstruction, 25);
    voc->tract.target_diameter[25] = 1.5f;
    blocks(2);
    EXPECT_EQ(voc->tract.transients.size, 1);
    EXPECT_EQ(voc->tract.transients.root->position, 25);

    int most = 0;
    for (int i = 0; i < 10; ++i) { // a click every third block: more than four would live
        // Setting the diameter as well as its target closes the section at once, without the wait
        // of the first closure.
        voc->tract.diameter[25] = 0.0f;
        voc->tract.target_diameter[25] = 0.0f;
        blocks(1);
        voc->tract.target_diameter[25] = 1.5f;
        blocks(2);
        most = std::max(most, int(voc->tract.transients.size));
        ASSERT_LE(voc->tract.transients.size, 4);
    }
    // Without this the limit of four might never have been reached, and the check in the loop
    // would prove nothing.
    EXPECT_EQ(most, 4);
}

TEST(VoiceWrapper, ControlsReachTheTract)
{
    Wrapper voice;
    voice->tongue_diameter = 0.5f;
    voice->nasality = 1.0f;
    voice(0.0f);
    EXPECT_FLOAT_EQ(voice->voc->tract.velum_target, 0.81f);
    EXPECT_EQ(voice->voc->glottis.freq, 160.0f);

    Wrapper bad;
    bad->tongue_diameter = 0.5f;
    std::size_t n = 0;
    sxtest::expectFiniteUnderAbsurdParameters(
        {{"freq", &bad->freq},
         {"tongue_position", &bad->tongue_position},
         {"tongue_diameter", &bad->tongue_diameter},
         {"tenseness", &bad->tenseness},
         {"nasality", &bad->nasality}},
        [&] { return ++n, bad(0.0f); }, 2560);
}

} // namespace
