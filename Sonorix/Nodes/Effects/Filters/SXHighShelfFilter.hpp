#pragma once

// A high shelf over the system high-shelf unit, with a dry/wet mix.

#include "Sonorix/Core/AudioComponentDescription+Sonorix.hpp"
#include "Sonorix/Nodes/Effects/Filters/SXSystemFilter.hpp"

#include <memory>
#include <utility>

class SXHighShelfFilter final : public SXSystemFilter {
    struct Key {};

  public:
    static inline const AudioComponentDescription ComponentDescription =
        appleEffectDescription(fourCharCode("hshf"));
    /// What the setters limit to.
    static constexpr std::pair<double, double> cutoffFrequencyLimits{10000, 22050};
    static constexpr std::pair<double, double> gainLimits{-40, 40};
    static constexpr double defaultCutoffFrequency = 10000;
    static constexpr double defaultGain = 0;

    /// Fed by the input when one is given; both values are sent to the unit as given.
    static std::shared_ptr<SXHighShelfFilter> make(const std::shared_ptr<SXNode> &input = nullptr,
                                                   double cutOffFrequency = defaultCutoffFrequency,
                                                   double gain = defaultGain);
    SXHighShelfFilter(Key, const std::shared_ptr<SXNode> &input, double cutoffFrequency, double gain)
        : SXSystemFilter(ComponentDescription, input, cutoffFrequency, gain, cutoffFrequencyLimits,
                         gainLimits)
    {
    }

    /// dB, as last stored.
    double gain() const { return second(); }
    void setGain(double decibels) { setSecond(decibels); }
};
