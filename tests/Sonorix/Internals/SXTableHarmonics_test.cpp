/*
 * Checks how tables are built from a limited number of harmonics, and how the planners decide how
 * many harmonics fit at which pitch. A plan is a list of top frequencies with their harmonic
 * counts, falling to 1 as the frequency nears 22050. The builders are judged by measuring single
 * harmonics in the finished table or by comparing points with the ideal wave. Both sides must also
 * refuse arguments they cannot work with.
 */
#include "Sonorix/Internals/SXTable.hpp"

#include "support/TestSupport.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

using Plan = std::vector<SXHarmonicRange>;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

// The table read as one cycle of a signal at 1 Hz, sampled at its point count.
double harmonicLevel(const SXTable &table, int h)
{
    // With the point count as sample rate the table lasts one second, so harmonic h makes exactly
    // h whole cycles and does not leak into its neighbours.
    return sxtest::magnitudeAt(table.content(), h, static_cast<double>(table.count()));
}

} // namespace

TEST(SXTableHarmonics, PitchPlansStepByOctaveFractionsUpToTheLimit)
{
    // From 440 with step 1 the pitch doubles: 22050 / 440 gives 50 whole harmonics, whose top
    // frequency is 22050 / 50 = 441; 880 gives 25 and 882; 1760 gives 12 and 1837.5. For 441 the
    // division is exactly 50, yet the plan holds 49. From 12000 in tenths of an octave each pitch
    // fits one harmonic, and the repeats collapse into one entry.
    const struct {
        const char *name;
        double root;
        double step;
        Plan plan;
    } cases[] = {
        {"octaves from 440", 440, 1, {{441, 50}, {882, 25}, {1837.5, 12}, {3675, 6}, {7350, 3}, {22050, 1}}},
        {"441 fits 49", 441, 100, {{450, 49}}},
        {"single harmonic kept once", 12000, 0.1, {{22050, 1}}},
        {"root at the limit", 22050, 1, {}},
        {"root above the limit", 30000, 1, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SXTable::harmonicPitchRange(c.root, c.step), c.plan);
    }
}

TEST(SXTableHarmonics, FrequencyPlansSpreadEvenly)
{
    // The frequencies lie at equal distances: 100, 10050 and 20000. They fit 220, 2 and 1
    // harmonics, and each top frequency is 22050 divided by that count.
    const auto three = SXTable::harmonicFrequencyRange(100, 20000, 3);
    ASSERT_EQ(three.size(), 3u);
    EXPECT_DOUBLE_EQ(three[0].topFrequency, 22050.0 / 220.0);
    EXPECT_EQ(three[0].harmonicCount, 220);
    EXPECT_EQ(three[1], (SXHarmonicRange{11025, 2}));
    EXPECT_EQ(three[2], (SXHarmonicRange{22050, 1}));
    // A single entry is planned for the upper end: 100 would have given 220 harmonics, 20000 gives
    // 1.
    EXPECT_EQ(SXTable::harmonicFrequencyRange(100, 20000, 1), (Plan{{22050, 1}}));
    EXPECT_EQ(SXTable::harmonicFrequencyRange(100, 20000, 0), Plan{});
}

TEST(SXTableHarmonics, PlannersRefuseInputThatWouldNeverEnd)
{
    // A step of 0 or below never raises the pitch, and 1e-300 is so small that its octave factor
    // rounds to exactly 1. A root of 0 or below stays under the limit however often it is doubled.
    const struct {
        double root;
        double step;
    } pitch[] = {{440, 0}, {440, -1}, {440, kNaN}, {440, 1e-300},
                 {0, 1},   {-440, 1}, {kNaN, 1},   {kInfinity, 1}};
    for (const auto &c : pitch) {
        EXPECT_THROW(SXTable::harmonicPitchRange(c.root, c.step), std::invalid_argument)
            << c.root << " " << c.step;
    }
    // A count of -1 is refused, while 0 is valid and gives an empty plan.
    const struct {
        double f0;
        double f1;
        int64_t count;
    } frequency[] = {{0, 100, 3},         {100, 0, 3},    {-5, 100, 2},
                     {100, kInfinity, 2}, {kNaN, 100, 2}, {100, 200, -1}};
    for (const auto &c : frequency) {
        EXPECT_THROW(SXTable::harmonicFrequencyRange(c.f0, c.f1, c.count), std::invalid_argument)
            << c.f0 << " " << c.f1 << " " << c.count;
    }
}

TEST(SXTableHarmonics, OneHarmonicIsOneSineCycleForEveryWave)
{
    for (auto build : {&SXTable::sawtooth, &SXTable::square, &SXTable::triangle}) {
        // Starting from a filled square with phase 0.3 shows that building clears the old points
        // and resets the phase, but leaves the type alone.
        SXTable table(SXTableType::square, 0.3f, 64);
        (table.*build)(1, true);
        EXPECT_EQ(table.phase(), 0.0f);
        EXPECT_EQ(table.type(), SXTableType::square);
        for (int64_t i = 0; i < table.count(); ++i) {
            EXPECT_NEAR(table[i], std::sin(2 * 3.14159265 * i / 64), 1e-6) << i;
        }
    }
}

