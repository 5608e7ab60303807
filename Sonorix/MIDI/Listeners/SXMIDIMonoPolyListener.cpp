/*
 * Reduces controller messages to one mode flag and calls the change hook when a message flips it,
 * whatever port, channel or value it carries.
 */
#include "Sonorix/MIDI/Listeners/SXMIDIMonoPolyListener.hpp"

void SXMIDIMonoPolyListener::receivedMIDIController(std::uint8_t controller, std::uint8_t, std::uint8_t,
                                                    MIDITimeStamp)
{
    if (controller != 126 && controller != 127)
        return;
    const bool mono = controller == 126;
    // The exchange stores the mode and returns the old one in a single step, so a repeated 126
    // reports nothing.
    if (monoMode_.exchange(mono) != mono)
        monoPolyChange();
}

void SXMIDIMonoPolyListener::receivedMIDIController(std::uint8_t controller, std::uint8_t value,
                                                    std::uint8_t channel, SXMIDIPortID, MIDITimeStamp offset)
{
    receivedMIDIController(controller, value, channel, offset);
}
