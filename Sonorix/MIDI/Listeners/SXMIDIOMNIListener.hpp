#pragma once

#include "Sonorix/MIDI/Listeners/SXMIDIListener.hpp"

#include <atomic>
#include <cstdint>

/// Follows Omni Off (124) and Omni On (125) on any channel.
class SXMIDIOMNIListener : public SXMIDIListener {
  public:
    explicit SXMIDIOMNIListener(bool omni) : omniMode_(omni) {}

    bool omniMode() const noexcept { return omniMode_.load(); }

    /// Only the controller number is consulted.
    void receivedMIDIController(std::uint8_t controller, std::uint8_t value, std::uint8_t channel,
                                MIDITimeStamp offset);
    void receivedMIDIController(std::uint8_t controller, std::uint8_t value, std::uint8_t channel,
                                SXMIDIPortID portID, MIDITimeStamp offset) override;
    /// Sent after a real change only, once the mode has its new value.
    virtual void omniStateChange() {}

  private:
    std::atomic<bool> omniMode_;
};
