#include "Sonorix/Internals/AudioUnitHost/SXAudioUnitInstrument.hpp"

#include "Sonorix/Internals/SXLog.hpp"
#include "Sonorix/Internals/SXManager.hpp"
#include "Sonorix/Internals/SXSettings.hpp"

std::shared_ptr<SXAudioUnitInstrument> SXAudioUnitInstrument::make(std::shared_ptr<AVAudioUnitMIDIInstrument> audioUnit)
{
    auto instrument = SXMIDIInstrument::make<SXAudioUnitInstrument>();
    instrument->setMidiInstrument(audioUnit);
    if (SXSettings::audioInputEnabled()) {
        // The engine makes its input node on first request.
        SXManager::engine()->inputNode();
    }
    if (audioUnit) {
        SXManager::engine()->attach(audioUnit);
        instrument->setName(audioUnit->name());
    }
    instrument->setAvAudioUnit(audioUnit);
    instrument->setAvAudioNode(audioUnit);
    return instrument;
}

void SXAudioUnitInstrument::play(std::uint8_t noteNumber, std::uint8_t velocity, std::uint8_t channel, double)
{
    if (const auto unit = midiInstrument()) {
        unit->startNote(noteNumber, velocity, channel);
    } else {
        SXLog({"no midiInstrument exists"});
    }
}

void SXAudioUnitInstrument::stop(std::uint8_t noteNumber)
{
    stop(noteNumber, 0, 0);
}

void SXAudioUnitInstrument::stop(std::uint8_t noteNumber, std::uint8_t channel, MIDITimeStamp)
{
    if (const auto unit = midiInstrument()) {
        unit->stopNote(noteNumber, channel);
    } else {
        SXLog({"no midiInstrument exists"});
    }
}

void SXAudioUnitInstrument::receivedMIDIController(std::uint8_t controller, std::uint8_t value,
                                                   std::uint8_t channel, SXMIDIPortID, MIDITimeStamp)
{
    if (const auto unit = midiInstrument()) {
        unit->sendController(controller, value, channel);
    } else {
        SXLog({"no midiInstrument exists"});
    }
}

void SXAudioUnitInstrument::receivedMIDIAftertouch(std::uint8_t noteNumber, std::uint8_t pressure,
                                                   std::uint8_t channel, SXMIDIPortID, MIDITimeStamp)
{
    if (const auto unit = midiInstrument()) {
        unit->sendPressureForKey(noteNumber, pressure, channel);
    } else {
        SXLog({"no midiInstrument exists"});
    }
}

void SXAudioUnitInstrument::receivedMIDIAftertouch(std::uint8_t pressure, std::uint8_t channel, SXMIDIPortID,
                                                   MIDITimeStamp)
{
    if (const auto unit = midiInstrument()) {
        unit->sendPressure(pressure, channel);
    } else {
        SXLog({"no midiInstrument exists"});
    }
}

void SXAudioUnitInstrument::receivedMIDIPitchWheel(std::uint16_t pitchWheelValue, std::uint8_t channel,
                                                   SXMIDIPortID, MIDITimeStamp)
{
    if (const auto unit = midiInstrument()) {
        unit->sendPitchBend(pitchWheelValue, channel);
    } else {
        SXLog({"no midiInstrument exists"});
    }
}
