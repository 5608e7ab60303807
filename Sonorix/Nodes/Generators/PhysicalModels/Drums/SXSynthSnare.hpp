#pragma once

// A synthesised snare drum: white noise under a linear decay of `duration` seconds, through
// a ladder low-pass at resonance 0.5. Each hit, from the node's MIDI input (named "Sonorix
// MIDI Instrument") or from `play`, sets the cutoff from its velocity and restarts the patch.

#include "Sonorix/MIDI/SXMIDIInstrument.hpp"
#include "Sonorix/Nodes/Effects/Filters/SXMoogLadder.hpp"
#include "Sonorix/Nodes/Generators/OperationGenerator/SXOperationGenerator.hpp"

#include <atomic>
#include <memory>

class SXSynthSnare final : public SXMIDIInstrument {
  public:
    /// The decay is fixed here: changing `duration` later changes nothing that sounds. The
    /// resonance is kept and nothing reads it.
    static std::shared_ptr<SXSynthSnare> make(double duration, double resonance);
    /// The snare's sound before the filter.
    static SXOperation operation(double duration);

    using SXMIDIInstrument::stop;
    using SXPolyphonicNode::play;
    /// Cutoff 300 + 1600·v Hz, with v = velocity / 127, kept in `cutoff`; then the hit.
    void play(std::uint8_t noteNumber, std::uint8_t velocity, std::uint8_t channel, double perNoteAdjustment) override;
    /// A hit lasts as its patch does: nothing to stop.
    void stop(std::uint8_t) override {}

    std::shared_ptr<SXOperationGenerator> generator;
    std::shared_ptr<SXMoogLadder> filter;
    double duration = 0.143;
    std::atomic<double> cutoff{1666}; // written by hits, which may come from the MIDI thread
    double resonance = 0;
};
