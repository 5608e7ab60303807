/*
 * Adds a chorus mode to the shared modulated delay node, which holds frequency, depth, feedback
 * and mix. The mode is an int here but travels to the kernel as a number at its own address, so
 * make and setChorusMode convert it.
 */
#pragma once

// Chorus: a 3.518 … 24 ms delay swept by a sine around its centre, mixed with the dry signal.

#include "Sonorix/Nodes/Effects/ModulatedDelay/SXChorusAudioUnit.hpp"
#include "Sonorix/Nodes/Effects/ModulatedDelay/SXModulatedDelayNode.hpp"

#include <memory>
#include <utility>

class SXChorus : public SXModulatedDelayNode<SXChorus, SXChorusAudioUnit> {
    // Private, with an explicit constructor, so outside code can neither name it nor pass empty
    // braces for it; new nodes come through make.
    struct Key {
        explicit Key() = default;
    };

  public:
    static inline const AudioComponentDescription ComponentDescription = effectDescription("chrs");
    static constexpr std::pair<double, double> frequencyRange = SXChorusParameters[0].range();
    static constexpr std::pair<double, double> depthRange = SXChorusParameters[1].range();
    static constexpr std::pair<double, double> feedbackRange = SXChorusParameters[2].range();
    static constexpr std::pair<double, double> dryWetMixRange = SXChorusParameters[3].range();
    static constexpr double defaultFrequency = kSXChorus_DefaultFrequency;
    static constexpr double defaultDepth = kSXChorus_DefaultDepth;
    static constexpr double defaultFeedback = kSXChorus_DefaultFeedback;
    static constexpr double defaultDryWetMix = kSXChorus_DefaultDryWetMix;
    static constexpr int defaultChorusMode = 0;

    static std::shared_ptr<SXChorus> make(const std::shared_ptr<SXNode> &input = nullptr,
                                          double frequency = defaultFrequency, double depth = defaultDepth,
                                          double feedback = defaultFeedback, double dryWetMix = defaultDryWetMix,
                                          int chorusMode = defaultChorusMode);
    // Public because std::make_shared has to reach it; the Key argument keeps other callers out.
    explicit SXChorus(Key, double frequency, double depth, double feedback, double dryWetMix, int chorusMode)
        : SXModulatedDelayNode(frequency, depth, feedback, dryWetMix), chorusMode_(chorusMode)
    {
    }

    int chorusMode() const noexcept { return chorusMode_; }
    void setChorusMode(int value)
    {
        // update is given a double, so a temporary carries the old mode in, and the int member is
        // then set from the argument. The member must not be overwritten first, or update would
        // see the new value as the old one.
        double stored = chorusMode_;
        update(stored, double(value), chorusModeParameter, SXModulatedDelayDSP::chorusModeAddress);
        chorusMode_ = value;
    }

    // Filled in by make when setUp yields a parameter tree; empty until then.
    std::shared_ptr<AUParameter> chorusModeParameter;

  private:
    int chorusMode_;
};
