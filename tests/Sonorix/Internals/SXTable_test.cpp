/*
 * Covers the table as a container of points: filling by type and phase, element and range access,
 * whole-table operations, and the JSON form. Phase matters when a table is filled, where it
 * becomes an offset in points; changing it later only changes the stored number. Operations that
 * write to the log are tested through a fixture that switches logging on and restores the settings
 * afterwards. Comparisons are exact where values are stored or copied, and tolerant where they are
 * computed.
 */
#include "Sonorix/Internals/SXTable.hpp"

#include "Platform/Foundation/Log.hpp"
#include "Sonorix/Internals/SXSettings.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

// Returns a copy, so a result kept from before a change can be compared with the table after it.
std::vector<float> pointsOf(const SXTable &table)
{
    return table.content();
}

bool endsWith(const std::string &text, const std::string &tail)
{
    // The size test must come first: the sizes are unsigned, and subtracting a longer tail would
    // wrap around.
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

} // namespace

TEST(SXTable, FillsTheStatedWaveforms)
{
    // The square at a quarter has offset 0.25 * 8 = 2, so its low half starts two points in and
    // wraps to the end. In the triangle of 5, points 0 and 1 follow -1 + 4k/N and points 2 to 4
    // follow 3 - 4k/N, which gives 1.4 at point 2. A sawtooth stops one step short of its end
    // value, as that point belongs to the next cycle.
    const struct {
        const char *name;
        SXTableType type;
        float phase;
        int64_t count;
        std::vector<float> points;
    } cases[] = {
        {"triangle of 8", SXTableType::triangle, 0.0f, 8, {-1, -0.5, 0, 0.5, 1, 0.5, 0, -0.5}},
        // An odd count overshoots to 1 + 2/N at k = N/2.
        {"triangle of 5", SXTableType::triangle, 0.0f, 5, {-1, -0.2f, 1.4f, 0.6f, -0.2f}},
        {"positive triangle",
         SXTableType::positiveTriangle,
         0.0f,
         8,
         {0, 0.25, 0.5, 0.75, 1, 0.75, 0.5, 0.25}},
        {"square at a quarter", SXTableType::square, 0.25f, 8, {-1, -1, 1, 1, 1, 1, -1, -1}},
        {"positive square", SXTableType::positiveSquare, 0.0f, 8, {0, 0, 0, 0, 1, 1, 1, 1}},
        {"sawtooth", SXTableType::sawtooth, 0.0f, 4, {-1, -0.5, 0, 0.5}},
        {"reverse sawtooth", SXTableType::reverseSawtooth, 0.0f, 4, {1, 0.5, 0, -0.5}},
        {"positive sawtooth", SXTableType::positiveSawtooth, 0.0f, 4, {0, 0.25, 0.5, 0.75}},
        {"positive reverse sawtooth", SXTableType::positiveReverseSawtooth, 0.0f, 4, {1, 0.75, 0.5, 0.25}},
        {"zero", SXTableType::zero, 0.0f, 3, {0, 0, 0}},
        {"custom holds zeros", SXTableType::custom, 0.0f, 3, {0, 0, 0}},
        {"nothing to fill", SXTableType::triangle, 0.5f, 0, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const SXTable table(c.type, c.phase, c.count);
        EXPECT_EQ(table.type(), c.type);
        EXPECT_EQ(table.phase(), c.phase);
        // An assertion rather than an expectation, so the loop below cannot read past a table that
        // came out too short.
        ASSERT_EQ(table.count(), static_cast<int64_t>(c.points.size()));
        for (std::size_t i = 0; i < c.points.size(); ++i) {
            EXPECT_FLOAT_EQ(table.content()[i], c.points[i]) << "point " << i;
        }
    }
}

TEST(SXTable, SineTablesReachTheirPeaksAtTheQuarters)
{
    // The defaults are a sine at phase 0 with 4096 points, which puts the quarters at 1024 and
    // 3072.
    const SXTable sine;
    EXPECT_EQ(sine.count(), 4096);
    EXPECT_EQ(sine.type(), SXTableType::sine);
    EXPECT_EQ(sine.phase(), 0.0f);
    // Near zero a fixed tolerance is needed: EXPECT_FLOAT_EQ counts units in the last place, and
    // these shrink to almost nothing around 0.
    EXPECT_NEAR(sine[0], 0.0f, 1e-7);
    EXPECT_FLOAT_EQ(sine[1024], 1.0f);
    EXPECT_FLOAT_EQ(sine[3072], -1.0f);

    const SXTable positive(SXTableType::positiveSine);
    // The positive sine is 0.5 + 0.5 * sin, so it rests at 0.5 and touches 0 at three quarters.
    EXPECT_FLOAT_EQ(positive[0], 0.5f);
    EXPECT_FLOAT_EQ(positive[1024], 1.0f);
    EXPECT_NEAR(positive[3072], 0.0f, 1e-7);
}

TEST(SXTable, PhaseRotatesPeriodicFillsAndAFullCycleChangesNothing)
{
    for (SXTableType type : SXTableTypes::allCases) {
        // Noise is drawn afresh for each table, so two of them cannot be compared point by point.
        if (type == SXTableType::noise) {
            continue;
        }
        SCOPED_TRACE(static_cast<int>(type));
        const SXTable atZero(type, 0.0f, 16);
        const SXTable atOne(type, 1.0f, 16);
        if (type == SXTableType::sine || type == SXTableType::positiveSine) {
            // The sine fills use i + offset unreduced: a whole cycle later, to rounding.
            for (int64_t i = 0; i < 16; ++i) {
                EXPECT_NEAR(atOne[i], atZero[i], 1e-6);
            }
        } else {
            EXPECT_EQ(pointsOf(atOne), pointsOf(atZero));
        }
        const SXTable quarter(type, 0.25f, 16);
        EXPECT_EQ(quarter.phaseOffset(), 4);
        // Stops at 12 because the offset of 4 would otherwise index past the 16 points.
        for (int64_t i = 0; i < 12; ++i) {
            EXPECT_NEAR(quarter[i], atZero[i + 4], 1e-6) << "point " << i;
        }
    }
}

TEST(SXTable, PhasePropertyClampsButInitializersKeepThePhase)
{
    SXTable table(SXTableType::sawtooth, 0.0f, 8);
    const auto before = pointsOf(table);
    // The setter limits the phase to 0...1 and turns NaN into 0.
    const struct {
        float set;
        float read;
    } cases[] = {{1.5f, 1.0f}, {-0.2f, 0.0f}, {0.3f, 0.3f}, {std::nanf(""), 0.0f}};
    for (const auto &c : cases) {
        table.setPhase(c.set);
        EXPECT_EQ(table.phase(), c.read) << c.set;
    }
    // Setting the phase does not refill the table; only the stored value has changed.
    EXPECT_EQ(pointsOf(table), before);

    const SXTable wide(SXTableType::square, 1.5f, 8);
    EXPECT_EQ(wide.phase(), 1.5f);
    // The initializer keeps 1.5 as it is, so the offset is 1.5 * 8 = 12, which is larger than the
    // table.
    EXPECT_EQ(wide.phaseOffset(), 12);
    EXPECT_EQ(SXTable(SXTableType::square, 0.7f, 0).phaseOffset(), 0);
}

TEST(SXTable, RefusesACountOrPhaseItCannotFill)
{
    EXPECT_THROW(SXTable(SXTableType::sine, 0.0f, -1), std::invalid_argument);
    EXPECT_THROW(SXTable(SXTableType::sine, std::numeric_limits<float>::infinity(), 8),
                 std::invalid_argument);
    // A phase that is not finite is refused even for given points, where nothing is filled.
    EXPECT_THROW(SXTable({1.0f}, std::nanf("")), std::invalid_argument);
    SXTable table(SXTableType::zero, 0.0f, 4);
    // The first run length may not exceed the second, and it may not be 0.
    EXPECT_THROW(table.fillNoise(10, 5), std::invalid_argument);
    EXPECT_THROW(table.fillNoise(0, 5), std::invalid_argument);
}

TEST(SXTable, NoiseHoldsEachValueForFiftyToTwoHundredFiftySixPoints)
{
    const SXTable noise(SXTableType::noise, 0.0f, 20000);
    // Lengths of stretches of equal points, starting with a run of one for point 0; each later
    // point extends the last run or opens a new one.
    std::vector<int64_t> runs{1};
    for (int64_t i = 1; i < noise.count(); ++i) {
        ASSERT_GE(noise[i], -1.0f);
        ASSERT_LE(noise[i], 1.0f);
        if (noise[i] == noise[i - 1]) {
            ++runs.back();
        } else {
            runs.push_back(1);
        }
    }
    // Two neighbouring runs could draw the same value; at 2^24 + 1 levels that is negligible.
    ASSERT_GT(runs.size(), 20000u / 256);
    runs.pop_back(); // the last run is cut off at the end
    for (int64_t run : runs) {
        EXPECT_GE(run, 50);
        EXPECT_LE(run, 256);
    }
    // Two tables built alike must differ, so the noise cannot come from a fixed seed restarted for
    // each table.
    EXPECT_NE(pointsOf(noise), pointsOf(SXTable(SXTableType::noise, 0.0f, 20000)));
}

TEST(SXTable, CustomPointsAreKeptAsGiven)
{
    // A phase of 0.75 does not rotate given points, and -3 is not limited to the range of the
    // waveforms.
    const SXTable table({0.5f, -3.0f}, 0.75f);
    EXPECT_EQ(table.type(), SXTableType::custom);
    EXPECT_EQ(table.phase(), 0.75f);
    EXPECT_EQ(pointsOf(table), (std::vector<float>{0.5f, -3.0f}));
}

TEST(SXTable, CollectionAccessStaysInsideTheTable)
{
    SXTable table({0, 1, 2, 3, 4, 5}, 0.0f);
    EXPECT_EQ(table.startIndex(), 0);
    EXPECT_EQ(table.endIndex(), 6);
    table[2] = 20;
    // Ranges leave out their end: 1 to 3 means points 1 and 2.
    EXPECT_EQ(table.slice(1, 3), (std::vector<float>{1, 20}));
    const std::vector<float> two{7, 8};
    // Three points go out and two come in, so the count drops from 6 to 5 and the table is not
    // padded.
    table.replaceSubrange(1, 4, two);
    EXPECT_EQ(pointsOf(table), (std::vector<float>{0, 7, 8, 4, 5}));
    EXPECT_EQ(table.count(), 5);
    std::swap(table[0], table[4]);
    EXPECT_EQ(pointsOf(table), (std::vector<float>{5, 7, 8, 4, 0}));

    // The limits follow the current count of 5: index 5 and ranges ending at 6 were valid before
    // the replacement.
    EXPECT_THROW(table[5], std::out_of_range);
    EXPECT_THROW(table[-1] = 1, std::out_of_range);
    EXPECT_THROW(table.slice(3, 2), std::out_of_range);
    EXPECT_THROW(table.slice(0, 6), std::out_of_range);
    EXPECT_THROW(table.replaceSubrange(4, 6, two), std::out_of_range);
    // The refused replacement must not have removed or inserted anything.
    EXPECT_EQ(table.count(), 5);
}

// Gives each test its own log capture with logging on, and resets the settings afterwards so that
// the switch does not carry over into other tests.
class SXTableLog : public ::testing::Test {
  protected:
    void SetUp() override { SXSettings::setEnableLogging(true); }
    void TearDown() override { SXSettings::resetToDefaults(); }
    std::vector<std::string> messages() const { return capture.messages(); }
    LogCapture capture;
};

TEST_F(SXTableLog, NormalizeScalesToAPeakOfOneAndSaysSo)
{
    // Points are divided by the largest magnitude and keep their sign: with a peak of 2, -2
    // becomes -1 and 0.5 becomes 0.25. A peak of 1e-7 is too small to scale by, so those points
    // stay as they are. The empty table reports the -1 that its measurement starts from.
    const struct {
        const char *name;
        std::vector<float> points;
        std::vector<float> normalized;
        std::string tail;
    } cases[] = {
        {"scaled", {0.5f, -2.0f, 1.0f}, {0.25f, -1.0f, 0.5f}, "absMax = 2.0: NOW NORMALIZED"},
        {"a tenth", {0.1f, -0.05f}, {1.0f, -0.5f}, "absMax = 0.1: NOW NORMALIZED"},
        {"too quiet", {1e-7f, 0.0f}, {1e-7f, 0.0f}, "absMax = 1e-07: NOT NORMALIZED"},
        {"empty", {}, {}, "absMax = -1.0: NOT NORMALIZED"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        capture.clear();
        SXTable table(c.points, 0.0f);
        table.normalize();
        EXPECT_EQ(pointsOf(table), c.normalized);
        ASSERT_EQ(messages().size(), 1u);
        const std::string message = messages()[0];
        // The text after the first " (" is cut off, so that the expected tail can be matched at
        // the end of what remains.
        const std::string content = message.substr(0, message.find(" ("));
        EXPECT_TRUE(endsWith(content, ":" + c.tail)) << message;
        EXPECT_EQ(capture.records()[0].category, "general");
        EXPECT_EQ(capture.records()[0].type, OSLogType::info);
    }
}

TEST_F(SXTableLog, NormalizeIsSilentWhileLoggingIsOff)
{
    SXSettings::setEnableLogging(false);
    SXTable table({4.0f}, 0.0f);
    table.normalize();
    // The switch silences only the message; the scaling takes place all the same.
    EXPECT_EQ(table[0], 1.0f);
    EXPECT_TRUE(messages().empty());
}

TEST(SXTable, ReverseInvertAndMeasure)
{
    // An odd count has a middle point that must stay in place; an even count has none.
    SXTable odd({1, 2, 3}, 0.0f);
    odd.reverse();
    EXPECT_EQ(pointsOf(odd), (std::vector<float>{3, 2, 1}));
    SXTable even({1, 2, 3, 4}, 0.0f);
    even.reverse();
    EXPECT_EQ(pointsOf(even), (std::vector<float>{4, 3, 2, 1}));

    SXTable signs({1, -2, 0}, 0.0f);
    signs.invert();
    EXPECT_EQ(pointsOf(signs), (std::vector<float>{-1, 2, 0}));
    // Zero becomes negative zero. EXPECT_EQ treats the two as equal, so the sign bit has to be
    // looked at separately.
    EXPECT_TRUE(std::signbit(signs[2]));

    const auto m = SXTable({0.5f, -3.0f, 2.0f}, 0.0f).minMax();
    EXPECT_EQ(m.min, -3.0f);
    EXPECT_EQ(m.max, 2.0f);
    EXPECT_EQ(m.absMax, 3.0f);
    // With no points the starting values come back untouched: min lies above max, and absMax is
    // negative, which no real magnitude can be.
    const auto none = SXTable(SXTableType::zero, 0.0f, 0).minMax();
    EXPECT_EQ(none.min, 999999.0f);
    EXPECT_EQ(none.max, -999999.0f);
    EXPECT_EQ(none.absMax, -1.0f);
}

TEST(SXTable, MsdIsTheRootOfTheSquaredDifferencesOverTheCount)
{
    const SXTable a({1, 2, 3, 4}, 0.0f);
    const SXTable b({1, 2, 0, 0, 99}, 0.0f); // the extra point is ignored
    // The differences are 0, 0, 3 and 4; the root of 25 is 5, divided by 4 points gives 1.25. The
    // division comes after the root, so this is not the root mean square, which would be 2.5.
    EXPECT_FLOAT_EQ(a.msd(b), 5.0f / 4.0f);
    EXPECT_EQ(a.msd(a), 0.0f);
    const SXTable empty(std::vector<float>{}, 0.0f);
    // No points means 0 / 0, hence NaN rather than an exception.
    EXPECT_TRUE(std::isnan(empty.msd(a)));
    // The argument may have more points than the receiver, but not fewer.
    EXPECT_THROW(a.msd(SXTable({1, 2}, 0.0f)), std::invalid_argument);
}

TEST(SXTable, KeyedFormHasContentPhaseAndType)
{
    const SXTable zero(SXTableType::zero, 0.0f, 3);
    const nlohmann::json expected = {{"content", {0, 0, 0}}, {"phase", 0}, {"type", 10}};
    // The JSON library compares numbers by value, so the integers here equal the stored floats;
    // the text check below settles how they are written.
    EXPECT_EQ(zero.encode(), expected);
    EXPECT_EQ(nlohmann::json(zero).dump(), R"({"content":[0.0,0.0,0.0],"phase":0.0,"type":10})");
    // Floats are written in their shortest form: 0.1f simply widened to double would print as
    // 0.10000000149011612.
    EXPECT_EQ(SXTable({0.1f}, 0.3f).encode().dump(), R"({"content":[0.1],"phase":0.3,"type":11})");

    // Stored as read: no fill, no clamp.
    SXTable original(SXTableType::triangle, 1.5f, 7);
    // A point off the triangle, together with a phase above 1, would reveal a decoder that refills
    // the table or limits the phase.
    original[3] = 0.123456789f;
    const auto decoded = SXTable::decode(nlohmann::json::parse(nlohmann::json(original).dump()));
    EXPECT_EQ(pointsOf(decoded), pointsOf(original));
    EXPECT_EQ(decoded.phase(), 1.5f);
    EXPECT_EQ(decoded.type(), SXTableType::triangle);
}

TEST(SXTable, DecodingRefusesABrokenForm)
{
    // Type 13 is one past the last raw value. 1e300 is a valid double but too large for a float
    // point. The other cases lack a key, hold the wrong kind of value, or are an array instead of
    // an object.
    const char *cases[] = {
        R"({"content":[0,0,0],"phase":0,"type":13})",
        R"({"content":[0],"phase":0,"type":-1})",
        R"({"content":[0],"phase":0,"type":1.5})",
        R"({"content":[0],"phase":0})",
        R"({"content":[0],"type":1})",
        R"({"phase":0,"type":1})",
        R"({"content":0,"phase":0,"type":1})",
        R"({"content":["a"],"phase":0,"type":1})",
        R"({"content":[1e300],"phase":0,"type":1})",
        R"({"content":[0],"phase":"0","type":1})",
        R"([0,0,10])",
    };
    for (const char *text : cases) {
        EXPECT_THROW(SXTable::decode(nlohmann::json::parse(text)), SXTableDecodingError) << text;
    }
    try {
        // The loop above already requires this case to throw, so only the message is left to check
        // here.
        SXTable::decode(nlohmann::json::parse(cases[0]));
    } catch (const SXTableDecodingError &error) {
        EXPECT_EQ(std::string(error.what()), "Cannot initialize SXTableType from invalid Int value 13");
    }
}

TEST(SXTableType, RawValuesRunFromZeroToTwelve)
{
    ASSERT_EQ(SXTableTypes::allCases.size(), 13u);
    for (std::size_t i = 0; i < SXTableTypes::allCases.size(); ++i) {
        // Raw values are what the JSON form stores as "type", so reordering the cases would make
        // saved tables decode as other waveforms.
        EXPECT_EQ(static_cast<int64_t>(SXTableTypes::allCases[i]), static_cast<int64_t>(i));
        EXPECT_EQ(SXTableTypes::fromRawValue(static_cast<int64_t>(i)), SXTableTypes::allCases[i]);
    }
    EXPECT_FALSE(SXTableTypes::fromRawValue(13));
    EXPECT_FALSE(SXTableTypes::fromRawValue(-1));
}
