#pragma once

#include "Platform/CoreMIDI/MIDINotification.hpp"
#include "Platform/CoreMIDI/MIDIPacket.hpp"

#include <cstdint>
#include <optional>
#include <span>

/// The unique ID of the source a message came from, when known.
using SXMIDIPortID = std::optional<MIDIUniqueID>;

/// Receives decoded MIDI input. Every operation has a default, so an adopter implements only
/// what it cares about; the defaults ignore channel and system messages. Called on the
/// threads that deliver MIDI input, without any lock: an adopter guards its own state.
class SXMIDIListener {
  public:
    virtual ~SXMIDIListener() = default;

    virtual void receivedMIDINoteOn(std::uint8_t noteNumber, std::uint8_t velocity, std::uint8_t channel,
                                    SXMIDIPortID portID, MIDITimeStamp offset);
    virtual void receivedMIDINoteOff(std::uint8_t noteNumber, std::uint8_t velocity, std::uint8_t channel,
                                     SXMIDIPortID portID, MIDITimeStamp offset);
    virtual void receivedMIDIController(std::uint8_t controller, std::uint8_t value, std::uint8_t channel,
                                        SXMIDIPortID portID, MIDITimeStamp offset);
    /// Polyphonic aftertouch.
    virtual void receivedMIDIAftertouch(std::uint8_t noteNumber, std::uint8_t pressure, std::uint8_t channel,
                                        SXMIDIPortID portID, MIDITimeStamp offset);
    /// Channel aftertouch.
    virtual void receivedMIDIAftertouch(std::uint8_t pressure, std::uint8_t channel, SXMIDIPortID portID,
                                        MIDITimeStamp offset);
    virtual void receivedMIDIPitchWheel(std::uint16_t pitchWheelValue, std::uint8_t channel,
                                        SXMIDIPortID portID, MIDITimeStamp offset);
    virtual void receivedMIDIProgramChange(std::uint8_t program, std::uint8_t channel, SXMIDIPortID portID,
                                           MIDITimeStamp offset);
    virtual void receivedMIDISystemCommand(std::span<const std::uint8_t> data, SXMIDIPortID portID,
                                           MIDITimeStamp offset);
    virtual void receivedMIDISetupChange();
    /// Logs "MIDI Property Has Changed.".
    virtual void receivedMIDIPropertyChange(const MIDIObjectPropertyChangeNotification &propertyChangeInfo);
    /// Logs "MIDI Notification received.".
    virtual void receivedMIDINotification(const MIDINotification &notification);

    /// True exactly when both are the same object; lists remove members by it.
    bool isEqualTo(const SXMIDIListener &other) const noexcept { return this == &other; }

  protected:
    SXMIDIListener() = default;
    SXMIDIListener(const SXMIDIListener &) = default;
    SXMIDIListener &operator=(const SXMIDIListener &) = default;
};
