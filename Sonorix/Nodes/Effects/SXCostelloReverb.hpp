#pragma once

// Costello reverb: a stereo feedback-delay-network reverb; started, its output is the wet signal only.

#include "Sonorix/Nodes/Effects/SXCostelloReverbAudioUnit.hpp"
#include "Sonorix/Nodes/Effects/SXEffectNode.hpp"

#include <memory>
#include <utility>

class SXCostelloReverb : public SXEffectNode<SXCostelloReverb, SXCostelloReverbAudioUnit> {
    struct Key {};

  public:
    static inline const AudioComponentDescription ComponentDescription = effectDescription("rvsc");
    static constexpr std::pair<double, double> feedbackRange = SXCostelloReverbParameters[0].range();
    static constexpr std::pair<double, double> cutoffFrequencyRange = SXCostelloReverbParameters[1].range();
    static constexpr double defaultFeedback = 0.6;
    static constexpr double defaultCutoffFrequency = 4000.0;

    /// Fed by the input (when given). The unit is ready when this returns, unless it could
    /// not be made: then the node only stores its values.
    static std::shared_ptr<SXCostelloReverb> make(const std::shared_ptr<SXNode> &input = nullptr,
                                                  double feedback = defaultFeedback,
                                                  double cutoffFrequency = defaultCutoffFrequency);
    SXCostelloReverb(Key, double feedback, double cutoffFrequency)
        : feedback_(feedback), cutoffFrequency_(cutoffFrequency)
    {
    }

    /// 0 … 1, the loop gain.
    double feedback() const noexcept { return feedback_; }
    void setFeedback(double value)
    {
        update(feedback_, value, feedbackParameter, SXCostelloReverbDSP::feedback);
    }
    /// Hz, of the loop low-pass.
    double cutoffFrequency() const noexcept { return cutoffFrequency_; }
    void setCutoffFrequency(double value)
    {
        update(cutoffFrequency_, value, cutoffFrequencyParameter, SXCostelloReverbDSP::cutoffFrequency);
    }

    /// Presets: each sets the cutoff, then the feedback, through the setters.
    void presetShortTailCostelloReverb();
    void presetLowRingingLongTailCostelloReverb();
    /// Logs the current values as the source of a new preset operation.
    void printCurrentValuesAsPreset() const;

    std::shared_ptr<AUParameter> feedbackParameter;
    std::shared_ptr<AUParameter> cutoffFrequencyParameter;

  private:
    double feedback_;
    double cutoffFrequency_;
};
