// The settings record's JSON form: every key in order, values taken only by their type.

#include "TessalyPiano/DataModel/AppSetting.hpp"

#include "Platform/Foundation/Log.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace {
using json = nlohmann::ordered_json;

// Compares the dumped text and not the parsed JSON, so a changed key order or a float written
// without its ".0" shows up too. A new field has to be added here in its place.
TEST(AppSetting, DefaultsAreWrittenWithEveryKeyInOrder)
{
    const std::string text = AppSetting().toJSON().dump();
    EXPECT_EQ(text, R"({"settingID":"main","firstRun":true,"isPreRelease":false,"signedMailingList":false,)"
                    R"("backgroundAudioOn":false,"midiChannel":0,"omniMode":true,"pushNotifications":false,)"
                    R"("userEmail":"","bufferLengthRawValue":7,"pitchBendUpperSemitones":2.0,)"
                    R"("pitchBendLowerSemitones":2.0,"isEasterEggUnlocked":false,"velocitySetting":0,"launches":0,)"
                    R"("hasShownIntroScreen":false,"presetsVersion":1.0,"labelMode":1,"octaveRange":2,)"
                    R"("darkMode":false,"velocity":85,"currentBankIndex":0,"currentPresetIndex":0,)"
                    R"("firstRunAsAUv3":false,"midiCCs":[]})");
}

// Goes through text, as a saved file would, with values that differ from the defaults so that a
// field lost on the way is noticed. 7.5 is exact in binary, so no rounding can disturb the
// comparison.
TEST(AppSetting, AWrittenRecordReadsBackEqual)
{
    AppSetting s;
    s.midiChannel = 9;
    s.omniMode = false;
    s.pitchBendLowerSemitones = 7.5f;
    s.userEmail = "a@b";
    s.midiCCs = {{"tessalyPianotoneFilter", {74, 3}}};
    const AppSetting back(json::parse(s.toJSON().dump()));
    EXPECT_EQ(back.toJSON(), s.toJSON());
}

// One JSON text and the checks to run on the record read from it.
struct ReadCase {
    const char *text;
    std::function<void(const AppSetting &)> check;
};

