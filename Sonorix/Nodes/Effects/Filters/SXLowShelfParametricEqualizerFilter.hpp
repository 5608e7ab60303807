#pragma once

// A low shelf: raises or lowers the band below its corner frequency by a linear gain.

#include "Sonorix/Nodes/Effects/Filters/SXLowShelfParametricEqualizerFilterAudioUnit.hpp"
#include "Sonorix/Nodes/SXKernelNode.hpp"

#include <memory>
#include <utility>

class SXLowShelfParametricEqualizerFilter final
    : public SXKernelBackedNode<SXLowShelfParametricEqualizerFilter,
                                SXLowShelfParametricEqualizerFilterAudioUnit> {
  public:
    static inline const AudioComponentDescription ComponentDescription = effectDescription("peq1");
    static constexpr std::pair<double, double> cornerFrequencyRange =
        SXLowShelfParametricEqualizerFilterParameters[0].range();
    static constexpr double defaultCornerFrequency =
        SXLowShelfParametricEqualizerFilterParameters[0].defaultValue;
    static constexpr std::pair<double, double> gainRange =
        SXLowShelfParametricEqualizerFilterParameters[1].range();
    static constexpr double defaultGain = SXLowShelfParametricEqualizerFilterParameters[1].defaultValue;
    static constexpr std::pair<double, double> qRange =
        SXLowShelfParametricEqualizerFilterParameters[2].range();
    static constexpr double defaultQ = SXLowShelfParametricEqualizerFilterParameters[2].defaultValue;

    /// Filters the input (when given); the values go to the kernel as given, which clamps them.
    static std::shared_ptr<SXLowShelfParametricEqualizerFilter>
    make(const std::shared_ptr<SXNode> &input = nullptr, double cornerFrequency = defaultCornerFrequency,
         double gain = defaultGain, double q = defaultQ);
    explicit SXLowShelfParametricEqualizerFilter(Key key)
        : SXKernelBackedNode(key, SXLowShelfParametricEqualizerFilterParameters)
    {
    }

    // The values as set; the kernel works with them clamped to their ranges.
    double cornerFrequency() const { return value(0); }
    void setCornerFrequency(double value) { setValue(0, value); }
    std::shared_ptr<AUParameter> cornerFrequencyParameter() const { return parameterHandle(0); }

    double gain() const { return value(1); }
    void setGain(double value) { setValue(1, value); }
    std::shared_ptr<AUParameter> gainParameter() const { return parameterHandle(1); }

    double q() const { return value(2); }
    void setQ(double value) { setValue(2, value); }
    std::shared_ptr<AUParameter> qParameter() const { return parameterHandle(2); }
};
