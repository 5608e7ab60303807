// The settings record's JSON form: every key in order, values taken only by their type.

#include "TessalyPiano/DataModel/AppSetting.hpp"

#include <gtest/gtest.h>

namespace {
using json = nlohmann::ordered_json;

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

} // namespace
