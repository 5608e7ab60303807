#pragma once

#include "Sonorix/MIDI/SXMIDIEvent.hpp"

#include <vector>

/// May rewrite the events decoded from each packet before they are dispatched.
class SXMIDITransformer {
  public:
    virtual ~SXMIDITransformer() = default;

    /// Logs "MIDI Transformer called" and returns the events unchanged.
    virtual std::vector<SXMIDIEvent> transform(std::vector<SXMIDIEvent> eventList);

    bool isEqualTo(const SXMIDITransformer &other) const noexcept { return this == &other; }

  protected:
    SXMIDITransformer() = default;
    SXMIDITransformer(const SXMIDITransformer &) = default;
    SXMIDITransformer &operator=(const SXMIDITransformer &) = default;
};
