/*
 * Holds the mode as an atomic, so any thread can read it without a lock while MIDI input writes
 * it; subclasses react through the change hook.
 */
#pragma once

#include "Sonorix/MIDI/Listeners/SXMIDIListener.hpp"

#include <atomic>
#include <cstdint>

/// Follows Mono On (126) and Poly On (127) on any channel.
class SXMIDIMonoPolyListener : public SXMIDIListener {
  public:
    explicit SXMIDIMonoPolyListener(bool mono) : monoMode_(mono) {}

    bool monoMode() const noexcept { return monoMode_.load(); }

    void receivedMIDIController(std::uint8_t controller, std::uint8_t value, std::uint8_t channel,
                                MIDITimeStamp offset);
    void receivedMIDIController(std::uint8_t controller, std::uint8_t value, std::uint8_t channel,
                                SXMIDIPortID portID, MIDITimeStamp offset) override;
    // Runs on the thread that delivered the controller message, after monoMode() has its new
    // value.
    virtual void monoPolyChange() {}

  private:
    std::atomic<bool> monoMode_;
};
