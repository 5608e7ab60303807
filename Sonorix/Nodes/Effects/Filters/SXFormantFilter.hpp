#pragma once

// A formant filter: a resonance whose impulse response rises over the attack time and dies
// away over the decay time.

#include "Sonorix/Nodes/Effects/Filters/SXFormantFilterAudioUnit.hpp"
#include "Sonorix/Nodes/SXKernelNode.hpp"

#include <memory>
#include <utility>

class SXFormantFilter final : public SXKernelBackedNode<SXFormantFilter, SXFormantFilterAudioUnit> {
  public:
    static inline const AudioComponentDescription ComponentDescription = effectDescription("fofi");
    static constexpr std::pair<double, double> centerFrequencyRange = SXFormantFilterParameters[0].range();
    static constexpr double defaultCenterFrequency = SXFormantFilterParameters[0].defaultValue;
    static constexpr std::pair<double, double> attackDurationRange = SXFormantFilterParameters[1].range();
    static constexpr double defaultAttackDuration = SXFormantFilterParameters[1].defaultValue;
    static constexpr std::pair<double, double> decayDurationRange = SXFormantFilterParameters[2].range();
    static constexpr double defaultDecayDuration = SXFormantFilterParameters[2].defaultValue;

    /// Filters the input (when given); the values go to the kernel as given, which clamps them.
    static std::shared_ptr<SXFormantFilter> make(const std::shared_ptr<SXNode> &input = nullptr,
                                                 double centerFrequency = defaultCenterFrequency,
                                                 double attackDuration = defaultAttackDuration,
                                                 double decayDuration = defaultDecayDuration);
    explicit SXFormantFilter(Key key) : SXKernelBackedNode(key, SXFormantFilterParameters) {}

    // The values as set; the kernel works with them clamped to their ranges.
    double centerFrequency() const { return value(0); }
    void setCenterFrequency(double value) { setValue(0, value); }
    std::shared_ptr<AUParameter> centerFrequencyParameter() const { return parameterHandle(0); }

    double attackDuration() const { return value(1); }
    void setAttackDuration(double value) { setValue(1, value); }
    std::shared_ptr<AUParameter> attackDurationParameter() const { return parameterHandle(1); }

    double decayDuration() const { return value(2); }
    void setDecayDuration(double value) { setValue(2, value); }
    std::shared_ptr<AUParameter> decayDurationParameter() const { return parameterHandle(2); }
};
