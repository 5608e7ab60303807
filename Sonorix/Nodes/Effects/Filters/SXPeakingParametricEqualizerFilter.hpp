/*
 * Gives the shared parametric equaliser base its peaking form by naming the audio unit and the
 * parameter table, and adds the centre frequency at address 0. The getter, the setter and the
 * parameter handle all go through that address, so they stay tied to the table's first row.
 */
#pragma once

// A peaking equaliser: raises or lowers a band around its centre frequency by a linear gain.

#include "Sonorix/Nodes/Effects/Filters/SXParametricEqualizerFilter.hpp"
#include "Sonorix/Nodes/Effects/Filters/SXPeakingParametricEqualizerFilterAudioUnit.hpp"

#include <memory>
#include <utility>

class SXPeakingParametricEqualizerFilter final
    : public SXParametricEqualizerFilter<SXPeakingParametricEqualizerFilter,
                                         SXPeakingParametricEqualizerFilterAudioUnit,
                                         SXPeakingParametricEqualizerFilterParameters> {
  public:
    static inline const AudioComponentDescription ComponentDescription = effectDescription("peq0");
    // Read from the table at compile time: 12 to 20000 Hz, with a default of 1000.
    static constexpr std::pair<double, double> centerFrequencyRange =
        SXPeakingParametricEqualizerFilterParameters[0].range();
    static constexpr double defaultCenterFrequency =
        SXPeakingParametricEqualizerFilterParameters[0].defaultValue;

    explicit SXPeakingParametricEqualizerFilter(Key key) : SXParametricEqualizerFilter(key) {}

    /// Hz, as set.
    double centerFrequency() const { return value(0); }
    void setCenterFrequency(double value) { setValue(0, value); }
    std::shared_ptr<AUParameter> centerFrequencyParameter() const { return parameterHandle(0); }
};
