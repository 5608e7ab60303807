/*
 * Creates the instrument together with its audio unit and forwards notes to that unit on the
 * caller's thread. The callback handed to instantiateUnit fills in the unit pointer, so every
 * forwarding method tests it and does nothing while it is null.
 */
#include "Sonorix/Sequencing/Sequencer/SXCallbackInstrument.hpp"

#include "Sonorix/Internals/AVAudioUnit+Sonorix.hpp"
#include "Sonorix/Internals/SXLog.hpp"

std::shared_ptr<SXCallbackInstrument> SXCallbackInstrument::make()
{
    auto instrument = std::make_shared<SXCallbackInstrument>(Key{});
    registerComponent();
    instantiateUnit(instrument, ComponentDescription, [](SXNode &node, const std::shared_ptr<AVAudioUnit> &avUnit) {
        auto &self = static_cast<SXCallbackInstrument &>(node);
        self.setMidiInstrument(std::dynamic_pointer_cast<AVAudioUnitMIDIInstrument>(avUnit));
        // The cast gives null for a unit of another type.
        self.internalAU = std::dynamic_pointer_cast<SXCallbackInstrumentAudioUnit>(avUnit->audioUnit());
    });
    return instrument;
}

SXCallbackInstrument::~SXCallbackInstrument()
{
    if (internalAU) {
        internalAU->destroy();
    }
}

void SXCallbackInstrument::setCallback(Callback callback)
{
    if (internalAU) {
        // Handed over as a copy, because the move below leaves the parameter with no dependable
        // value.
        internalAU->setCallback(callback);
    }
    callback_ = std::move(callback);
}

void SXCallbackInstrument::play(std::uint8_t noteNumber, std::uint8_t velocity, std::uint8_t, double)
{
    if (internalAU) {
        internalAU->startNote(noteNumber, velocity);
    }
}

void SXCallbackInstrument::stop(std::uint8_t noteNumber)
{
    if (internalAU) {
        internalAU->stopNote(noteNumber);
    }
}
