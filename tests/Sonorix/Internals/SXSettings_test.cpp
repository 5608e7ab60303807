/*
 * Checks how the static settings turn flags into an audio session category and options, which
 * session calls they make in which order, and what happens when one of those fails. The shared
 * AVAudioSession records calls and can be told to fail, while the fixture's LogCapture collects
 * messages. Both the settings and the session are process-wide, so the fixture resets them around
 * each test. Two parameterized suites run one body over tables: one for the computed policy, one
 * for failures inside setSession().
 */
#include "Sonorix/Internals/SXSettings.hpp"

#include "Platform/Foundation/Log.hpp"
#include "Platform/Foundation/NumberText.hpp"

#include <gtest/gtest.h>

namespace {

using Op = AVAudioSession::Operation;
using Category = SXSettings::SessionCategory;

// Settings go back first and the session second, so session calls caused by the first reset are
// wiped as well. The same pair runs in the destructor to leave nothing for later suites.
class SXSettingsTest : public ::testing::Test {
  protected:
    SXSettingsTest()
    {
        SXSettings::resetToDefaults();
        session().reset();
    }
    ~SXSettingsTest() override
    {
        SXSettings::resetToDefaults();
        session().reset();
    }
    static AVAudioSession &session() { return AVAudioSession::sharedInstance(); }
    static NSError failure(const char *text)
    {
        return NSError("io.sonorix.test", 7, {{NSLocalizedDescriptionKey, text}});
    }

