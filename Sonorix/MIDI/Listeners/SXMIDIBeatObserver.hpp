/*
 * Callback interface through which position counting reaches its users. A transport start or
 * continue first brings preparePlay, then startFirstBeat once a quarter note opens; quanta,
 * quarter notes and MIDI beats follow as clocks arrive.
 */
#pragma once

#include <cstdint>

/// Told of musical positions by the clock listener; every default does nothing.
class SXMIDIBeatObserver {
  public:
    virtual ~SXMIDIBeatObserver() = default;

    virtual void preparePlay(bool continue_) { (void)continue_; }
    virtual void startFirstBeat(bool continue_) { (void)continue_; }
    virtual void stopSRT() {}
    virtual void receivedBeatEvent(std::uint64_t beat) { (void)beat; }
    // Also sent while the transport is not playing; the quarter note and beat then repeat their
    // last values while quantum keeps rising.
    virtual void receivedQuantum(std::uint64_t time, std::uint8_t quarterNote, std::uint64_t beat,
                                 std::uint64_t quantum)
    {
        (void)time, (void)quarterNote, (void)beat, (void)quantum;
    }
    // The count runs from 1 to 4 and wraps.
    virtual void receivedQuarterNoteBeat(std::uint8_t quarterNote) { (void)quarterNote; }

    bool isEqualTo(const SXMIDIBeatObserver &other) const noexcept { return this == &other; }

  protected:
    SXMIDIBeatObserver() = default;
    SXMIDIBeatObserver(const SXMIDIBeatObserver &) = default;
    SXMIDIBeatObserver &operator=(const SXMIDIBeatObserver &) = default;
};
