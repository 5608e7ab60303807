#pragma once

// Auto-wah: a resonant filter steered by the input's envelope, with a dry/wet mix and a level.

#include "Sonorix/Nodes/Effects/SXAutoWahAudioUnit.hpp"
#include "Sonorix/Nodes/SXKernelNode.hpp"

class SXAutoWah final : public SXKernelBackedNode<SXAutoWah, SXAutoWahAudioUnit> {
  public:
    static inline const AudioComponentDescription ComponentDescription = effectDescription("awah");
    static constexpr std::pair<double, double> wahRange = SXAutoWahParameters[0].range();
    static constexpr std::pair<double, double> mixRange = SXAutoWahParameters[1].range();
    static constexpr std::pair<double, double> amplitudeRange = SXAutoWahParameters[2].range();
    static constexpr double defaultWah = SXAutoWahParameters[0].defaultValue;
    static constexpr double defaultMix = SXAutoWahParameters[1].defaultValue;
    static constexpr double defaultAmplitude = SXAutoWahParameters[2].defaultValue;

    /// Fed by the input (when given); the kernel clamps what it takes, the node keeps the values as set.
    static std::shared_ptr<SXAutoWah> make(const std::shared_ptr<SXNode> &input = nullptr,
                                           double wah = defaultWah, double mix = defaultMix,
                                           double amplitude = defaultAmplitude);
    explicit SXAutoWah(Key key) : SXKernelBackedNode(key, SXAutoWahParameters) {}

    double wah() const { return value(0); }
    void setWah(double value) { setValue(0, value); }
    /// 0 … 1; the module gets it in percent.
    double mix() const { return value(1); }
    void setMix(double value) { setValue(1, value); }
    double amplitude() const { return value(2); }
    void setAmplitude(double value) { setValue(2, value); }
    std::shared_ptr<AUParameter> wahParameter() const { return parameterHandle(0); }
    std::shared_ptr<AUParameter> mixParameter() const { return parameterHandle(1); }
    std::shared_ptr<AUParameter> amplitudeParameter() const { return parameterHandle(2); }
};
