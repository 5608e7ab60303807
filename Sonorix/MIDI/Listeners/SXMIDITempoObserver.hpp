#pragma once

#include <string>

/// Told of the incoming clock's tempo and of clock arriving or stopping; every default does
/// nothing.
class SXMIDITempoObserver {
  public:
    virtual ~SXMIDITempoObserver() = default;

    /// Timing clock has begun to arrive.
    virtual void midiClockLeaderMode() {}
    /// No timing clock is arriving; also sent once when the tempo listener is made.
    virtual void midiClockLeaderEnabled() {}
    virtual void receivedTempo(double bpm, const std::string &label) { (void)bpm, (void)label; }

    bool isEqualTo(const SXMIDITempoObserver &other) const noexcept { return this == &other; }

  protected:
    SXMIDITempoObserver() = default;
    SXMIDITempoObserver(const SXMIDITempoObserver &) = default;
    SXMIDITempoObserver &operator=(const SXMIDITempoObserver &) = default;
};
