#pragma once

// Stereo echo of up to 2 s with feedback, a mix that weights the dry input, and a ping-pong
// mode in which the echoes alternate between left and right.

#include "Sonorix/Nodes/Effects/SXEffectNode.hpp"
#include "Sonorix/Nodes/Effects/StereoDelay/SXStereoDelayAudioUnit.hpp"

#include <memory>
#include <utility>

class SXStereoDelay : public SXEffectNode<SXStereoDelay, SXStereoDelayAudioUnit> {
    struct Key {
        explicit Key() = default;
    };

  public:
    static inline const AudioComponentDescription ComponentDescription = effectDescription("sdly");
    static constexpr std::pair<double, double> timeRange = SXStereoDelayParameters[0].range();
    static constexpr std::pair<double, double> feedbackRange = SXStereoDelayParameters[1].range();
    static constexpr std::pair<double, double> dryWetMixRange = SXStereoDelayParameters[2].range();
    static constexpr double defaultTime = 0.0;
    static constexpr double defaultFeedback = 0.0;
    static constexpr double defaultDryWetMix = 0.5;

    /// The lines always hold 2 s: maximumDelayTime is accepted and has no effect.
    static std::shared_ptr<SXStereoDelay> make(const std::shared_ptr<SXNode> &input = nullptr,
                                               double maximumDelayTime = 2.0, double time = defaultTime,
                                               double feedback = defaultFeedback,
                                               double dryWetMix = defaultDryWetMix, bool pingPong = false);
    explicit SXStereoDelay(Key, double time, double feedback, double dryWetMix, bool pingPong)
        : time_(time), feedback_(feedback), dryWetMix_(dryWetMix), pingPong_(pingPong)
    {
    }

    /// Seconds.
    double time() const noexcept { return time_; }
    void setTime(double value) { update(time_, value, timeParameter, SXStereoDelayDSP::timeAddress); }
    double feedback() const noexcept { return feedback_; }
    void setFeedback(double value)
    {
        update(feedback_, value, feedbackParameter, SXStereoDelayDSP::feedbackAddress);
    }
    /// The weight of the dry input.
    double dryWetMix() const noexcept { return dryWetMix_; }
    void setDryWetMix(double value)
    {
        update(dryWetMix_, value, dryWetMixParameter, SXStereoDelayDSP::dryWetMixAddress);
    }
    bool pingPong() const noexcept { return pingPong_; }
    void setPingPong(bool value)
    {
        double stored = pingPong_ ? 1.0 : 0.0;
        update(stored, value ? 1.0 : 0.0, pingPongParameter, SXStereoDelayDSP::pingPongAddress);
        pingPong_ = value;
    }
    /// Empties both lines; the dry part goes on.
    void clear()
    {
        if (internalAU) {
            internalAU->clear();
        }
    }

    std::shared_ptr<AUParameter> timeParameter;
    std::shared_ptr<AUParameter> feedbackParameter;
    std::shared_ptr<AUParameter> dryWetMixParameter;
    std::shared_ptr<AUParameter> pingPongParameter;

  private:
    double time_;
    double feedback_;
    double dryWetMix_;
    bool pingPong_;
};
