/*
 * Turns two controller numbers into an on or off flag and calls the hook on a flip; port, channel
 * and value are ignored.
 */
#include "Sonorix/MIDI/Listeners/SXMIDIOMNIListener.hpp"

void SXMIDIOMNIListener::receivedMIDIController(std::uint8_t controller, std::uint8_t, std::uint8_t,
                                                MIDITimeStamp)
{
    if (controller != 124 && controller != 125)
        return;
    const bool on = controller == 125;
    // Swapping in one step means that a second 125 in a row finds the flag already set and stays
    // silent.
    if (omniMode_.exchange(on) != on)
        omniStateChange();
}

void SXMIDIOMNIListener::receivedMIDIController(std::uint8_t controller, std::uint8_t value,
                                                std::uint8_t channel, SXMIDIPortID, MIDITimeStamp offset)
{
    receivedMIDIController(controller, value, channel, offset);
}
