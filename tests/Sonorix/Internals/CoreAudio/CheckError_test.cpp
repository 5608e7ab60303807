/*
 * Runs CheckError over a table of statuses and compares the text, category and type of the single
 * record each call logs. LogCapture collects the records, and content() cuts away the place prefix
 * and the trailing parenthesis, so that only the message itself is compared. The second test
 * checks that noErr, and error statuses met while logging is switched off, leave the capture
 * empty.
 */
#include "Sonorix/Internals/CoreAudio/CheckError.hpp"
#include "Sonorix/Internals/SXSettings.hpp"

#include "Platform/Foundation/Log.hpp"

#include <gtest/gtest.h>

namespace {

// The message without the place SXLog puts around it.
std::string content(const LogRecord &record)
{
    const std::string marker = ":CheckError(_:):";
    const size_t start = record.message.find(marker);
    // The first colon after the marker ends the prefix. Later colons belong to the message and
    // survive, as in the kMIDINotPermitted text; the last " (" ends it.
    const size_t lineEnd = record.message.find(':', start + marker.size());
    return record.message.substr(lineEnd + 1, record.message.rfind(" (") - lineEnd - 1);
}

struct StatusCase {
    OSStatus status;
    const char *message;
    const char *category;
};

} // namespace

TEST(CheckError, LogsTheConstantNameOrTheNumber)
{
    const StatusCase cases[] = {
        {-10879, "kAudioUnitErr_InvalidProperty", "general"},
        {-10876, "kAudioUnitErr_NoConnection", "general"},
        {-10874, "kAudioUnitErr_TooManyFramesToProcess", "general"},
        {-10871, "kAudioUnitErr_InvalidFile", "general"},
        {-10865, "kAudioUnitErr_PropertyNotWritable", "general"},
        {-10863, "kAUGraphErr_CannotDoInCurrentContext", "general"},
        {-10860, "kAUGraphErr_NodeNotFound", "general"},
        {-10859, "kAudioToolboxErr_TrackIndexError", "general"},
        {-10852, "kAudioToolboxErr_InvalidPlayerState", "general"},
        {-10851, "kAudioUnitErr_InvalidPropertyValue", "general"},
        {-10847, "kAudioUnitErr_Unauthorized", "general"},
        {-10846, "kAudioToolboxErr_InvalidSequenceType", "general"},
        {-10844, "kMIDINotPermitted: Have you enabled the audio background mode in your ios app?", "midi"},
        {-10843, "kMIDIIDNotUnique", "midi"},
        {-10830, "kMIDIInvalidClient", "midi"},
        {-50, "kAudio_ParamError", "general"},
        // Gaps inside the known ranges, and statuses outside them, are numbers.
        {-10873, "-10873", "general"},
        {-10869, "-10869", "general"},
        {-10845, "-10845", "general"},
        {-10880, "-10880", "general"},
        {-10829, "-10829", "general"},
        {1, "1", "general"},
    };
    for (const StatusCase &c : cases) {
        // A new capture for each status, so the count of 1 below covers this call alone.
        LogCapture capture;
        CheckError(c.status);
        const auto records = capture.records();
        // Fatal on purpose of the next lines: records[0] exists only if this holds.
        ASSERT_EQ(records.size(), 1u) << c.status;
        EXPECT_EQ(content(records[0]), c.message) << c.status;
        EXPECT_EQ(records[0].category, c.category) << c.status;
        EXPECT_EQ(records[0].type, OSLogType::error) << c.status;
    }
}

TEST(CheckError, SuccessAndDisabledLoggingAreSilent)
{
    LogCapture capture;
    CheckError(noErr);
    SXSettings::setEnableLogging(false);
    // One status of each kind in the table above: a general constant, a MIDI constant and a bare
    // number.
    for (OSStatus status : {-10876, -10844, 1}) {
        CheckError(status);
    }
    // The switch is static and outlives this test, so it is turned on again here.
    SXSettings::setEnableLogging(true);
    EXPECT_TRUE(capture.records().empty());
}
