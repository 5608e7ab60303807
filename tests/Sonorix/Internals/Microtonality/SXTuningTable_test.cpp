/*
 * Checks the 128-note frequency table, the pitch bends derived from it, and the reader for Scala
 * scale texts. A scale becomes a master set of ratios within one octave, which is repeated up and
 * down from middle C to fill the table; the number of ratios is what the building methods return.
 * Refused input returns 0 or no value, is logged in several cases, and leaves the previous table
 * in place, which the tests check by comparing tableData() before and after. Scala texts go
 * through the static frequencies(), while scalaFile() reads a file and also loads the table.
 */
#include "Sonorix/Internals/Microtonality/SXTuningTable.hpp"

#include "Platform/Foundation/Log.hpp"
#include "Sonorix/Internals/SXSettings.hpp"
#include "support/TestSupport.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

namespace {

// Compared with EXPECT_EQ below, so it must be the exact double the table starts with. A more
// precise value, such as 261.6255653005986, would fail.
constexpr double kMiddleC = 261.6255653006;

// Logging has to be on for logged() to find anything, so SetUp enables it and TearDown disables it
// again. Both members are constructed before SetUp runs.
class TuningTable : public ::testing::Test {
  protected:
    void SetUp() override { SXSettings::setEnableLogging(true); }
    void TearDown() override { SXSettings::setEnableLogging(false); }
    // Searches the messages gathered since the test began or since the last capture.clear(). An
    // earlier match therefore still counts after later calls.
    bool logged(const std::string &text) const
    {
        for (const auto &m : capture.messages()) {
            if (m.find(text) != std::string::npos) {
                return true;
            }
        }
        return false;
    }
    LogCapture capture;
    SXTuningTable table;
};

TEST_F(TuningTable, StartsAsTwelveToneWithCentredBends)
{
    EXPECT_EQ(table.npo(), 12);
    EXPECT_EQ(table.frequency(60), kMiddleC);
    EXPECT_NEAR(table.frequency(69), 440.0, 1e-9);
    for (int n = 0; n < 128; ++n) {
        const auto bend = table.etNNPitchBend(std::uint8_t(n));
        // The bend is optional, so its presence is asserted before it is dereferenced.
        ASSERT_TRUE(bend) << n;
        EXPECT_EQ(bend->nn, n);
        EXPECT_EQ(bend->pitchBend, 8191) << n; // 8191.5 truncated
        EXPECT_NEAR(table.delta12ET(std::uint8_t(n))->cents, 0.0, 1e-6);
    }
}

TEST_F(TuningTable, BendsFollowTheDeviationInCents)
{
    // +25, -25 and -50 cents on degree 1, 2 and 3.
    table.tuning12ETDeviation({0, 25, -25, -50, 0, 0, 0, 0, 0, 0, 0, 0});
    // The bend is 8191.5 * (1 + cents / 50), truncated: +25 cents gives 12287.25 and so 12287, -25
    // gives 4095.75 and so 4095, and -50 gives 0.
    EXPECT_EQ(table.etNNPitchBend(61)->pitchBend, 12287);
    EXPECT_EQ(table.etNNPitchBend(62)->pitchBend, 4095);
    EXPECT_EQ(table.etNNPitchBend(63)->pitchBend, 0);
    // At -50 cents the pitch lies halfway between notes 62 and 63, and is kept as 63 bent fully
    // down.
    EXPECT_EQ(table.etNNPitchBend(63)->nn, 63);
    // One semitone of 100 cents plus the deviation of 25.
    EXPECT_NEAR(table.frequency(61), kMiddleC * std::exp2(125.0 / 1200), 1e-9);
    // Narrowing the range drops the entries that no longer fit; the frequencies stay.
    const auto before = table.tableData();
    // With a range of -10 to 10 cents, note 61 at +25 has no entry any more, while note 60 at 0
    // keeps its own.
    table.setEtNNPitchBendRangeDown(-10);
    table.setEtNNPitchBendRangeUp(10);
    EXPECT_FALSE(table.etNNPitchBend(61));
    EXPECT_TRUE(table.etNNPitchBend(60));
    EXPECT_EQ(table.tableData(), before);

    // A list of the wrong length is logged and otherwise ignored.
    table.tuning12ETDeviation({1, 2});
    EXPECT_TRUE(logged("user error: centsArray must have 12 elements"));
    EXPECT_EQ(table.tableData(), before);
}

TEST_F(TuningTable, ThirtyOneToneNotesFindTheirNearestTwelveToneNote)
{
    EXPECT_EQ(table.thirtyOneEqualTemperament(), 31);
    // One step is 1200 / 31, about 38.71 cents. Note 61 is thus nearest to the twelve-tone note
    // 60, and its bend is 8191.5 * (1 + 38.71 / 50), truncated to 14533.
    const auto up = table.etNNPitchBend(61);
    ASSERT_TRUE(up);
    EXPECT_EQ(up->nn, 60);
    EXPECT_EQ(up->pitchBend, 14533);
    EXPECT_NEAR(table.delta12ET(61)->cents, 1200.0 / 31, 1e-6);
    // Two steps are about 77.42 cents, which is closer to note 61 than to 60. The remaining -22.58
    // cents give the bend 4492.
    const auto down = table.etNNPitchBend(62);
    EXPECT_EQ(down->nn, 61);
    EXPECT_EQ(down->pitchBend, 4492);
    EXPECT_NEAR(table.delta12ET(62)->cents, 2400.0 / 31 - 100, 1e-6);
}

TEST_F(TuningTable, FoldsSortsAndRefusesFrequencyLists)
{
    // Both values fold into the octave from 1 to 2: 3 is halved and 0.75 is doubled. The two
    // results are equal, yet both stay, so the scale has two notes.
    EXPECT_EQ(table.tuningTable({3, 0.75}), 2);
    EXPECT_EQ(table.masterSet(), (std::vector<double>{1.5, 1.5}));
    EXPECT_DOUBLE_EQ(table.frequency(60), 1.5 * kMiddleC);
    // With two notes per octave, note 62 is one whole octave above note 60.
    EXPECT_DOUBLE_EQ(table.frequency(62), 3.0 * kMiddleC);

    // The sign is dropped and 2 folds to 1. A scale of one note makes each step of the keyboard an
    // octave, hence the doubled frequency at note 61.
    EXPECT_EQ(table.tuningTable({-2}), 1);
    EXPECT_EQ(table.masterSet(), std::vector<double>{1.0});
    EXPECT_DOUBLE_EQ(table.frequency(61), 2 * kMiddleC);

    const auto before = table.tableData();
    EXPECT_EQ(table.tuningTable({}), 0);
    EXPECT_TRUE(logged("No input frequencies"));
    // One bad entry, whether zero or infinite, refuses the whole list; the valid ratios beside it
    // are not used.
    EXPECT_EQ(table.tuningTable({1.5, 0, 1.25}), 0);
    EXPECT_EQ(table.tuningTable({1.5, INFINITY}), 0);
    EXPECT_TRUE(logged("Invalid input frequencies"));
    EXPECT_EQ(table.masterSet(), std::vector<double>{1.0});
    EXPECT_EQ(table.tableData(), before);
}

TEST_F(TuningTable, ClampsAtNyquistAndIgnoresNotesOutsideTheTable)
{
    std::vector<double> steep(12, 0.0);
    steep[11] = 1200.0 * 12; // degree 11 twelve octaves up
    table.tuning12ETDeviation(steep);
    // Note 119 is 59 steps above 60, which is degree 11 in the fifth octave up, so the extra
    // twelve octaves push it past the limit. Note 118 is degree 10, has no deviation and stays
    // below.
    EXPECT_EQ(table.frequency(119), SXTuningTableBase::NYQUIST());
    EXPECT_LT(table.frequency(118), SXTuningTableBase::NYQUIST());
    EXPECT_EQ(SXTuningTableBase::NYQUIST(), SXSettings::audioFormat().sampleRate() / 2);

    const auto before = table.tableData();
    // Note 200 lies outside the table: the write changes nothing and the read gives 0.
    table.setFrequency(1000.0, 200);
    EXPECT_EQ(table.tableData(), before);
    EXPECT_EQ(table.frequency(200), 0.0);
    // This overwrites a single entry without touching the master set. Any recomputation from the
    // set would replace the value, which is what the check further down relies on.
    table.setFrequency(1000.0, 10);
    EXPECT_EQ(table.frequency(10), 1000.0);

    // An empty master set stored directly: a later update keeps the table.
    table.setMasterSet({});
    table.setMiddleCNoteNumber(50);
    EXPECT_EQ(table.frequency(10), 1000.0);
    // The note count follows the stored set, even though the table still holds the older
    // frequencies.
    EXPECT_EQ(table.npo(), 0);
}

TEST_F(TuningTable, MiddleCFieldsRecomputeTheTable)
{
    table.setMiddleCFrequency(300);
    EXPECT_EQ(table.frequency(60), 300);
    // The frequency of 300 moves to note 48, so note 60 is now twelve steps, one octave, above it.
    table.setMiddleCNoteNumber(48);
    EXPECT_EQ(table.frequency(48), 300);
    EXPECT_DOUBLE_EQ(table.frequency(60), 600);
    const auto before = table.tableData();
    // The octave number has no influence on the frequencies.
    table.setMiddleCOctave(3);
    EXPECT_EQ(table.tableData(), before);
}

TEST_F(TuningTable, CombinationProductSetsAndMomentsOfSymmetry)
{
    // The six products of two different factors are 3, 5, 7, 15, 21 and 35. Folded into one octave
    // and sorted they give the list below, for instance 35 / 32 and 21 / 16.
    EXPECT_EQ(table.hexany(1, 3, 5, 7), 6);
    const std::vector<double> hexany{35.0 / 32, 5.0 / 4, 21.0 / 16, 3.0 / 2, 7.0 / 4, 15.0 / 8};
    ASSERT_EQ(table.masterSet().size(), 6u);
    for (std::size_t i = 0; i < 6; ++i) {
        EXPECT_DOUBLE_EQ(table.masterSet()[i], hexany[i]);
    }
    // The set holds no 1/1, so note 60 sounds its lowest ratio and not middle C itself.
    EXPECT_DOUBLE_EQ(table.frequency(60), 35.0 / 32 * kMiddleC);
    EXPECT_EQ(table.majorTetrany(1, 1.25, 1.5, 1.75), 4);
    EXPECT_EQ(table.npo(), 4);

    // Scale sizes for levels 1 to 7 with a generator of 0.585 octaves.
    const int sizes[] = {1, 2, 3, 5, 7, 12, 17};
    for (int level = 1; level <= 7; ++level) {
        EXPECT_EQ(table.momentOfSymmetry(0.585, level, 0), sizes[level - 1]) << level;
    }
    // Level 9 gives the same size as level 7.
    EXPECT_EQ(table.momentOfSymmetry(0.585, 9, 0), 17);

    const auto roundedCents = [&] {
        std::vector<int> cents;
        for (const double c : table.masterSetInCents()) {
            cents.push_back(int(std::lround(c)));
        }
        return cents;
    };
    EXPECT_EQ(table.momentOfSymmetry(0.585, 5, 0), 7);
    // The generator is 0.585 * 1200 = 702 cents. Stacking it from 0 and folding gives 0, 702, 204,
    // 906, 408, 1110 and 612, which are then sorted.
    EXPECT_EQ(roundedCents(), (std::vector<int>{0, 204, 408, 612, 702, 906, 1110}));
    // The last argument moves the start one generator down: the chain begins at -702, which folds
    // to 498, and ends before 612.
    EXPECT_EQ(table.momentOfSymmetry(0.585, 5, 1), 7);
    EXPECT_EQ(roundedCents(), (std::vector<int>{0, 204, 408, 498, 702, 906, 1110}));
    // A generator of a whole octave folds to 1.0 at each step, and the seven equal notes are kept.
    EXPECT_EQ(table.momentOfSymmetry(1.0, 7, 0), 7);
    EXPECT_EQ(table.masterSet(), std::vector<double>(7, 1.0));

    // Nothing to build: 0 and the table unchanged.
    const auto before = table.tableData();
    EXPECT_EQ(table.momentOfSymmetry(0.585, 0, 0), 0);
    EXPECT_EQ(table.momentOfSymmetry(0.585, -3, 0), 0);
    EXPECT_EQ(table.equalTemperament(-4), 0);
    EXPECT_EQ(table.equalTemperament(0), 0);
    EXPECT_EQ(table.tableData(), before);
    EXPECT_EQ(table.equalTemperament(1), 1);
    EXPECT_EQ(table.masterSet(), std::vector<double>{1.0});
}

TEST_F(TuningTable, NamedPresets)
{
    EXPECT_EQ(table.presetPersian17NorthIndian01Kalyan(), 7);
    // Note 63 is the fourth degree, so this also pins the position of the ratio in the sorted
    // scale.
    EXPECT_DOUBLE_EQ(table.frequency(63), 45.0 / 32 * kMiddleC);
    EXPECT_EQ(table.presetHighlandBagPipes(), 7);
    EXPECT_DOUBLE_EQ(table.frequency(63), 171.0 / 128 * kMiddleC);
    EXPECT_EQ(table.presetPersian17NorthIndian00_17(), 17);
    EXPECT_EQ(table.khiasmos22Indian(), 22);
    EXPECT_EQ(table.presetRecurrenceRelation01(), 7);
    // Index 6 is the last of the seven notes.
    EXPECT_DOUBLE_EQ(table.masterSet()[6], 55.0 / 32);
}

// Scala scale texts --------------------------------------------------------------------------

std::string twelveToneCents(const std::string &lineBreak)
{
    // Lines that begin with an exclamation mark are comments. The first other line is the
    // description, the next is the note count, and the pitches follow.
    std::string text = "! 12.scl" + lineBreak + "!" + lineBreak + "12-tone equal" + lineBreak + " 12" + lineBreak +
                       "!" + lineBreak;
    for (int c = 100; c <= 1200; c += 100) {
        text += " " + std::to_string(c) + ".0" + lineBreak;
    }
    return text;
}

TEST_F(TuningTable, ReadsScalaScalesInCentsAndRatios)
{
    // Line feed, carriage return with line feed, carriage return alone, line separator and next
    // line all have to give the same scale.
    for (const std::string lineBreak : {"\n", "\r\n", "\r", "\u2028", "\u0085"}) {
        const auto ratios = SXTuningTable::frequencies(twelveToneCents(lineBreak));
        ASSERT_TRUE(ratios);
        ASSERT_EQ(ratios->size(), 12u);
        for (int k = 0; k < 12; ++k) {
            // The text has no line for the unison, but the result starts with 1.0. The closing
            // 1200.0 adds nothing, so twelve pitch lines still give twelve ratios.
            EXPECT_NEAR((*ratios)[std::size_t(k)], std::exp2(k / 12.0), 1e-12);
        }
    }
    sxtest::ScratchFolder folder;
    const auto path = (folder.path() / "ratios.scl").string();
    // The stream is a temporary and closes at the end of this statement, so the file is complete
    // before it is read. Its 1/1 and 2/1 lines together add no extra note: thirteen lines load as
    // twelve notes.
    std::ofstream(path) << "ratios\n12\n1/1\n16/15\n9/8\n6/5\n5/4\n4/3\n45/32\n3/2\n8/5\n5/3\n9/5\n15/8\n2/1\n";
    EXPECT_EQ(table.scalaFile(path), 12);
    // Note 67 is degree 7, counted from the unison, which is 3/2.
    EXPECT_DOUBLE_EQ(table.frequency(67), 1.5 * kMiddleC);
    EXPECT_FALSE(table.scalaFile((folder.path() / "missing.scl").string()));
    EXPECT_TRUE(logged("can't read filePath: "));
    // These bytes are not valid UTF-8. The load fails and the table keeps the twelve notes of the
    // file before.
    std::ofstream(folder.path() / "bad.scl") << "bad\n3\n\xff\xfe\n";
    EXPECT_FALSE(table.scalaFile((folder.path() / "bad.scl").string()));
    EXPECT_EQ(table.npo(), 12);

    // Empty text is a scale with the unison alone, whereas absent text gives no result.
    EXPECT_EQ(SXTuningTable::frequencies(std::string()), std::vector<double>{1.0});
    EXPECT_FALSE(SXTuningTable::frequencies(std::nullopt));
}

TEST_F(TuningTable, ScalaErrorsAndWarnings)
{
    struct Case {
        const char *text;
        const char *message;
        bool parses;
    };
    // A count of 0 or 128 and a bad ratio end the parse. An unreadable line or a negative count is
    // only reported, and the ratios read so far are returned.
    const Case cases[] = {
        {"d\n0\n", "ERROR: number of notes in scala file: 0", false},
        {"d\n128\n", "ERROR: number of notes in scala file: 128", false},
        {"d\n3\n3/0\n", "ERROR: invalid ratio: 3/0", false},
        {"d\n3\n-5\n", "ERROR: invalid ratio: -5", false},
        {"d\n3\nabc\n", "ERROR: error parsing: abc", true},
        {"d\n-3\n3/2\n", "actual frequency cont: 1 > frequency count: -3", true},
    };
    for (const auto &c : cases) {
        // Without this, messages from the cases before would satisfy logged().
        capture.clear();
        EXPECT_EQ(SXTuningTable::frequencies(std::string(c.text)).has_value(), c.parses) << c.text;
        EXPECT_TRUE(logged(c.message)) << c.text << (capture.messages().empty() ? "" : capture.messages()[0]);
        // The fatal message has to appear exactly when no value is returned.
        EXPECT_EQ(logged("FATAL ERROR: cannot parse Scala file"), !c.parses) << c.text;
    }
}

TEST_F(TuningTable, ScalaPitchLines)
{
    // Puts a description and a count of 5 in front of the pitches. The result is dereferenced
    // unchecked, so this is only for texts that parse. The count need not match the number of
    // pitches.
    const auto read = [](const std::string &pitches) { return *SXTuningTable::frequencies("d\n5\n" + pitches); };
    // A negative value in cents goes down; unison and octaves add nothing.
    EXPECT_EQ(read("-100.0\n"), (std::vector<double>{1.0, std::exp2(-100.0 / 1200)}));
    EXPECT_EQ(read("0.0\n1200.0\n-1200.0\n2\n1\n2/1\n1/1\n"), std::vector<double>{1.0});
    // A decimal point marks a value in cents even when digits are missing on one side of it.
    EXPECT_EQ(read("5.\n.5\n"), (std::vector<double>{1.0, std::exp2(5.0 / 1200), std::exp2(0.5 / 1200)}));
    // A whole number is a ratio over 1. The 7 comes back as it is; folding into the octave happens
    // only when the table is built.
    EXPECT_EQ(read("3/2 ! fifth\n7\n"), (std::vector<double>{1.0, 1.5, 7.0}));
    // A count line with a comment is a pitch; the next whole integer is the count.
    EXPECT_EQ(*SXTuningTable::frequencies("d\n12 ! notes\n3\n"), (std::vector<double>{1.0, 12.0}));
    // An empty description line is still the description.
    EXPECT_EQ(*SXTuningTable::frequencies("\r\n3\n3/2\n"), (std::vector<double>{1.0, 1.5}));
    EXPECT_EQ(*SXTuningTable::frequencies("! c\n\n3\n3/2\n"), (std::vector<double>{1.0, 1.5}));
    // Too long to be a number: skipped, not a crash.
    EXPECT_EQ(read(std::string(5000, '9') + "\n"), std::vector<double>{1.0});
}

TEST_F(TuningTable, TrimsWhiteSpace)
{
    EXPECT_EQ(SXTuningTable::stringTrimmedForLeadingAndTrailingWhiteSpacesFromString(" \t a b \r"), "a b");
    EXPECT_FALSE(SXTuningTable::stringTrimmedForLeadingAndTrailingWhiteSpacesFromString(std::nullopt));
    // Long runs on both sides, so that trimming is also exercised well beyond short input.
    const std::string padded = std::string(3000, ' ') + "x" + std::string(3000, '\t');
    EXPECT_EQ(SXTuningTable::stringTrimmedForLeadingAndTrailingWhiteSpacesFromString(padded), "x");
}

} // namespace
