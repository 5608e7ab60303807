#pragma once

// A peaking equaliser: raises or lowers a band around its centre frequency by a linear gain.

#include "Sonorix/Nodes/Effects/Filters/SXPeakingParametricEqualizerFilterAudioUnit.hpp"
#include "Sonorix/Nodes/SXKernelNode.hpp"

#include <memory>
#include <utility>

class SXPeakingParametricEqualizerFilter final
    : public SXKernelBackedNode<SXPeakingParametricEqualizerFilter,
                                SXPeakingParametricEqualizerFilterAudioUnit> {
  public:
    static inline const AudioComponentDescription ComponentDescription = effectDescription("peq0");
    static constexpr std::pair<double, double> centerFrequencyRange =
        SXPeakingParametricEqualizerFilterParameters[0].range();
    static constexpr double defaultCenterFrequency =
        SXPeakingParametricEqualizerFilterParameters[0].defaultValue;
    static constexpr std::pair<double, double> gainRange =
        SXPeakingParametricEqualizerFilterParameters[1].range();
    static constexpr double defaultGain = SXPeakingParametricEqualizerFilterParameters[1].defaultValue;
    static constexpr std::pair<double, double> qRange =
        SXPeakingParametricEqualizerFilterParameters[2].range();
    static constexpr double defaultQ = SXPeakingParametricEqualizerFilterParameters[2].defaultValue;

    /// Filters the input (when given); the values go to the kernel as given, which clamps them.
    static std::shared_ptr<SXPeakingParametricEqualizerFilter>
    make(const std::shared_ptr<SXNode> &input = nullptr, double centerFrequency = defaultCenterFrequency,
         double gain = defaultGain, double q = defaultQ);
    explicit SXPeakingParametricEqualizerFilter(Key key)
        : SXKernelBackedNode(key, SXPeakingParametricEqualizerFilterParameters)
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
