/*
 * Turns a failed status into a log line by indexing a table that is built at compile time. The
 * table has one element for every status between its two bounds; those with a constant get a name
 * and a log category, the rest stay nameless. CheckError() deals first with success and with the
 * one named status outside the bounds, then looks in the table, and falls back to the bare number.
 * Nothing is thrown or returned, so the caller carries on after a failure, unlike with check().
 */
#include "Sonorix/Internals/CoreAudio/CheckError.hpp"

#include "Sonorix/Internals/SXLog.hpp"

#include <array>
#include <string>

namespace {

struct StatusName {
    const char *name = nullptr; // null: a status without a name
    bool midi = false;
};

// Statuses are negative, so the first bound is the numerically smaller one. Both ends count:
// -10879 to -10830 makes 50 elements.
constexpr OSStatus firstStatus = kAudioUnitErr_InvalidProperty; // -10879
constexpr OSStatus lastStatus = kMIDIInvalidClient;             // -10830

// Adding a status between the bounds takes one more set() call. One outside them would index past
// the array, which stops the compilation, so the bounds have to be moved first.
constexpr std::array<StatusName, lastStatus - firstStatus + 1> makeTable()
{
    std::array<StatusName, lastStatus - firstStatus + 1> table{};
    auto set = [&table](OSStatus status, const char *name, bool midi = false) {
        // The distance from the lower bound is the index: -10879 goes to 0, -10830 to 49. Setting
        // a status twice keeps the later name.
        table[static_cast<size_t>(status - firstStatus)] = {name, midi};
    };
    set(kAudioUnitErr_InvalidProperty, "kAudioUnitErr_InvalidProperty");
    set(kAudioUnitErr_InvalidParameter, "kAudioUnitErr_InvalidParameter");
    set(kAudioUnitErr_InvalidElement, "kAudioUnitErr_InvalidElement");
    set(kAudioUnitErr_NoConnection, "kAudioUnitErr_NoConnection");
    set(kAudioUnitErr_FailedInitialization, "kAudioUnitErr_FailedInitialization");
    set(kAudioUnitErr_TooManyFramesToProcess, "kAudioUnitErr_TooManyFramesToProcess");
    set(kAudioUnitErr_InvalidFile, "kAudioUnitErr_InvalidFile");
    set(kAudioUnitErr_FormatNotSupported, "kAudioUnitErr_FormatNotSupported");
    set(kAudioUnitErr_Uninitialized, "kAudioUnitErr_Uninitialized");
    set(kAudioUnitErr_InvalidScope, "kAudioUnitErr_InvalidScope");
    set(kAudioUnitErr_PropertyNotWritable, "kAudioUnitErr_PropertyNotWritable");
    set(kAUGraphErr_InvalidAudioUnit, "kAUGraphErr_InvalidAudioUnit");
    set(kAUGraphErr_CannotDoInCurrentContext, "kAUGraphErr_CannotDoInCurrentContext");
    set(kAUGraphErr_OutputNodeErr, "kAUGraphErr_OutputNodeErr");
    set(kAUGraphErr_InvalidConnection, "kAUGraphErr_InvalidConnection");
    set(kAUGraphErr_NodeNotFound, "kAUGraphErr_NodeNotFound");
    set(kAudioToolboxErr_TrackIndexError, "kAudioToolboxErr_TrackIndexError");
    set(kAudioToolboxErr_TrackNotFound, "kAudioToolboxErr_TrackNotFound");
    set(kAudioToolboxErr_EndOfTrack, "kAudioToolboxErr_EndOfTrack");
    set(kAudioToolboxErr_StartOfTrack, "kAudioToolboxErr_StartOfTrack");
    set(kAudioToolboxErr_IllegalTrackDestination, "kAudioToolboxErr_IllegalTrackDestination");
    set(kAudioToolboxErr_NoSequence, "kAudioToolboxErr_NoSequence");
    set(kAudioToolboxErr_InvalidEventType, "kAudioToolboxErr_InvalidEventType");
    set(kAudioToolboxErr_InvalidPlayerState, "kAudioToolboxErr_InvalidPlayerState");
    set(kAudioUnitErr_InvalidPropertyValue, "kAudioUnitErr_InvalidPropertyValue");
    set(kAudioUnitErr_PropertyNotInUse, "kAudioUnitErr_PropertyNotInUse");
    set(kAudioUnitErr_Initialized, "kAudioUnitErr_Initialized");
    set(kAudioUnitErr_InvalidOfflineRender, "kAudioUnitErr_InvalidOfflineRender");
    set(kAudioUnitErr_Unauthorized, "kAudioUnitErr_Unauthorized");
    set(kAudioToolboxErr_InvalidSequenceType, "kAudioToolboxErr_InvalidSequenceType");
    set(kMIDINotPermitted, "kMIDINotPermitted: Have you enabled the audio background mode in your ios app?",
        true);
    set(kMIDIIDNotUnique, "kMIDIIDNotUnique", true);
    set(kMIDIObjectNotFound, "kMIDIObjectNotFound", true);
    set(kMIDIWrongThread, "kMIDIWrongThread", true);
    set(kMIDISetupFormatErr, "kMIDISetupFormatErr", true);
    set(kMIDIServerStartErr, "kMIDIServerStartErr", true);
    set(kMIDIMessageSendErr, "kMIDIMessageSendErr", true);
    set(kMIDINoCurrentSetup, "kMIDINoCurrentSetup", true);
    set(kMIDIWrongPropertyType, "kMIDIWrongPropertyType", true);
    set(kMIDIUnknownProperty, "kMIDIUnknownProperty", true);
    set(kMIDIUnknownEndpoint, "kMIDIUnknownEndpoint", true);
    set(kMIDINoConnection, "kMIDINoConnection", true);
    set(kMIDIWrongEndpointType, "kMIDIWrongEndpointType", true);
    set(kMIDIInvalidPort, "kMIDIInvalidPort", true);
    set(kMIDIInvalidClient, "kMIDIInvalidClient", true);
    return table;
}

// Being constexpr forces makeTable() to run in the compiler, so lookups need no initialization at
// run time and work during static initialization too.
constexpr auto statusNames = makeTable();

void report(const std::string &message, const OSLog &log)
{
    // The position logged is the one of this helper, the same for every status; the place that
    // called CheckError() is not recorded.
    SXLog({message}, log, OSLogType::error, __FILE__, "CheckError(_:)", __LINE__);
}

} // namespace

void CheckError(OSStatus error)
{
    if (error == noErr) {
        return;
    }
    // Lies far outside the table's bounds; including it would stretch the table by thousands of
    // empty elements.
    if (error == kAudio_ParamError) {
        report("kAudio_ParamError", SXLogCategory::general());
        return;
    }
    // Has to come before the subtraction: a status below the lower bound would give a negative
    // difference, which the cast turns into a huge index.
    if (error >= firstStatus && error <= lastStatus) {
        const StatusName &entry = statusNames[static_cast<size_t>(error - firstStatus)];
        // A status inside the bounds but without a name falls through to the number below.
        if (entry.name) {
            report(entry.name, entry.midi ? SXLogCategory::midi() : SXLogCategory::general());
            return;
        }
    }
    report(std::to_string(error), SXLogCategory::general());
}
