#pragma once

// A high shelf: raises or lowers the band above its corner frequency by a linear gain.
// The corner frequency is published as "centerFrequency".

#include "Sonorix/Nodes/Effects/Filters/SXHighShelfParametricEqualizerFilterAudioUnit.hpp"
#include "Sonorix/Nodes/Effects/Filters/SXParametricEqualizerFilter.hpp"

#include <memory>
#include <utility>

class SXHighShelfParametricEqualizerFilter final
    : public SXParametricEqualizerFilter<SXHighShelfParametricEqualizerFilter,
                                         SXHighShelfParametricEqualizerFilterAudioUnit,
                                         SXHighShelfParametricEqualizerFilterParameters> {
  public:
    static inline const AudioComponentDescription ComponentDescription = effectDescription("peq2");
    static constexpr std::pair<double, double> centerFrequencyRange =
        SXHighShelfParametricEqualizerFilterParameters[0].range();
    static constexpr double defaultCenterFrequency =
        SXHighShelfParametricEqualizerFilterParameters[0].defaultValue;

    explicit SXHighShelfParametricEqualizerFilter(Key key) : SXParametricEqualizerFilter(key) {}

    /// Hz, as set.
    double centerFrequency() const { return value(0); }
    void setCenterFrequency(double value) { setValue(0, value); }
    std::shared_ptr<AUParameter> centerFrequencyParameter() const { return parameterHandle(0); }
};
