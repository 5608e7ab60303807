/*
 * Supplies empty bodies for channel messages, system commands and setup changes, so a listener
 * that overrides one callback silently drops the rest. Property changes and notifications alone
 * leave a trace, an info line in the MIDI log category; an override loses that line unless it
 * calls the base version.
 */
#include "Sonorix/MIDI/Listeners/SXMIDIListener.hpp"

#include "Sonorix/Internals/SXLog.hpp"

void SXMIDIListener::receivedMIDINoteOn(std::uint8_t, std::uint8_t, std::uint8_t, SXMIDIPortID, MIDITimeStamp)
{
}
void SXMIDIListener::receivedMIDINoteOff(std::uint8_t, std::uint8_t, std::uint8_t, SXMIDIPortID,
                                         MIDITimeStamp)
{
}
void SXMIDIListener::receivedMIDIController(std::uint8_t, std::uint8_t, std::uint8_t, SXMIDIPortID,
                                            MIDITimeStamp)
{
}
void SXMIDIListener::receivedMIDIAftertouch(std::uint8_t, std::uint8_t, std::uint8_t, SXMIDIPortID,
                                            MIDITimeStamp)
{
}
void SXMIDIListener::receivedMIDIAftertouch(std::uint8_t, std::uint8_t, SXMIDIPortID, MIDITimeStamp) {}
void SXMIDIListener::receivedMIDIPitchWheel(std::uint16_t, std::uint8_t, SXMIDIPortID, MIDITimeStamp) {}
void SXMIDIListener::receivedMIDIProgramChange(std::uint8_t, std::uint8_t, SXMIDIPortID, MIDITimeStamp) {}
void SXMIDIListener::receivedMIDISystemCommand(std::span<const std::uint8_t>, SXMIDIPortID, MIDITimeStamp) {}
void SXMIDIListener::receivedMIDISetupChange() {}

// The contents are not read, so the log tells that a property changed but not which one.
void SXMIDIListener::receivedMIDIPropertyChange(const MIDIObjectPropertyChangeNotification &)
{
    SXLog({"MIDI Property Has Changed."}, SXLogCategory::midi(), OSLogType::info);
}

void SXMIDIListener::receivedMIDINotification(const MIDINotification &)
{
    SXLog({"MIDI Notification received."}, SXLogCategory::midi(), OSLogType::info);
}
