#include "Sonorix/DSP/Reverberators.hpp"

#include "MonoModule.hpp"
#include "support/TestSupport.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <span>
#include <vector>

namespace {

using JCRev =
    sxtest::MonoModule<sp_jcrev, sp_jcrev_create, sp_jcrev_init, sp_jcrev_compute, sp_jcrev_destroy>;

std::vector<float> impulse(std::size_t length)
{
    std::vector<float> x(length, 0.0f);
    x[0] = 1.0f;
    return x;
}

TEST(ChowningReverb, ImpulseResponseFollowsItsDelays)
{
    JCRev reverb;
    ASSERT_EQ(reverb.initResult(), SP_OK);
    const auto y = reverb.process(impulse(2000));
    EXPECT_EQ(y[0], 0.0f) << "the combs' values reach the output a frame later";
    // The direct path: 0.06 through three all-passes (−0.7 each) into four combs.
    EXPECT_NEAR(y[1], 4 * 0.06 * std::pow(-0.7, 3), 1e-6);
    EXPECT_NEAR(y[38], 0.059976, 1e-6);
    EXPECT_NEAR(y[1602], -0.016506, 1e-6) << "the first comb echo, 1601 frames on";
}

TEST(ChowningReverb, FourOutputsAreSignedCombSums)
{
    sxtest::Context context;
    sp_jcrev *reverb = nullptr;
    sp_jcrev_create(&reverb);
    ASSERT_EQ(sp_jcrev_init(context.get(), reverb), SP_OK);
    std::vector<float> input(6000, 0.0f);
    input[0] = 1.0f;
    std::array<std::vector<float>, 4> out;
    for (auto &o : out)
        o.resize(input.size());
    float *ins[1] = {input.data()};
    float *outs[4] = {out[0].data(), out[1].data(), out[2].data(), out[3].data()};
    computejcrev(reverb->dsp, int(input.size()), ins, outs);
    for (std::size_t n = 0; n < input.size(); ++n) {
        EXPECT_EQ(out[1][n], -out[0][n]);
        EXPECT_EQ(out[3][n], -out[2][n]);
    }
    // Before any comb echoes, the four combs carry the same value: the alternating sum is 0.
    EXPECT_EQ(sxtest::peak(std::span(out[2]).first(1601)), 0.0);
    EXPECT_GT(sxtest::peak(std::span(out[2]).subspan(1601)), 0.0);
    sp_jcrev_destroy(&reverb);
}

TEST(ChowningReverb, DecaysAtAnyRate)
{
    for (const int rate : {8000, 44100, 192000}) {
        JCRev reverb(rate); // delays in samples: the same response at every rate
        const auto y = reverb.process(impulse(88200));
        EXPECT_NEAR(y[1], -0.08232, 1e-6) << rate;
        // Comb feedback below 0.81 over ≥ 1601 samples: at least 40 dB down in 88200 samples.
        EXPECT_LT(sxtest::rms(std::span(y).subspan(80000)), 0.01 * sxtest::rms(std::span(y).first(8000)));
    }
}

} // namespace
