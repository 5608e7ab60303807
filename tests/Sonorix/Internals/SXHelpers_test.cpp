/*
 * Checks the numeric helpers: tapers between a value and a 0 to 1 position, clamping,
 * four-character codes, random values, note and frequency conversion, and comparisons with a
 * tolerance. Conversions that have an inverse are checked in both directions from the same table.
 * Reversed ranges and codes of the wrong length must throw std::invalid_argument, whereas
 * comparisons with NaN and division by zero must give plain results.
 */
#include "Sonorix/Internals/SXHelpers.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
}

TEST(SXHelpers, TapersMapPositionsAndBack)
{
    const struct {
        const char *name;
        // A positive taper is an exponent: 300 + 10700 * 0.5^3 = 1637.5. With 0 or a negative
        // taper the scale is logarithmic, so the middle is the geometric mean, for instance sqrt(1
        // * 100) = 10.
        double lo, hi, taper, value, position;
    } cases[] = {
        {"cubic bottom", 300, 11000, 3, 300, 0},
        {"cubic top", 300, 11000, 3, 11000, 1},
        {"cubic middle", 300, 11000, 3, 1637.5, 0.5},
        {"linear", -1, 1, 1, 0.5, 0.75},
        {"logarithmic", 1, 100, 0, 10, 0.5},
        {"logarithmic, negative taper", 20, 20000, -2, 632.4555320336759, 0.5},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const SXClosedRange<double> range(c.lo, c.hi);
        EXPECT_NEAR(normalized(c.value, range, c.taper), c.position, 1e-12);
        // The tolerance grows with the upper bound, since values up to 20000 carry a larger
        // rounding error than positions.
        EXPECT_NEAR(denormalized(c.position, range, c.taper), c.value, 1e-9 * c.hi);
        EXPECT_NEAR(normalized(c.value, c.lo, c.hi, c.taper), c.position, 1e-12);
        // The in-place forms overwrite v, so running both must lead back to the start.
        double v = c.value;
        normalize(v, c.lo, c.hi, c.taper);
        denormalize(v, c.lo, c.hi, c.taper);
        EXPECT_NEAR(v, c.value, 1e-9 * c.hi);
    }
}

TEST(SXHelpers, TaperEdges)
{
    // A span below 1e-5 always gives the lower bound.
    for (double v : {0.0, 0.5, 7.0}) {
        EXPECT_EQ(denormalized(v, SXClosedRange<double>(2, 2.000001), 1), 2.0);
    }
    // A lower bound of 0 reads as 1e-11 in the logarithmic taper.
    EXPECT_NEAR(normalized(10, SXClosedRange<double>(0, 100), 0), std::log(1e12) / std::log(1e13), 1e-12);
    EXPECT_THROW(normalized(1, 5, 2, 1), std::invalid_argument);
    EXPECT_THROW(denormalized(1, 5, 2, 1), std::invalid_argument);
    // NaN has no order, so it cannot form a valid lower bound.
    EXPECT_THROW(normalized(1, kNaN, 2, 1), std::invalid_argument);
}

TEST(SXHelpers, ClampLimitsToTheClosedRange)
{
    const SXClosedRange<int> midi(0, 127);
    const struct {
        int value, clamped;
    } cases[] = {{-5, 0}, {300, 127}, {64, 64}, {0, 0}, {127, 127}};
    for (const auto &c : cases) {
        EXPECT_EQ(midi.clamp(c.value), c.clamped) << c.value;
    }
    EXPECT_EQ(SXClosedRange<double>(-1, 1).clamp(2.5), 1.0);
}

TEST(SXHelpers, FourCCTakesExactlyFourBytes)
{
    // Usable at compile time. The first character goes into the highest byte.
    static_assert(fourCC("aumu") == 0x61756D75);
    EXPECT_EQ(fourCC("Snrx"), 0x536E7278u);
    // Three characters, four bytes: accepted. Four characters, five bytes: refused.
    EXPECT_EQ(fourCC("\xC3\xA9yz"), 0xC3A9797Au);
    for (const char *text : {"aum", "aumux", "",
                             "\xC3\xA9"
                             "tes"}) {
        EXPECT_THROW(fourCC(text), std::invalid_argument) << text;
    }
}

TEST(SXHelpers, RandomValuesComeInMillionthsOfTheSpan)
{
    for (int i = 0; i < 1000; ++i) {
        // Values are whole millionths of the span, so 1 itself does not occur. For -2 to 6 the
        // largest is -2 + 8 * 0.999999 = 5.999992.
        const double r = random(SXClosedRange<double>(0, 1));
        ASSERT_GE(r, 0.0);
        ASSERT_LT(r, 1.0);
        const double k = r * 1000000.0;
        // Scaled by a million, the value must lie next to a whole number.
        ASSERT_NEAR(k, std::round(k), 1e-6);
        const double s = random(-2, 6);
        ASSERT_GE(s, -2.0);
        ASSERT_LE(s, -2.0 + 8 * 0.999999);
    }
    // Equal bounds are a valid range with one value; reversed ones are refused.
    EXPECT_EQ(random(3.5, 3.5), 3.5);
    EXPECT_THROW(random(2, 1), std::invalid_argument);
}

