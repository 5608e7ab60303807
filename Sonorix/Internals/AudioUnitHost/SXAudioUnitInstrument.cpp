/*
 * Wraps a system MIDI instrument unit so that incoming notes and controls reach it as MIDI calls.
 * make() ties the unit to a new instrument and to the manager's engine. Each later message goes
 * through send(), which either calls the unit at once or logs that there is none. The time stamps
 * are not used, so nothing is scheduled for later.
 */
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
    // A null unit is accepted: nothing is attached, the default name stays, and later messages end
    // in the log.
    if (audioUnit) {
        SXManager::engine()->attach(audioUnit);
        instrument->setName(audioUnit->name());
    }
    // The same unit is stored under three roles: as MIDI instrument for send(), and as audio unit
    // and node for the base class.
    instrument->setAvAudioUnit(audioUnit);
    instrument->setAvAudioNode(audioUnit);
    return instrument;
}

// The message runs before this returns, which is why the callers' lambdas can capture their
// parameters by reference. The default place is evaluated at the call, so the log line points to
// the method that sent the message.
void SXAudioUnitInstrument::send(const std::function<void(AVAudioUnitMIDIInstrument &)> &message,
                                 const std::source_location &place)
{
    if (const auto unit = midiInstrument()) {
        message(*unit);
    } else {
        SXLog({"no midiInstrument exists"}, SXLogCategory::general(), OSLogType::info, place);
    }
}

// The per-note adjustment is ignored; the unit gets just note, velocity and channel.
void SXAudioUnitInstrument::play(std::uint8_t noteNumber, std::uint8_t velocity, std::uint8_t channel, double)
{
    send([&](AVAudioUnitMIDIInstrument &unit) { unit.startNote(noteNumber, velocity, channel); });
}

void SXAudioUnitInstrument::stop(std::uint8_t noteNumber)
{
    // Reaches notes on channel 0 only: a note started on channel 3 needs the overload that takes a
    // channel.
    stop(noteNumber, 0, 0);
}

void SXAudioUnitInstrument::stop(std::uint8_t noteNumber, std::uint8_t channel, MIDITimeStamp)
{
    send([&](AVAudioUnitMIDIInstrument &unit) { unit.stopNote(noteNumber, channel); });
}

void SXAudioUnitInstrument::receivedMIDIController(std::uint8_t controller, std::uint8_t value,
                                                   std::uint8_t channel, SXMIDIPortID, MIDITimeStamp)
{
    send([&](AVAudioUnitMIDIInstrument &unit) { unit.sendController(controller, value, channel); });
}

// Pressure for a single key; the overload without a note number applies to the whole channel.
void SXAudioUnitInstrument::receivedMIDIAftertouch(std::uint8_t noteNumber, std::uint8_t pressure,
                                                   std::uint8_t channel, SXMIDIPortID, MIDITimeStamp)
{
    send([&](AVAudioUnitMIDIInstrument &unit) { unit.sendPressureForKey(noteNumber, pressure, channel); });
}

void SXAudioUnitInstrument::receivedMIDIAftertouch(std::uint8_t pressure, std::uint8_t channel, SXMIDIPortID,
                                                   MIDITimeStamp)
{
    send([&](AVAudioUnitMIDIInstrument &unit) { unit.sendPressure(pressure, channel); });
}

void SXAudioUnitInstrument::receivedMIDIPitchWheel(std::uint16_t pitchWheelValue, std::uint8_t channel,
                                                   SXMIDIPortID, MIDITimeStamp)
{
    // The value is passed on unscaled, as MIDI's 14-bit bend, where 8,192 is the centre.
    send([&](AVAudioUnitMIDIInstrument &unit) { unit.sendPitchBend(pitchWheelValue, channel); });
}
