#pragma once

// A high shelf: raises or lowers the band above its corner frequency by a linear gain.
// The corner frequency is published as "centerFrequency".

#include "Sonorix/Nodes/Effects/Filters/SXHighShelfParametricEqualizerFilterAudioUnit.hpp"
#include "Sonorix/Nodes/SXKernelNode.hpp"

#include <memory>
#include <utility>

class SXHighShelfParametricEqualizerFilter final
    : public SXKernelBackedNode<SXHighShelfParametricEqualizerFilter,
                                SXHighShelfParametricEqualizerFilterAudioUnit> {
  public:
    static inline const AudioComponentDescription ComponentDescription = effectDescription("peq2");
    static constexpr std::pair<double, double> centerFrequencyRange =
        SXHighShelfParametricEqualizerFilterParameters[0].range();
    static constexpr double defaultCenterFrequency =
        SXHighShelfParametricEqualizerFilterParameters[0].defaultValue;
    static constexpr std::pair<double, double> gainRange =
        SXHighShelfParametricEqualizerFilterParameters[1].range();
    static constexpr double defaultGain = SXHighShelfParametricEqualizerFilterParameters[1].defaultValue;
    static constexpr std::pair<double, double> qRange =
        SXHighShelfParametricEqualizerFilterParameters[2].range();
    static constexpr double defaultQ = SXHighShelfParametricEqualizerFilterParameters[2].defaultValue;

    /// Filters the input (when given); the values go to the kernel as given, which clamps them.
    static std::shared_ptr<SXHighShelfParametricEqualizerFilter>
    make(const std::shared_ptr<SXNode> &input = nullptr, double centerFrequency = defaultCenterFrequency,
         double gain = defaultGain, double q = defaultQ);
    explicit SXHighShelfParametricEqualizerFilter(Key key)
        : SXKernelBackedNode(key, SXHighShelfParametricEqualizerFilterParameters)
    {
    }

    // The values as set; the kernel works with them clamped to their ranges.
    double centerFrequency() const { return value(0); }
    void setCenterFrequency(double value) { setValue(0, value); }
    std::shared_ptr<AUParameter> centerFrequencyParameter() const { return parameterHandle(0); }

    double gain() const { return value(1); }
    void setGain(double value) { setValue(1, value); }
    std::shared_ptr<AUParameter> gainParameter() const { return parameterHandle(1); }

    double q() const { return value(2); }
    void setQ(double value) { setValue(2, value); }
    std::shared_ptr<AUParameter> qParameter() const { return parameterHandle(2); }
};