TEST(SXHelpers, MIDINotesAndFrequencies)
{
    const struct {
        double note, frequency;
    } cases[] = {
        {69, 440}, {60, 261.6255653005986}, {0, 8.175798915643707}, {127, 12543.853951415975}, {81, 880}};
    for (const auto &c : cases) {
        EXPECT_NEAR(midiNoteToFrequency(c.note), c.frequency, 1e-9 * c.frequency) << c.note;
        EXPECT_NEAR(frequencyToMIDINote(c.frequency), c.note, 1e-9) << c.note;
    }
    EXPECT_EQ(midiNoteToFrequency(69), 440.0);
    // Twelve notes below 69 is exactly half of 440. The note may be of any of these integer types.
    EXPECT_EQ(midiNoteToFrequency(uint8_t{57}), 220.0);
    // The second argument replaces 440 as the frequency of note 69, and note 81 is an octave above
    // it.
    EXPECT_EQ(midiNoteToFrequency(int64_t{81}, 432), 864.0);
    EXPECT_EQ(frequencyToMIDINote(880), 81.0);
    EXPECT_NEAR(midiNoteToFrequency(69.5), 440 * std::pow(2, 0.5 / 12), 1e-9);
}

TEST(SXHelpers, ToleranceComparisonsUseOneAbsoluteEpsilon)
{
    // The neighbour of 1 is 2^-52 away, but the neighbour of 10 is 2^-49 away, eight times as far.
    // A fixed tolerance therefore accepts the first pair as equal and tells the second pair apart;
    // one scaled to the operands would not.
    const double aboveOne = std::nextafter(1.0, 2.0);
    const double aboveTen = std::nextafter(10.0, 20.0);
    EXPECT_TRUE(approxEqual(1.0, aboveOne));
    EXPECT_FALSE(approxEqual(10.0, aboveTen));
    EXPECT_TRUE(approxLess(10.0, aboveTen));
    EXPECT_FALSE(approxLess(1.0, aboveOne));
    EXPECT_TRUE(approxLessOrEqual(1.0, aboveOne));
    EXPECT_TRUE(approxGreater(aboveTen, 10.0));
    // True only through the tolerance, as 1.0 is slightly the smaller.
    EXPECT_TRUE(approxGreaterOrEqual(1.0, aboveOne));
    EXPECT_FALSE(approxGreaterOrEqual(10.0, aboveTen));
    EXPECT_TRUE(approxNotEqual(10.0, aboveTen));
    for (auto compare : {approxEqual, approxLess, approxLessOrEqual, approxGreater, approxGreaterOrEqual}) {
        EXPECT_FALSE(compare(kNaN, 1.0));
        EXPECT_FALSE(compare(1.0, kNaN));
    }
    // The one comparison that is true for NaN, being the opposite of approxEqual.
    EXPECT_TRUE(approxNotEqual(kNaN, kNaN));
}

TEST(SXHelpers, NumericArithmeticIsOnDoubles)
{
    // Both integers become doubles before the division, which would otherwise give 1.
    EXPECT_EQ(numericQuotient(3, 2), 1.5);
    // 2^40 + 0.5 is exact as a double, but a float could not hold the half.
    EXPECT_EQ(numericSum(int64_t{1} << 40, 0.5f), 1099511627776.5);
    EXPECT_EQ(numericDifference(1.0, 3), -2.0);
    // The float is widened first, so its rounding error stays visible in the product.
    EXPECT_EQ(numericProduct(0.1f, 10), static_cast<double>(0.1f) * 10);
    EXPECT_TRUE(std::isinf(numericQuotient(1, 0)));
}

TEST(SXHelpers, EmptinessZerosAndDefaultFlags)
{
    EXPECT_TRUE(isEmpty(std::string()));
    EXPECT_TRUE(isNotEmpty(std::string("a")));
    EXPECT_TRUE(isEmpty(std::map<int, int>()));
    EXPECT_TRUE(isNotEmpty(std::set<int>{1}));
    // An option set counts as empty when no flag is set.
    EXPECT_TRUE(isEmpty(AVAudioSession::CategoryOptions{}));
    EXPECT_TRUE(isNotEmpty(AVAudioSession::CategoryOptions{AVAudioSession::CategoryOptions::duckOthers}));

    EXPECT_EQ(zeros<std::vector<float>>(4), std::vector<float>(4, 0.0f));
    EXPECT_TRUE(zeros<std::vector<int>>(0).empty());
    // A negative count gives an empty vector instead of being converted to a huge size.
    EXPECT_TRUE(zeros<std::vector<double>>(-3).empty());

    EXPECT_EQ(SXDefaultParameterOptions, 3254779904u);
}
