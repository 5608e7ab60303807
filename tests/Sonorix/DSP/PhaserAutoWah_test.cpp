#include "Sonorix/DSP/PhaserAutoWah.hpp"

#include "BadParameters.hpp"
#include "MonoModule.hpp"
#include "support/TestSupport.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <span>
#include <vector>

namespace {

using AutoWah = sxtest::MonoModule<sp_autowah, sp_autowah_create, sp_autowah_init, sp_autowah_compute,
                                   sp_autowah_destroy>;

TEST(Registration, SlidersAndCheckBoxesAppendTheirAddresses)
{
    float a = 0, b = 0, c = 0;
    float *args[2] = {nullptr, nullptr};
    int32_t count = 7;
    sp::detail::ParameterList ui(args, count, 2);
    EXPECT_EQ(count, 0);
    ui.slider("a", &a, 1.0f, 0.0f, 2.0f, 0.1f);
    ui.checkBox("b", &b);
    ui.checkBox("c", &c); // past the capacity: ignored
    EXPECT_EQ(count, 2);
    EXPECT_EQ(args[0], &a);
    EXPECT_EQ(args[1], &b);
}

TEST(AutoWah, RegistersItsThreeParametersWithTheirDefaults)
{
    AutoWah wah;
    ASSERT_EQ(wah.initResult(), SP_OK);
    EXPECT_EQ(wah->arg_count, 3);
    EXPECT_EQ(wah->level, &wah->dsp->level);
    EXPECT_EQ(wah->wah, &wah->dsp->wah);
    EXPECT_EQ(wah->wet_dry, &wah->dsp->wet_dry);
    EXPECT_EQ(*wah->level, 0.1f);
    EXPECT_EQ(*wah->wah, 0.0f);
    EXPECT_EQ(*wah->wet_dry, 100.0f);
}

TEST(AutoWah, DryPathsByTheirWeights)
{
    const auto input = sxtest::sine(440.0, 44100.0, 4410);
    struct Case {
        float wah, wetDry, gain; // output = gain × input when wah is 0
    };
    for (const Case c : {Case{0.0f, 100.0f, 1.0f}, Case{0.0f, 0.0f, 2.0f}, Case{0.0f, 50.0f, 1.5f}}) {
        AutoWah wah;
        *wah->wah = c.wah;
        *wah->wet_dry = c.wetDry;
        const auto y = wah.process(input);
        for (std::size_t n = 0; n < y.size(); ++n)
            ASSERT_EQ(y[n], c.gain * input[n]) << c.wetDry << " at " << n;
    }
}

TEST(AutoWah, FullWahIsABandPassThatOpensWithTheLevel)
{
    // Fully wet: output y − y1 of the steered resonator; a louder input moves its centre up,
    // so a high tone comes through more strongly when loud than when quiet (relative to input).
    const auto gainAt = [](double frequency, float amplitude) {
        AutoWah wah;
        *wah->wah = 1.0f;
        *wah->level = 1.0f;
        const auto x = sxtest::sine(frequency, 44100.0, 44100, amplitude);
        const auto y = wah.process(x);
        EXPECT_TRUE(std::all_of(y.begin(), y.end(), [](float v) { return std::isfinite(v); }));
        return sxtest::gainDecibels(x, y, 22050);
    };
    EXPECT_GT(gainAt(2000.0, 0.9f), gainAt(2000.0, 0.01f) + 3.0);
    EXPECT_LT(gainAt(20.0, 0.5f), gainAt(1000.0, 0.5f)) << "little passes far below the band";
}

TEST(AutoWah, AbsurdParametersLeaveItFinite)
{
    AutoWah wah;
    *wah->wah = 0.5f;
    const auto input = sxtest::sine(330.0, 44100.0, 1000, 0.8f);
    std::size_t n = 0;
    sxtest::expectFiniteUnderAbsurdParameters(
        {{"level", wah->level}, {"wah", wah->wah}, {"wet_dry", wah->wet_dry}},
        [&] { return wah(input[++n % input.size()]); }, 22050);
}

} // namespace
