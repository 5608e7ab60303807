#include "Sonorix/MIDI/Listeners/SXMIDIListener.hpp"

#include "Sonorix/MIDI/SXMIDILog.hpp"

void SXMIDIListener::receivedMIDINoteOn(std::uint8_t, std::uint8_t, std::uint8_t, SXMIDIPortID, MIDITimeStamp) {}
void SXMIDIListener::receivedMIDINoteOff(std::uint8_t, std::uint8_t, std::uint8_t, SXMIDIPortID, MIDITimeStamp) {}
void SXMIDIListener::receivedMIDIController(std::uint8_t, std::uint8_t, std::uint8_t, SXMIDIPortID, MIDITimeStamp) {}
void SXMIDIListener::receivedMIDIAftertouch(std::uint8_t, std::uint8_t, std::uint8_t, SXMIDIPortID, MIDITimeStamp) {}
void SXMIDIListener::receivedMIDIAftertouch(std::uint8_t, std::uint8_t, SXMIDIPortID, MIDITimeStamp) {}
void SXMIDIListener::receivedMIDIPitchWheel(std::uint16_t, std::uint8_t, SXMIDIPortID, MIDITimeStamp) {}
void SXMIDIListener::receivedMIDIProgramChange(std::uint8_t, std::uint8_t, SXMIDIPortID, MIDITimeStamp) {}
void SXMIDIListener::receivedMIDISystemCommand(std::span<const std::uint8_t>, SXMIDIPortID, MIDITimeStamp) {}
void SXMIDIListener::receivedMIDISetupChange() {}

void SXMIDIListener::receivedMIDIPropertyChange(const MIDIObjectPropertyChangeNotification &)
{
    SXMIDILog::info("MIDI Property Has Changed.");
}

void SXMIDIListener::receivedMIDINotification(const MIDINotification &)
{
    SXMIDILog::info("MIDI Notification received.");
}
