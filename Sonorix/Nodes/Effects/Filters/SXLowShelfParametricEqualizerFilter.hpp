/*
 * Fits the shared equaliser node to a low shelf by supplying its table and audio unit, and adds
 * named access to the frequency in slot 0; gain and q stay with the base.
 */
#pragma once

// A low shelf: raises or lowers the band below its corner frequency by a linear gain.

#include "Sonorix/Nodes/Effects/Filters/SXLowShelfParametricEqualizerFilterAudioUnit.hpp"
#include "Sonorix/Nodes/Effects/Filters/SXParametricEqualizerFilter.hpp"

#include <memory>
#include <utility>

class SXLowShelfParametricEqualizerFilter final
    : public SXParametricEqualizerFilter<SXLowShelfParametricEqualizerFilter,
                                         SXLowShelfParametricEqualizerFilterAudioUnit,
                                         SXLowShelfParametricEqualizerFilterParameters> {
  public:
    static inline const AudioComponentDescription ComponentDescription = effectDescription("peq1");
    // Taken from the table at compile time, so a changed limit there carries over here.
    static constexpr std::pair<double, double> cornerFrequencyRange =
        SXLowShelfParametricEqualizerFilterParameters[0].range();
    static constexpr double defaultCornerFrequency =
        SXLowShelfParametricEqualizerFilterParameters[0].defaultValue;

    // The base constructor adds the table itself, so the key is all it needs.
    explicit SXLowShelfParametricEqualizerFilter(Key key) : SXParametricEqualizerFilter(key) {}

    /// Hz, as set.
    double cornerFrequency() const { return value(0); }
    void setCornerFrequency(double value) { setValue(0, value); }
    std::shared_ptr<AUParameter> cornerFrequencyParameter() const { return parameterHandle(0); }
};
