/*
 * Follows the state of a SysEx message while it is gathered: starting stores the first bytes,
 * appending extends them up to a bound, and stopping ends the gathering. Two tests use the shared
 * instance, whose state outlives a test, and the bound is tried on a separate one. Log records
 * serve as evidence beside the state itself.
 */
#include "MIDITestSupport.hpp"

#include "Platform/Foundation/Log.hpp"
#include "Sonorix/Internals/SXSettings.hpp"

namespace {

bool logged(const LogCapture &capture, const std::string &text)
{
    // Matches part of a message, and only in the midi category, so other log output cannot satisfy
    // a check.
    for (const auto &record : capture.records())
        if (record.category == "midi" && record.message.find(text) != std::string::npos)
            return true;
    return false;
}

} // namespace

using SXMIDISysExStateTest = MIDIGatheringTest;

TEST_F(SXMIDISysExStateTest, StartReplacesAndStopKeepsTheBytes)
{
    LogCapture capture;
    auto &state = SXMIDISysExState::shared();
    state.startReceivingSysEx(Bytes{0xF0, 0x01});
    // A second start without a stop discards the earlier bytes instead of appending to them.
    state.startReceivingSysEx(Bytes{0xF0, 0x02, 0x03});
    EXPECT_TRUE(state.isReceivingSysEx());
    EXPECT_EQ(state.incomingSysEx(), (Bytes{0xF0, 0x02, 0x03}));
    state.stopReceivingSysEx();
    EXPECT_FALSE(state.isReceivingSysEx());
    // Stopping clears the flag alone, so the finished message can still be read afterwards.
    EXPECT_EQ(state.incomingSysEx(), (Bytes{0xF0, 0x02, 0x03}));
    EXPECT_TRUE(logged(capture, "Starting to receive SysEx"));
    EXPECT_TRUE(logged(capture, "Done receiving SysEx"));
}

TEST_F(SXMIDISysExStateTest, WithLoggingOffTheStateStillChanges)
{
    // The setting is global, so its old value is put back before the test ends; otherwise later
    // tests would run without logging.
    bool wasLogging = SXSettings::enableLogging();
    SXSettings::setEnableLogging(false);
    LogCapture capture;
    auto &state = SXMIDISysExState::shared();
    state.startReceivingSysEx(Bytes{0xF0});
    EXPECT_TRUE(state.isReceivingSysEx());
    state.stopReceivingSysEx();
    EXPECT_FALSE(state.isReceivingSysEx());
    SXSettings::setEnableLogging(wasLogging);
    EXPECT_TRUE(capture.records().empty());
}

TEST_F(SXMIDISysExStateTest, AppendingPastTheBoundAbandonsTheMessage)
{
    LogCapture capture;
    SXMIDISysExState state;
    state.startReceivingSysEx(Bytes{0xF0});
    // One byte from the start plus maximumLength - 1 fills the bound exactly and is accepted; the
    // next single byte is refused and ends the gathering.
    EXPECT_TRUE(state.appendSysEx(Bytes(SXMIDISysExState::maximumLength - 1, 0x11)));
    EXPECT_TRUE(state.isReceivingSysEx());
    EXPECT_FALSE(state.appendSysEx(Bytes{0x11}));
    EXPECT_FALSE(state.isReceivingSysEx());
    EXPECT_TRUE(logged(capture, "bytes abandoned"));
}
