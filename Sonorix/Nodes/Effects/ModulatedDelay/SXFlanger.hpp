/*
 * Defines the flanger node as the shared modulated delay node bound to the flanger's unit. Callers
 * go through make, which constructs the node and then sets up its unit. The ranges come from the
 * flanger's parameter table and the defaults from its constants.
 */
#pragma once

// Flanger: a 0.01 … 10 ms delay swept upwards from its shortest value by a triangle, with
// feedback that may be negative.

#include "Sonorix/Nodes/Effects/ModulatedDelay/SXFlangerAudioUnit.hpp"
#include "Sonorix/Nodes/Effects/ModulatedDelay/SXModulatedDelayNode.hpp"

#include <memory>
#include <utility>

class SXFlanger : public SXModulatedDelayNode<SXFlanger, SXFlangerAudioUnit> {
    // Private, so outside code cannot name it, while the constructor stays public for
    // std::make_shared.
    struct Key {
        explicit Key() = default;
    };

  public:
    static inline const AudioComponentDescription ComponentDescription = effectDescription("flgr");
    // Rows are picked by position, so reordering SXFlangerParameters would mix up the ranges.
    static constexpr std::pair<double, double> frequencyRange = SXFlangerParameters[0].range();
    static constexpr std::pair<double, double> depthRange = SXFlangerParameters[1].range();
    static constexpr std::pair<double, double> feedbackRange = SXFlangerParameters[2].range();
    static constexpr std::pair<double, double> dryWetMixRange = SXFlangerParameters[3].range();
    static constexpr double defaultFrequency = kSXFlanger_DefaultFrequency;
    static constexpr double defaultDepth = kSXFlanger_DefaultDepth;
    static constexpr double defaultFeedback = kSXFlanger_DefaultFeedback;
    static constexpr double defaultDryWetMix = kSXFlanger_DefaultDryWetMix;

    static std::shared_ptr<SXFlanger> make(const std::shared_ptr<SXNode> &input = nullptr,
                                           double frequency = defaultFrequency, double depth = defaultDepth,
                                           double feedback = defaultFeedback, double dryWetMix = defaultDryWetMix);
    explicit SXFlanger(Key, double frequency, double depth, double feedback, double dryWetMix)
        : SXModulatedDelayNode(frequency, depth, feedback, dryWetMix)
    {
    }

};
