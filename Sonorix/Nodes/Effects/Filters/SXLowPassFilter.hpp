#pragma once

// A resonant low-pass filter over the system low-pass unit, with a dry/wet mix.

#include "Sonorix/Core/AudioComponentDescription+Sonorix.hpp"
#include "Sonorix/Nodes/Effects/Filters/SXSystemFilter.hpp"

#include <memory>
#include <utility>

class SXLowPassFilter final : public SXSystemFilter {
    struct Key {};

  public:
    static inline const AudioComponentDescription ComponentDescription =
        appleEffectDescription(fourCharCode("lpas"));
    /// What the setters limit to.
    static constexpr std::pair<double, double> cutoffFrequencyLimits{10, 22050};
    static constexpr std::pair<double, double> resonanceLimits{-20, 40};
    static constexpr double defaultCutoffFrequency = 6900;
    static constexpr double defaultResonance = 0;

    /// Fed by the input when one is given; both values are sent to the unit as given.
    static std::shared_ptr<SXLowPassFilter> make(const std::shared_ptr<SXNode> &input = nullptr,
                                                 double cutoffFrequency = defaultCutoffFrequency,
                                                 double resonance = defaultResonance);
    SXLowPassFilter(Key, const std::shared_ptr<SXNode> &input, double cutoffFrequency, double resonance)
        : SXSystemFilter(ComponentDescription, input, cutoffFrequency, resonance, cutoffFrequencyLimits,
                         resonanceLimits)
    {
    }

    /// dB, as last stored.
    double resonance() const { return second(); }
    void setResonance(double decibels) { setSecond(decibels); }
};
