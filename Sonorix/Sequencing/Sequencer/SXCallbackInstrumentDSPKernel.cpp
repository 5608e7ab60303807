/*
 * Passes MIDI bytes to the application's function, on the render thread through handleMIDIEvent or
 * on the caller's through call.
 */
#include "Sonorix/Sequencing/Sequencer/SXCallbackInstrumentDSPKernel.hpp"

#include <memory>

void SXCallbackInstrumentDSPKernel::handleMIDIEvent(const AUMIDIEvent &midiEvent) noexcept
{
    if (midiEvent.length != 3) {
        return;
    }
    if (Callback *callback = callback_.current()) {
        (*callback)(midiEvent.data[0], midiEvent.data[1], midiEvent.data[2]);
    }
}

void SXCallbackInstrumentDSPKernel::setCallback(Callback callback)
{
    // An empty function is published as null, which both readers test for; invoking an empty
    // std::function would throw, inside a noexcept method on the render side.
    callback_.publish(callback ? std::make_unique<Callback>(std::move(callback)) : nullptr);
}

void SXCallbackInstrumentDSPKernel::call(std::uint8_t status, std::uint8_t data1, std::uint8_t data2)
{
    callback_.withCurrent([&](Callback *callback) {
        if (callback) {
            (*callback)(status, data1, data2);
        }
    });
}
