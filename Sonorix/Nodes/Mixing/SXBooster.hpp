#pragma once

// Multiplies its input by a gain: one for the left channel, one for every other channel,
// ramped along the curve of its ramp type. Gains are never clamped.

#include "Sonorix/Internals/SXSettings.hpp"
#include "Sonorix/Nodes/Mixing/SXBoosterAudioUnit.hpp"
#include "Sonorix/Nodes/Mixing/SXBoosterDSP.hpp"
#include "Sonorix/Nodes/SXKernelNode.hpp"

class SXBooster final : public SXKernelBackedNode<SXBooster, SXBoosterAudioUnit> {
  public:
    static inline const AudioComponentDescription ComponentDescription = effectDescription("bstr");

    /// Both channel gains and `gain` take the argument; the node pushes its ramp duration and
    /// ramp type to the kernel.
    static std::shared_ptr<SXBooster> make(const std::shared_ptr<SXNode> &input = nullptr, double gain = 1.0);
    explicit SXBooster(Key key) : SXKernelBackedNode(key, SXBoosterParameters) {}

    /// The gain of both channels, as last set for both.
    double gain() const { return gain_; }
    /// An unchanged value sends nothing; the channel gains keep their stored values.
    void setGain(double gain);
    double dB() const;
    void setDB(double decibels);
    double leftGain() const { return value(0); }
    void setLeftGain(double gain) { setValue(0, gain); }
    double rightGain() const { return value(1); }
    void setRightGain(double gain) { setValue(1, gain); }
    std::shared_ptr<AUParameter> leftGainParameter() const { return parameterHandle(0); }
    std::shared_ptr<AUParameter> rightGainParameter() const { return parameterHandle(1); }

    SXSettings::RampType rampType() const { return rampType_; }
    void setRampType(SXSettings::RampType type);

  protected:
    void pushInitialValues() override;

  private:
    SXSettings::RampType rampType_ = SXSettings::RampType::linear;
    double gain_ = 1.0;
};
