#include "Sonorix/DSP/PhysicalModels.hpp"

#include "BadParameters.hpp"
#include "MonoModule.hpp"
#include "support/Spectrum.hpp"
#include "support/TestSupport.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <span>
#include <vector>

namespace {

using Pluck =
    sxtest::MonoModule<sp_pluck, sp_pluck_create, sp_pluck_init, sp_pluck_compute, sp_pluck_destroy>;
using Bar = sxtest::MonoModule<sp_bar, sp_bar_create, sp_bar_init, sp_bar_compute, sp_bar_destroy>;
using Drip = sxtest::MonoModule<sp_drip, sp_drip_create, sp_drip_init, sp_drip_compute, sp_drip_destroy>;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

std::vector<float> pluckedThenRinging(std::size_t length)
{
    std::vector<float> x(length, 0.0f);
    x[0] = 1.0f;
    return x;
}

TEST(PluckedString, SilentUntilPluckedThenRingsAtItsPitch)
{
    Pluck high(44100, 1000.0f); // 44100 / 1000 = 44 points, raised to the minimum
    ASSERT_EQ(high.initResult(), SP_OK);
    EXPECT_EQ(high->length, 64);
    EXPECT_EQ(sxtest::peak(high.process(std::vector<float>(1000))), 0.0);

    Pluck string(44100, 441.0f); // 100 points
    ASSERT_EQ(string->length, 100);
    const auto y = string.process(pluckedThenRinging(44100));
    ASSERT_TRUE(sxtest::allFiniteAndNormal(y));
    // The phase advances truncate(441 × (25600 + 128) / 44100) = 257 of 25600 steps a sample.
    const double pitch = 44100.0 * 257.0 / 25600.0;
    const std::span<const float> ring(y.data(), 8192);
    EXPECT_GT(sxtest::magnitudeAt(ring, pitch, 44100.0),
              10.0 * sxtest::magnitudeAt(ring, pitch * 1.5, 44100.0));
    // One smoothing pass a period: the string loses its highs and its level.
    EXPECT_LT(sxtest::rms(std::span(y).subspan(33075)), 0.5 * sxtest::rms(std::span(y).first(11025)));
}

TEST(PluckedString, RefusesAnInitialFrequencyWithoutAPeriod)
{
    for (const float f : {0.0f, -100.0f, kNaN, 1e-9f}) {
        Pluck refused(44100, f);
        EXPECT_EQ(refused.initResult(), SP_NOT_OK) << f;
        EXPECT_EQ(sxtest::peak(refused.process(pluckedThenRinging(100))), 0.0) << f;
    }
    Pluck fine(44100, kInf); // every period is short: the minimum table
    EXPECT_EQ(fine->length, 64);
}

TEST(PluckedString, AnyFrequencyStaysInsideTheTable)
{
    Pluck string(44100, 220.0f);
    string(1.0f);
    std::size_t n = 0;
    sxtest::expectFiniteUnderAbsurdParameters(
        {{"freq", &string->freq}}, [&] { return string((++n % 5000 == 0) ? 1.0f : 0.0f); }, 22050);
    // Above the rate the phase wraps fully every sample; the sanitizer build sees every read.
    string->freq = 1e6f;
    for (int i = 0; i < 1000; ++i)
        string(0.0f);
    EXPECT_GE(string->phase, 0);
    EXPECT_LT(string->phase, string->length * 256);
}

TEST(PluckedString, ANonFiniteAmplitudeIsSilentWhileSetAndTheStringRingsOn)
{
    for (float bad : {kNaN, kInf, -kInf}) {
        Pluck string(44100, 441.0f);
        string(1.0f);
        string->amplitude = bad;
        EXPECT_EQ(sxtest::peak(string.process(std::vector<float>(1000))), 0.0) << bad;
        string->amplitude = 0.5f;
        const auto y = string.process(std::vector<float>(1000));
        EXPECT_TRUE(sxtest::allFiniteAndNormal(y)) << bad;
        EXPECT_GT(sxtest::rms(y), 0.05) << bad;
    }
}

TEST(StruckBar, GridStrikeAndDecay)
{
    Bar bar(44100, 3.0f, 0.001f); // N = truncate(1 / √(dt (b + hypot(b, 2K)))) = 85
    ASSERT_EQ(bar.initResult(), SP_OK);
    EXPECT_EQ(bar->n, 85);
    bar(0.0f); // strikes without a trigger: point 17 (= 0.2 × 85) at the top of the cosine
    EXPECT_NEAR(bar->w1[17 + 2], 500.0 / 44100.0, 1e-6);
    EXPECT_EQ(bar->w1[10 + 2], 0.0f) << "outside the strike's width";
    const auto y = bar.process(std::vector<float>(88200));
    ASSERT_TRUE(std::all_of(y.begin(), y.end(), [](float v) { return std::isfinite(v); }));
    const double early = sxtest::rms(std::span(y).first(8820));
    EXPECT_GT(early, 0.0);
    // 60 dB in t30 = 3 s: about 20 dB down after a second more.
    EXPECT_LT(sxtest::rms(std::span(y).subspan(88200 - 8820)), 0.3 * early);

    Bar struck(44100, 3.0f, 0.001f); // a trigger strikes again with the current t30
    struck->t30 = 0.1f;
    struck.process(std::vector<float>(4410));
    struck(1.0f);
    const auto fast = struck.process(std::vector<float>(22050));
    EXPECT_LT(sxtest::rms(std::span(fast).subspan(17640)), 1e-3 * sxtest::rms(std::span(fast).first(4410)));
}

TEST(StruckBar, EndConditionsAndRefusedGrids)
{
    struct Case {
        float end;
        bool valid;
    };
    for (const Case c : {Case{0.0f, false}, Case{4.0f, false}, Case{0.5f, false}, Case{1.5f, true},
                         Case{2.5f, true}, Case{3.49f, true}, Case{3.5f, false}, Case{kNaN, false}}) {
        for (const bool left : {true, false}) {
            Bar bar(44100, 3.0f, 0.001f);
            (left ? bar->end_left : bar->end_right) = c.end;
            float in = 0.0f, out = -1.0f;
            EXPECT_EQ(sp_bar_compute(bar.context(), bar.record(), &in, &out), c.valid ? SP_OK : SP_NOT_OK)
                << c.end;
            if (!c.valid) {
                EXPECT_EQ(out, -1.0f) << "no output for ends " << c.end;
            }
        }
    }
    struct Grid {
        float stiffness, loss;
    };
    for (const Grid g :
         {Grid{0.0f, 0.0f}, Grid{1e9f, 0.0f}, Grid{kNaN, 0.001f}, Grid{3.0f, kNaN}, Grid{3.0f, kInf}}) {
        Bar refused(44100, g.stiffness, g.loss);
        EXPECT_EQ(refused.initResult(), SP_NOT_OK) << g.stiffness << ", " << g.loss;
        EXPECT_EQ(refused(1.0f), 0.0f);
    }
}

TEST(StruckBar, AbsurdParametersAndLongRuns)
{
    Bar bar(44100, 3.0f, 0.001f);
    std::size_t n = 0;
    sxtest::expectFiniteUnderAbsurdParameters(
        {{"stiffness", &bar->stiffness},
         {"high_freq_loss", &bar->high_freq_loss},
         {"t30", &bar->t30},
         {"scan_speed", &bar->scan_speed},
         {"strike_pos", &bar->strike_pos},
         {"strike_vel", &bar->strike_vel},
         {"strike_width", &bar->strike_width}},
        [&] { return bar((++n % 1000 == 0) ? 1.0f : 0.0f); }, 4410);
    Bar near(44100, 3.0f, 0.001f); // the pickup's counter near 2^31 wraps with its period
    near->step = std::numeric_limits<int32_t>::max() - 10;
    for (int i = 0; i < 100; ++i)
        EXPECT_TRUE(std::isfinite(near(0.0f)));
    EXPECT_GE(near->step, 0);
}

TEST(WaterDrops, EnergyRunsOutAfterItsTime)
{
    Drip drip(44100, 0.1f);
    EXPECT_EQ(drip->energy_left, 4410);
    for (int n = 1; n < 4410; ++n)
        drip(0.0f);
    EXPECT_GT(drip->energy, 0.0f) << "still energy at compute 4409";
    drip(0.0f);
    EXPECT_EQ(drip->energy, 0.0f) << "cut at compute 4410";
    for (int n = 0; n < 1000; ++n)
        drip(0.0f);
    EXPECT_EQ(drip->energy, 0.0f);
    EXPECT_EQ(drip->energy_left, 0) << "the count stops at 0";

    // A trigger gives new energy for as long again.
    drip(1.0f);
    EXPECT_GT(drip->energy, 0.0f);
    EXPECT_EQ(drip->energy_left, 4409);
}

TEST(WaterDrops, DropsRingAndDieAway)
{
    Drip drip(44100, 0.5f);
    drip->intensity = 200.0f; // about 200 / 32768 drops a sample
    const auto y = drip.process(std::vector<float>(88200));
    // Finite; the decaying gains reach the denormal range, which render threads flush.
    ASSERT_TRUE(std::all_of(y.begin(), y.end(), [](float v) { return std::isfinite(v); }));
    const double early = sxtest::rms(std::span(y).first(22050));
    EXPECT_GT(early, 0.0);
    EXPECT_LT(sxtest::rms(std::span(y).subspan(66150)), 0.01 * early) << "silent once the energy is gone";

    Drip zero(44100, 0.5f); // a zero intensity is ignored: the density stays
    zero->intensity = 0.0f;
    zero(0.0f);
    EXPECT_EQ(zero->density, 10.0f);
}

/// −1.997 cos(2π f / sr), with 2π / sr rounded to single precision first and the cosine
/// taken in double.
float resonatorCoefficient(float f, int sr)
{
    const float radiansPerHz = static_cast<float>(2.0 * std::numbers::pi / sr);
    return static_cast<float>(-1.997 * std::cos(double(radiansPerHz * f)));
}

TEST(WaterDrops, ResonatorCoefficientsFollowTheirFrequencies)
{
    for (const int sr : {44100, 48000}) {
        Drip drip(sr, 0.5f);
        drip->intensity = 200.0f;
        int checked = 0, off = 0;
        const auto check = [&](float coefficient, float frequency) {
            ++checked;
            if (coefficient != resonatorCoefficient(frequency, sr))
                ++off;
        };
        for (int i = 0; i < 2 * sr; ++i) {
            drip(i % (sr / 2) == 0 ? 1.0f : 0.0f); // a trigger every half second
            // The swept centres, where their drops still ring.
            if (drip->gain0 > 0.001f)
                check(drip->c00, drip->center0);
            if (drip->gain1 > 0.0f)
                check(drip->c10, drip->center1);
            if (drip->gain2 > 0.001f)
                check(drip->c20, drip->center2);
        }
        EXPECT_GT(checked, sr);
        EXPECT_EQ(off, 0) << "of " << checked << " swept coefficients at " << sr << " Hz";

        // The set frequencies, with no drop ringing to sweep them away.
        Drip set(sr, 0.5f);
        set->gain0 = set->gain1 = set->gain2 = 0.0f;
        set->main_freq = 1234.5f;
        set->first_freq = 777.0f;
        set->second_freq = 2999.0f;
        set(0.0f);
        EXPECT_EQ(set->c00, resonatorCoefficient(1234.5f, sr));
        EXPECT_EQ(set->c10, resonatorCoefficient(777.0f, sr));
        EXPECT_EQ(set->c20, resonatorCoefficient(2999.0f, sr));
    }
}

/// Two seconds of drops, new energy poured in every tenth of a second (a changed energy return).
std::vector<float> dropsFor(Drip &drip, int sr)
{
    std::vector<float> y(std::size_t(2 * sr));
    for (std::size_t i = 0; i < y.size(); ++i) {
        if (i % std::size_t(sr / 10) == 0)
            drip->energy_return = (i / std::size_t(sr / 10)) % 2 ? 0.5f : 1.0f;
        y[i] = drip(0.0f);
    }
    return y;
}

TEST(WaterDrops, ResonatesAtTheRateItRunsAtAfterARateChange)
{
    // A drip run at 44.1 kHz, then at 96 kHz (its kernel's format changed), as it is or
    // initialised again, sounds as a drip made at 96 kHz does: its octave bands within 3 dB of
    // that drip's (the drops differ, not their spectrum). Resonances left tuned for the old rate
    // would ring 96 / 44.1 higher, 1.1 octaves: 4 to 16 dB off in every band.
    for (const bool again : {false, true}) {
        SCOPED_TRACE(again ? "initialised again" : "as it is");
        Drip moved(44100, 10.0f);
        moved->intensity = 200.0f;
        dropsFor(moved, 44100);
        moved.context()->sample_rate = 96000;
        if (again) {
            sp_drip_init(moved.context(), moved.record(), 10.0f);
            moved->intensity = 200.0f;
        }
        Drip fresh(96000, 10.0f);
        fresh->intensity = 200.0f;
        const auto heard = dropsFor(moved, 96000), expected = dropsFor(fresh, 96000);
        ASSERT_TRUE(std::all_of(heard.begin(), heard.end(), [](float v) { return std::isfinite(v); }));
        ASSERT_GT(sxtest::rms(expected), 0.0);
        const auto bands = sxtest::octaveBandPowers(heard, 96000);
        const auto expectedBands = sxtest::octaveBandPowers(expected, 96000);
        for (std::size_t k = 0; k < bands.size(); ++k)
            EXPECT_NEAR(bands[k], expectedBands[k], 3.0) << "dB in the band of " << (250 << k) << " Hz";
    }
}

TEST(WaterDrops, AbsurdParametersAndLongRuns)
{
    Drip drip(44100, 10.0f);
    std::size_t n = 0;
    sxtest::expectFiniteUnderAbsurdParameters(
        {{"intensity", &drip->intensity},
         {"damping_factor", &drip->damping_factor},
         {"energy_return", &drip->energy_return},
         {"main_freq", &drip->main_freq},
         {"first_freq", &drip->first_freq},
         {"second_freq", &drip->second_freq},
         {"energy_time", &drip->energy_time}},
        [&] { return drip((++n % 20000 == 0) ? 1.0f : 0.0f); }, 22050);
    Drip near(44100, 1.0f); // a count near 2^31 runs on cleanly
    near->energy_left = std::numeric_limits<int32_t>::max();
    for (int i = 0; i < 1000; ++i)
        EXPECT_TRUE(std::isfinite(near(0.0f)));
    EXPECT_EQ(near->energy_left, std::numeric_limits<int32_t>::max() - 1000);
}

} // namespace