TEST(AppSetting, ValuesOfTheWrongTypeKeepTheDefaults)
{
    const ReadCase cases[] = {
        {R"({"omniMode":"true","firstRun":0})", [](const AppSetting &s) { EXPECT_TRUE(s.omniMode); EXPECT_TRUE(s.firstRun); }},
        {R"({"labelMode":true,"launches":2.5})", [](const AppSetting &s) { EXPECT_EQ(s.labelMode, 1); EXPECT_EQ(s.launches, 0); }},
        {R"({"launches":3.0,"velocitySetting":2})", [](const AppSetting &s) { EXPECT_EQ(s.launches, 3); EXPECT_EQ(s.velocitySetting, 2); }},
        {R"({"pitchBendUpperSemitones":5,"presetsVersion":"2"})",
         [](const AppSetting &s) { EXPECT_EQ(s.pitchBendUpperSemitones, 5.0f); EXPECT_EQ(s.presetsVersion, 1.0); }},
        {R"({"settingID":4,"userEmail":"x"})", [](const AppSetting &s) { EXPECT_EQ(s.settingID, "main"); EXPECT_EQ(s.userEmail, "x"); }},
        {R"({"midiChannel":16,"octaveRange":0,"velocity":0})",
         [](const AppSetting &s) { EXPECT_EQ(s.midiChannel, 0); EXPECT_EQ(s.octaveRange, 2); EXPECT_EQ(s.velocity, 1); }},
        {R"({"midiChannel":15,"velocity":200,"unknown":[1]})",
         [](const AppSetting &s) { EXPECT_EQ(s.midiChannel, 15); EXPECT_EQ(s.velocity, 127); }},
        {R"({"midiCCs":[{"identifier":"a"},{"identifier":"b","ccs":[300]},{},{"identifier":"c","ccs":[1,2]},7,{"identifier":"d","ccs":[]}]})",
         [](const AppSetting &s) {
             // Only c and d survive: a has no ccs, 300 does not fit a controller number, {} has
             // neither key and 7 is no object. An empty ccs list is valid. The size is asserted
             // first because the next lines index the list.
             ASSERT_EQ(s.midiCCs.size(), 2u);
             EXPECT_EQ(s.midiCCs[0], (MIDICCDefinition{"c", {1, 2}}));
             EXPECT_EQ(s.midiCCs[1], (MIDICCDefinition{"d", {}}));
         }},
        {R"({"midiCCs":{"identifier":"c","ccs":[1]}})", [](const AppSetting &s) { EXPECT_TRUE(s.midiCCs.empty()); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        c.check(AppSetting(json::parse(c.text)));
    }
}

// A file another version or a hand wrote: each ranged value is taken only inside its range;
// outside it the field keeps its default (the velocity is held to its range) and a line says so.
TEST(AppSetting, ValuesOutsideTheirRangesKeepTheDefaultsAndAreLogged)
{
    // Adds to the text and its checks whether reading it must write a log line.
    struct RangeCase {
        const char *text;
        std::function<void(const AppSetting &)> check;
        bool logged;
    };
    // The cases sit on both sides of the limits: pitch bend 0 to 12, octave range 1 to 4, label
    // mode 0 to 2, buffer length 5 to 12, velocity 1 to 127. 1e39 is also too large for a float,
    // so it has to be refused before it is narrowed. The last case has values of the wrong type,
    // which keep their defaults without a log line.
    const RangeCase cases[] = {
        {R"({"pitchBendUpperSemitones":1e39})", [](const AppSetting &s) { EXPECT_EQ(s.pitchBendUpperSemitones, 2.0f); }, true},
        {R"({"pitchBendUpperSemitones":-0.5})", [](const AppSetting &s) { EXPECT_EQ(s.pitchBendUpperSemitones, 2.0f); }, true},
        {R"({"pitchBendLowerSemitones":12.5})", [](const AppSetting &s) { EXPECT_EQ(s.pitchBendLowerSemitones, 2.0f); }, true},
        {R"({"pitchBendUpperSemitones":12.5})", [](const AppSetting &s) { EXPECT_EQ(s.pitchBendUpperSemitones, 2.0f); }, true},
        {R"({"pitchBendUpperSemitones":12,"pitchBendLowerSemitones":0})",
         [](const AppSetting &s) { EXPECT_EQ(s.pitchBendUpperSemitones, 12.0f); EXPECT_EQ(s.pitchBendLowerSemitones, 0.0f); }, false},
        {R"({"octaveRange":100000})", [](const AppSetting &s) { EXPECT_EQ(s.octaveRange, 2); }, true},
        {R"({"octaveRange":5})", [](const AppSetting &s) { EXPECT_EQ(s.octaveRange, 2); }, true},
        {R"({"octaveRange":0})", [](const AppSetting &s) { EXPECT_EQ(s.octaveRange, 2); }, true},
        {R"({"octaveRange":4,"labelMode":2})", [](const AppSetting &s) { EXPECT_EQ(s.octaveRange, 4); EXPECT_EQ(s.labelMode, 2); }, false},
        {R"({"octaveRange":1,"labelMode":0})", [](const AppSetting &s) { EXPECT_EQ(s.octaveRange, 1); EXPECT_EQ(s.labelMode, 0); }, false},
        {R"({"labelMode":-5})", [](const AppSetting &s) { EXPECT_EQ(s.labelMode, 1); }, true},
        {R"({"labelMode":3})", [](const AppSetting &s) { EXPECT_EQ(s.labelMode, 1); }, true},
        {R"({"midiChannel":-1})", [](const AppSetting &s) { EXPECT_EQ(s.midiChannel, 0); }, true},
        {R"({"bufferLengthRawValue":4})", [](const AppSetting &s) { EXPECT_EQ(s.bufferLengthRawValue, 7); }, true},
        {R"({"bufferLengthRawValue":13})", [](const AppSetting &s) { EXPECT_EQ(s.bufferLengthRawValue, 7); }, true},
        {R"({"bufferLengthRawValue":5})", [](const AppSetting &s) { EXPECT_EQ(s.bufferLengthRawValue, 5); }, false},
        {R"({"bufferLengthRawValue":12})", [](const AppSetting &s) { EXPECT_EQ(s.bufferLengthRawValue, 12); }, false},
        {R"({"velocity":1000})", [](const AppSetting &s) { EXPECT_EQ(s.velocity, 127); }, true},
        {R"({"velocity":-3})", [](const AppSetting &s) { EXPECT_EQ(s.velocity, 1); }, true},
        {R"({"velocity":127})", [](const AppSetting &s) { EXPECT_EQ(s.velocity, 127); }, false},
        {R"({"launches":9223372036854775807})",
         [](const AppSetting &s) { EXPECT_EQ(s.launches, std::numeric_limits<std::int64_t>::max()); }, false},
        {R"({"labelMode":"-5","octaveRange":true})",
         [](const AppSetting &s) { EXPECT_EQ(s.labelMode, 1); EXPECT_EQ(s.octaveRange, 2); }, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        // Made before the record is read so that it catches the messages, and made anew for each
        // case so that lines from an earlier one are not counted.
        LogCapture log;
        c.check(AppSetting(json::parse(c.text)));
        const auto lines = log.messages();
        if (c.logged) {
            // Exactly one line per refused value; the assertion also guards the index into lines
            // below.
            ASSERT_EQ(lines.size(), 1u);
            EXPECT_NE(lines[0].find("settings.json"), std::string::npos) << lines[0];
        } else {
            EXPECT_TRUE(lines.empty()) << ::testing::PrintToString(lines);
        }
    }
}

// Counting stops at the largest 64-bit value, since one more would overflow a signed integer,
// which is undefined in C++. Starting one below shows the last real step, and the second call
// shows that the count stays put.
TEST(AppSetting, ACountAtItsLargestStaysThere)
{
    AppSetting s;
    s.launches = std::numeric_limits<std::int64_t>::max() - 1;
    s.countLaunch();
    EXPECT_EQ(s.launches, std::numeric_limits<std::int64_t>::max());
    s.countLaunch();
    EXPECT_EQ(s.launches, std::numeric_limits<std::int64_t>::max());
}

} // namespace