    LogCapture log;
};

struct OptionsCase {
    const char *name;
    bool input, bluetooth, airPlay, speaker, mix, muted;
    std::uint64_t bluetoothOptions;
    Category category;
    std::uint64_t options;
};

// GoogleTest finds this by argument type and prints the name in failure messages; without it a
// case would show as raw bytes.
void PrintTo(const OptionsCase &c, std::ostream *out)
{
    *out << c.name;
}

class SessionPolicy : public SXSettingsTest, public ::testing::WithParamInterface<OptionsCase> {};

// Sets all seven inputs for each row, so no expected value rests on a default.
TEST_P(SessionPolicy, ComputesCategoryAndOptions)
{
    const OptionsCase &c = GetParam();
    SXSettings::setAudioInputEnabled(c.input);
    SXSettings::setUseBluetooth(c.bluetooth);
    SXSettings::setAllowAirPlay(c.airPlay);
    SXSettings::setDefaultToSpeaker(c.speaker);
    SXSettings::setMixWithOthers(c.mix);
    SXSettings::setPlaybackWhileMuted(c.muted);
    SXSettings::setBluetoothOptions({c.bluetoothOptions});
    EXPECT_EQ(SXSettings::computedSessionCategory(), c.category);
    EXPECT_EQ(SXSettings::computedSessionOptions().rawValue, c.options);
}

// The rows show the precedence. Input decides the category first, then playback while muted, then
// ambient. The Bluetooth, AirPlay and speaker settings count only with input: the same flags give
// 0x6D with it and 0x1, the mix flag alone, without it. Nonzero bluetoothOptions replace what the
// Bluetooth flag adds by itself, so mix 0x1 and 0x4 make 0x5, and they count even with that flag
// off. The last argument names each case, and GoogleTest accepts letters, digits and underscores
// there.
INSTANTIATE_TEST_SUITE_P(
    Cases, SessionPolicy,
    ::testing::Values(
        //           name            input  bt     airpl  spkr   mix    muted  btOpts category options
        OptionsCase{"defaults", false, false, false, false, true, false, 0, Category::ambient, 0x1},
        OptionsCase{"allWithInput", true, true, true, true, true, false, 0, Category::playAndRecord, 0x6D},
        OptionsCase{"allWithoutInput", false, true, true, true, true, false, 0, Category::ambient, 0x1},
        OptionsCase{"bluetoothOptionsReplace", true, true, false, false, true, false, 0x4,
                    Category::playAndRecord, 0x5},
        OptionsCase{"bluetoothOptionsAlone", true, false, false, false, false, false, 0x4,
                    Category::playAndRecord, 0x4},
        OptionsCase{"inputWinsOverMuted", true, false, false, false, false, true, 0, Category::playAndRecord,
                    0x0},
        OptionsCase{"mutedPlayback", false, false, false, false, false, true, 0x4, Category::playback, 0x0}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(SXSettingsTest, BufferLengthsExistFrom32To4096Samples)
{
    const std::pair<int, std::optional<std::uint32_t>> cases[] = {
        {4, std::nullopt}, {5, 32}, {10, 1024}, {12, 4096}, {13, std::nullopt}, {-1, std::nullopt}};
    for (auto [raw, samples] : cases) {
        // Raw values are powers of two: 5 stands for 2^5 = 32 samples and 12 for 4096. Both
        // neighbours of that range, 4 and 13, give an empty optional.
        auto length = SXSettings::bufferLengthFromRawValue(raw);
        ASSERT_EQ(length.has_value(), samples.has_value()) << raw;
        if (length) {
            EXPECT_EQ(SXSettings::samplesCount(*length), *samples);
            EXPECT_EQ(static_cast<int>(*length), raw);
        }
    }
    // 1024 samples at 44100 Hz last 1024 / 44100 = 0.02322 s.
    EXPECT_NEAR(SXSettings::duration(SXSettings::BufferLength::samples1024), 0.02322, 1e-5);
    EXPECT_EQ(SXSettings::bufferLength(), SXSettings::BufferLength::samples1024);
}

TEST_F(SXSettingsTest, RampTypesAndCategoriesConvertFromRawValues)
{
    EXPECT_EQ(SXSettings::rampTypeFromRawValue(3), SXSettings::RampType::sCurve);
    EXPECT_FALSE(SXSettings::rampTypeFromRawValue(4));
    EXPECT_FALSE(SXSettings::rampTypeFromRawValue(-1));
    EXPECT_FALSE(SXSettings::sessionCategoryFromRawValue(7));
    // Raw value 5 is an enumerator of its own that maps to the same session category and text as
    // soloAmbient, so comparing enumerators does not treat the two as equal.
    auto alias = SXSettings::sessionCategoryFromRawValue(5);
    ASSERT_TRUE(alias);
    EXPECT_EQ(SXSettings::avCategory(*alias), AVAudioSessionCategorySoloAmbient);
    EXPECT_EQ(SXSettings::description(*alias), SXSettings::description(Category::soloAmbient));
    EXPECT_NE(*alias, Category::soloAmbient);
    EXPECT_EQ(SXSettings::description(Category::multiRoute), AVAudioSessionCategoryMultiRoute);
}

TEST_F(SXSettingsTest, SetSessionAppliesEachStepInOrder)
{
    SXSettings::setBufferLength(SXSettings::BufferLength::samples256);
    EXPECT_TRUE(session().calls().empty()) << "a buffer length alone touches no session";
    // This is where the stored length reaches the session, as 256 / 44100 seconds. Activation
    // comes last, once category, haptics and buffer duration are in place.
    SXSettings::setSession(SXSettings::computedSessionCategory(), SXSettings::computedSessionOptions());
    const std::vector<AVAudioSession::Call> expected{
        {Op::setCategory, "AVAudioSessionCategoryAmbient AVAudioSessionModeDefault 1"},
        {Op::setAllowHapticsAndSystemSoundsDuringRecording, "false"},
        {Op::setPreferredIOBufferDuration, Foundation::describe(256.0 / 44100.0)},
        {Op::setActive, "true 0"},
    };
    EXPECT_EQ(session().calls(), expected);
    EXPECT_TRUE(session().isActive());
    EXPECT_TRUE(log.records().empty());
}

TEST_F(SXSettingsTest, DisabledCategoryManagementMakesNoSessionCallButAssignmentsStillDo)
{
    SXSettings::setDisableAVAudioSessionCategoryManagement(true);
    // A trap: if setSession() reached the category step, this error would be thrown and the call
    // recorded.
    session().failWithError(Op::setCategory, failure("never reached"));
    EXPECT_NO_THROW(SXSettings::setSession(Category::playback, std::uint64_t{0x1}));
    EXPECT_TRUE(session().calls().empty());

    // The flag stops setSession() but not these setters, which make one session call each.
    SXSettings::setSampleRate(48000.0);
    SXSettings::setAllowHapticsAndSystemSoundsDuringRecording(true);
    SXSettings::setIOBufferDuration(0.005);
    EXPECT_EQ(session().operations(),
              (std::vector<Op>{Op::setPreferredSampleRate, Op::setAllowHapticsAndSystemSoundsDuringRecording,
                               Op::setPreferredIOBufferDuration}));
    EXPECT_EQ(session().preferredSampleRate(), 48000.0);
    EXPECT_EQ(session().preferredIOBufferDuration(), 0.005);
    EXPECT_TRUE(session().allowHapticsAndSystemSoundsDuringRecording());
}

TEST_F(SXSettingsTest, SampleRateAndChannelCountMakeStandardFormats)
{
    EXPECT_EQ(SXSettings::audioFormat(), AVAudioFormat(44100.0, 2));
    EXPECT_TRUE(session().calls().empty()) << "the first format is not an assignment";
    SXSettings::setSampleRate(48000.0);
    EXPECT_EQ(SXSettings::audioFormat(), AVAudioFormat(48000.0, 2));
    EXPECT_TRUE(SXSettings::audioFormat().isStandard());
    EXPECT_EQ(session().preferredSampleRate(), 48000.0);
    SXSettings::setChannelCount(1);
    EXPECT_EQ(SXSettings::audioFormat(), AVAudioFormat(48000.0, 1));
    // The default format is fixed and does not follow the working one.
    EXPECT_EQ(SXSettings::defaultAudioFormat(), AVAudioFormat(44100.0, 2));

    // A shape no format has leaves the working format in place.
    SXSettings::setChannelCount(0);
    EXPECT_EQ(SXSettings::audioFormat(), AVAudioFormat(48000.0, 1));
    EXPECT_EQ(log.records().size(), 1u);
}

TEST_F(SXSettingsTest, AssignmentFailuresAreLoggedAndTheValueStays)
{
    session().failWithError(Op::setPreferredSampleRate, failure("no rate"));
    session().failWithError(Op::setAllowHapticsAndSystemSoundsDuringRecording, failure("no haptics"));
    session().failWithError(Op::setPreferredIOBufferDuration, failure("no duration"));
    // A refused assignment is logged and not thrown, and the setting keeps the requested value
    // even though the session did not take it.
    SXSettings::setSampleRate(96000.0);
    SXSettings::setAllowHapticsAndSystemSoundsDuringRecording(true);
    SXSettings::setIOBufferDuration(0.01);
    EXPECT_EQ(SXSettings::sampleRate(), 96000.0);
    EXPECT_TRUE(SXSettings::allowHapticsAndSystemSoundsDuringRecording());

    const auto records = log.records();
    ASSERT_EQ(records.size(), 3u);
    // Cuts the place off both ends of a message. In "F:g():1:hi (F:g():1)" the third colon ends
    // the leading place and the last " (" starts the trailing one, leaving "hi". Searching from
    // the back keeps parentheses inside the content intact; it relies on file and function names
    // without a colon.
    auto content = [](const LogRecord &r) {
        const std::string &m = r.message;
        const size_t start = m.find(':', m.find(':', m.find(':') + 1) + 1) + 1;
        return m.substr(start, m.rfind(" (") - start);
    };
    EXPECT_EQ(content(records[0]), "Could not set preferred sample rate to 96000.0 no rate");
    EXPECT_EQ(content(records[1]), "Could not set allow haptics to trueno haptics");
    EXPECT_EQ(content(records[2]), "Could not set the preferred IO buffer duration to 0.01: " +
                                       failure("no duration").description());
    for (const auto &r : records) {
        EXPECT_EQ(r.category, "settings");
        EXPECT_EQ(r.type, OSLogType::error);
    }
}

// One failing step of setSession(). calls lists the steps expected to be reached, the failing one
// included; raise picks an NSException over an NSError.
struct SessionFailureCase {
    const char *name;
    Op failing;
    bool raise;
    std::vector<Op> calls;
    std::string logged; // empty: nothing thrown, only logged
    bool thrown;
};

void PrintTo(const SessionFailureCase &c, std::ostream *out)
{
    *out << c.name;
}

class SetSessionFailure : public SXSettingsTest, public ::testing::WithParamInterface<SessionFailureCase> {};

// Arms one step, runs setSession() and checks the error, the steps reached and the log. An NSError
// comes out unchanged, while a raised NSException is turned into an NSError with code 0 in the
// framework's own domain.
TEST_P(SetSessionFailure, ThrowsTheFirstGuardedFailureAfterTheStepsBeforeIt)
{
    const SessionFailureCase &c = GetParam();
    if (c.raise) {
        session().failWithException(c.failing, NSException("SessionException", "refused"));
    } else {
        session().failWithError(c.failing, failure("refused"));
    }
    std::optional<NSError> thrown;
    try {
        SXSettings::setSession(Category::ambient, std::uint64_t{0x1});
    } catch (const NSError &error) {
        thrown = error;
    }
    EXPECT_EQ(thrown.has_value(), c.thrown);
    if (thrown && c.raise) {
        EXPECT_EQ(thrown->code(), 0);
        EXPECT_EQ(thrown->domain(), "io.sonorix.Sonorix");
    } else if (thrown) {
        EXPECT_EQ(*thrown, failure("refused"));
    }
    EXPECT_EQ(session().operations(), c.calls);
    const auto messages = log.messages();
    ASSERT_EQ(messages.size(), 1u);
    // The colon that ends the place and the " (" that opens its repetition enclose the expected
    // text, so a message with extra words around it does not match.
    EXPECT_NE(messages[0].find(":" + c.logged + " ("), std::string::npos) << messages[0];
}

// Full description of failure("refused"). The haptics and activation steps log this form, the
// category and duration steps just the bare text.
const std::string refusedError =
    "Error Domain=io.sonorix.test Code=7 \"refused\" UserInfo={NSLocalizedDescription = refused}";

// The sequence stops at the first failure, except at haptics: that one is logged, and the buffer
// duration and activation still follow. The bufferDuration case uses the default length, hence
// 1024 samples.
INSTANTIATE_TEST_SUITE_P(
    Steps, SetSessionFailure,
    ::testing::Values(
        SessionFailureCase{
            "category",
            Op::setCategory,
            false,
            {Op::setCategory},
            "Cannot set AVAudioSession Category to AVAudioSessionCategoryAmbient with options: "
            "AVAudioSessionCategoryOptions(rawValue: 1) refused",
            true},
        SessionFailureCase{
            "categoryRaised",
            Op::setCategory,
            true,
            {Op::setCategory},
            "Cannot set AVAudioSession Category to AVAudioSessionCategoryAmbient with options: "
            "AVAudioSessionCategoryOptions(rawValue: 1) refused",
            true},
        SessionFailureCase{"haptics",
                           Op::setAllowHapticsAndSystemSoundsDuringRecording,
                           false,
                           {Op::setCategory, Op::setAllowHapticsAndSystemSoundsDuringRecording,
                            Op::setPreferredIOBufferDuration, Op::setActive},
                           "Could not allow haptics: " + refusedError,
                           false},
        SessionFailureCase{"bufferDuration",
                           Op::setPreferredIOBufferDuration,
                           false,
                           {Op::setCategory, Op::setAllowHapticsAndSystemSoundsDuringRecording,
                            Op::setPreferredIOBufferDuration},
                           "Cannot set Preferred IO Buffer Duration to " +
                               Foundation::describe(1024.0 / 44100.0) + " ( = 1024 samples) due to refused",
                           true},
        SessionFailureCase{"activation",
                           Op::setActive,
                           false,
                           {Op::setCategory, Op::setAllowHapticsAndSystemSoundsDuringRecording,
                            Op::setPreferredIOBufferDuration, Op::setActive},
                           "Cannot set AVAudioSession.setActive to true " + refusedError,
                           true}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(SXSettingsTest, HeadphonesAreAnyHeadphoneOrBluetoothOutput)
{
    // One matching output is enough, so a speaker beside headphones counts as plugged. Line out
    // does not count.
    const std::pair<std::vector<std::string>, bool> cases[] = {
        {{}, false},
        {{AVAudioSessionPortBuiltInSpeaker}, false},
        {{AVAudioSessionPortBuiltInSpeaker, AVAudioSessionPortHeadphones}, true},
        {{AVAudioSessionPortBluetoothHFP}, true},
        {{AVAudioSessionPortBluetoothA2DP}, true},
        {{AVAudioSessionPortLineOut}, false},
    };
    for (const auto &[ports, plugged] : cases) {
        AVAudioSessionRouteDescription route;
        for (const auto &type : ports) {
            route.outputs.push_back({type, type, type, std::nullopt, 2});
        }
        session().setCurrentRoute(route);
        EXPECT_EQ(SXSettings::headPhonesPlugged(), plugged) << ports.size();
    }
}

TEST_F(SXSettingsTest, BackgroundAudioNeedsAnArrayOfStringsWithAudio)
{
    using Array = PropertyList::Array;
    // The value has to be an array made up of strings alone: a bare "audio" string fails, and so
    // does an array with "audio" and the number 3, although the wanted entry is there.
    const std::pair<PropertyList::Dictionary, bool> cases[] = {
        {{}, false},
        {{{"UIBackgroundModes", Array{"audio"}}}, true},
        {{{"UIBackgroundModes", Array{"fetch", "audio"}}}, true},
        {{{"UIBackgroundModes", Array{"fetch"}}}, false},
        {{{"UIBackgroundModes", "audio"}}, false},
        {{{"UIBackgroundModes", Array{"audio", 3}}}, false},
    };
    for (const auto &[info, expected] : cases) {
        EXPECT_EQ(SXSettings::declaresBackgroundAudio(info), expected) << PropertyList(info).description();
    }
}

} // namespace
