#pragma once

#include "Sonorix/MIDI/SXMIDIInstrument.hpp"

#include <functional>
#include <memory>
#include <source_location>

// A system MIDI instrument as a node: notes, controllers, aftertouch and the pitch wheel go
// to the wrapped unit as MIDI.
class SXAudioUnitInstrument : public SXMIDIInstrument {
  public:
    /// Attaches the unit to the manager's engine and takes its name; the MIDI destination keeps
    /// the instrument's default name.
    static std::shared_ptr<SXAudioUnitInstrument> make(std::shared_ptr<AVAudioUnitMIDIInstrument> audioUnit);

    using SXMIDIInstrument::play;
    using SXMIDIInstrument::receivedMIDIAftertouch;
    void play(std::uint8_t noteNumber, std::uint8_t velocity, std::uint8_t channel,
              double perNoteAdjustment) override;
    /// On channel 0.
    void stop(std::uint8_t noteNumber) override;
    void stop(std::uint8_t noteNumber, std::uint8_t channel, MIDITimeStamp offset) override;
    void receivedMIDIController(std::uint8_t controller, std::uint8_t value, std::uint8_t channel,
                                SXMIDIPortID portID, MIDITimeStamp offset) override;
    void receivedMIDIAftertouch(std::uint8_t noteNumber, std::uint8_t pressure, std::uint8_t channel,
                                SXMIDIPortID portID, MIDITimeStamp offset) override;
    void receivedMIDIAftertouch(std::uint8_t pressure, std::uint8_t channel, SXMIDIPortID portID,
                                MIDITimeStamp offset) override;
    void receivedMIDIPitchWheel(std::uint16_t pitchWheelValue, std::uint8_t channel, SXMIDIPortID portID,
                                MIDITimeStamp offset) override;

  protected:
    friend class SXMIDIInstrument;
    SXAudioUnitInstrument() = default;

  private:
    /// The message to the wrapped unit, or the log line (from the caller's place) without one.
    void send(const std::function<void(AVAudioUnitMIDIInstrument &)> &message,
              const std::source_location &place = std::source_location::current());
};