TEST(SXTableHarmonics, EachWaveHasItsSeriesOfHarmonicsAndNothingAbove)
{
    const struct {
        const char *name;
        void (SXTable::*build)(int64_t, bool);
        double amplitudes[8]; // harmonics 1...8 of a 5-harmonic build
    } cases[] = {
        {"sawtooth", &SXTable::sawtooth, {1, 1 / 2., 1 / 3., 1 / 4., 1 / 5., 0, 0, 0}},
        {"square", &SXTable::square, {1, 0, 1 / 3., 0, 1 / 5., 0, 0, 0}},
        {"triangle", &SXTable::triangle, {1, 0, 1 / 9., 0, 1 / 25., 0, 0, 0}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // 512 points leave ample room for 8 harmonics. The argument 5 is the highest harmonic
        // number, not the number of sines added: square and triangle get only 1, 3 and 5. The
        // measured level is a magnitude, so the sign of a harmonic is not checked.
        SXTable table(SXTableType::zero, 0.0f, 512);
        (table.*c.build)(5, true);
        for (int h = 1; h <= 8; ++h) {
            EXPECT_NEAR(harmonicLevel(table, h), c.amplitudes[h - 1], 1e-5) << "harmonic " << h;
        }
    }
}

TEST(SXTableHarmonics, WithoutClearingTheHarmonicsAddUp)
{
    SXTable once(SXTableType::zero, 0.0f, 128);
    once.sawtooth(4, false);
    SXTable twice = once;
    twice.sawtooth(4, false);
    for (int64_t i = 0; i < once.count(); ++i) {
        EXPECT_FLOAT_EQ(twice[i], 2 * once[i]) << i;
    }
    SXTable cleared = twice;
    cleared.sawtooth(4, true);
    // Exact equality holds because a cleared build starts from zeros, just as the first one did.
    EXPECT_EQ(cleared.content(), once.content());
}

TEST(SXTableHarmonics, PulsesRiseAtPointZeroAndFallAtThePeriod)
{
    const struct {
        const char *name;
        int64_t count;
        int64_t harmonics;
        float period;
        int64_t fall;
        double tolerance;
    } cases[] = {
        {"half of 4096", 4096, 256, 0.5f, 2048, 0.06},
        {"quarter of 16", 16, 60, 0.25f, 4, 0.2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        SXTable table(SXTableType::sine, 0.4f, c.count);
        // There is no clearing argument here: the sine and its phase of 0.4 must both be gone
        // afterwards.
        table.pwm(c.harmonics, c.period);
        EXPECT_EQ(table.phase(), 0.0f);
        // At an edge the series gives the middle of the jump between -1 and 1, hence 0 at point 0
        // and at the fall.
        EXPECT_NEAR(table[0], 0.0, c.tolerance);
        EXPECT_NEAR(table[c.fall], 0.0, c.tolerance);
        // The truncated series ripples about N / (π² H d) at d points from an edge: 0.051 at
        // 32 points for 256 harmonics of 4096.
        const int64_t margin = c.count > 100 ? 32 : 1;
        for (int64_t i = margin; i <= c.fall - margin; ++i) {
            EXPECT_NEAR(table[i], 1.0, c.tolerance) << i;
        }
        // This stops short of the end too, because the table wraps and point `count` is the rising
        // edge at 0 again.
        for (int64_t i = c.fall + margin; i <= c.count - margin; ++i) {
            EXPECT_NEAR(table[i], -1.0, c.tolerance) << i;
        }
        // High a fraction `period` of the cycle: the mean is 2p - 1.
        EXPECT_NEAR(sxtest::mean(table.content()), 2.0 * c.period - 1.0, 1e-3);
    }
}

TEST(SXTableHarmonics, BuildersRefuseNoHarmonicsAndNegativePeriods)
{
    SXTable table(SXTableType::zero, 0.0f, 8);
    EXPECT_THROW(table.sawtooth(0, true), std::invalid_argument);
    EXPECT_THROW(table.square(-1, true), std::invalid_argument);
    EXPECT_THROW(table.triangle(0, false), std::invalid_argument);
    EXPECT_THROW(table.pwm(0, 0.5f), std::invalid_argument);
    EXPECT_THROW(table.pwm(4, -0.1f), std::invalid_argument);
    // NaN needs its own case, since a plain test for a period below 0 is false for it.
    EXPECT_THROW(table.pwm(4, std::nanf("")), std::invalid_argument);
    EXPECT_EQ(table.content(), std::vector<float>(8, 0.0f));
}
