#pragma once

// A synthesised kick drum: a sine falling from 120 to 40 Hz in 30 ms under a 0.3 s linear
// decay, through a ladder low-pass. Each hit, from the node's MIDI input or from `play`,
// sets the filter from its velocity and restarts the patch; notes never end.

#include "Sonorix/MIDI/SXMIDIInstrument.hpp"
#include "Sonorix/Nodes/Effects/Filters/SXMoogLadder.hpp"
#include "Sonorix/Nodes/Generators/OperationGenerator/SXOperationGenerator.hpp"

#include <memory>
#include <optional>
#include <string>

class SXSynthKick final : public SXMIDIInstrument {
  public:
    /// The MIDI input takes the name given, or "Sonorix MIDI Instrument".
    static std::shared_ptr<SXSynthKick> make(const std::optional<std::string> &midiInputName = std::nullopt);
    /// The kick's sound before the filter.
    static SXOperation operation();

    using SXMIDIInstrument::stop;
    using SXPolyphonicNode::play;
    /// Cutoff 300 + 366·v Hz and resonance 1 − v, with v = velocity / 127; then the hit.
    void play(std::uint8_t noteNumber, std::uint8_t velocity, std::uint8_t channel, double perNoteAdjustment) override;
    /// A hit lasts as its patch does: nothing to stop.
    void stop(std::uint8_t) override {}

    std::shared_ptr<SXOperationGenerator> generator;
    std::shared_ptr<SXMoogLadder> filter;
};
