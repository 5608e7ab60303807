/*
 * Exposes the three-pole low-pass as a node whose accessors reach their parameters by address:
 * distortion at 0, the cutoff at 1 and the resonance at 2. The same numbers index the parameter
 * table and the values the kernel module's apply reads, so a change of order must be made in all
 * of these places and in make.
 */
#pragma once

// A three-pole (18 dB per octave) resonant low-pass filter with distortion, which comes first.

#include "Sonorix/Nodes/Effects/Filters/SXThreePoleLowpassFilterAudioUnit.hpp"
#include "Sonorix/Nodes/SXKernelNode.hpp"

#include <memory>
#include <utility>

class SXThreePoleLowpassFilter final
    : public SXKernelBackedNode<SXThreePoleLowpassFilter, SXThreePoleLowpassFilterAudioUnit> {
  public:
    static inline const AudioComponentDescription ComponentDescription = effectDescription("lp18");
    // Taken from the table's rows at compile time, so these constants cannot drift from the limits
    // the table states.
    static constexpr std::pair<double, double> distortionRange =
        SXThreePoleLowpassFilterParameters[0].range();
    static constexpr double defaultDistortion = SXThreePoleLowpassFilterParameters[0].defaultValue;
    // Row 1, not row 0 as in the other cutoff filters' tables: 12 to 20000 Hz, with a default of
    // 1500.
    static constexpr std::pair<double, double> cutoffFrequencyRange =
        SXThreePoleLowpassFilterParameters[1].range();
    static constexpr double defaultCutoffFrequency = SXThreePoleLowpassFilterParameters[1].defaultValue;
    static constexpr std::pair<double, double> resonanceRange = SXThreePoleLowpassFilterParameters[2].range();
    static constexpr double defaultResonance = SXThreePoleLowpassFilterParameters[2].defaultValue;

    /// Filters the input (when given); the values go to the kernel as given, which clamps them.
    static std::shared_ptr<SXThreePoleLowpassFilter> make(const std::shared_ptr<SXNode> &input = nullptr,
                                                          double distortion = defaultDistortion,
                                                          double cutoffFrequency = defaultCutoffFrequency,
                                                          double resonance = defaultResonance);
    // The audio unit is built on this same table, so both sides share one set of addresses.
    explicit SXThreePoleLowpassFilter(Key key) : SXKernelBackedNode(key, SXThreePoleLowpassFilterParameters)
    {
    }

    // The values as set; the kernel works with them clamped to their ranges.
    double distortion() const { return value(0); }
    void setDistortion(double value) { setValue(0, value); }
    std::shared_ptr<AUParameter> distortionParameter() const { return parameterHandle(0); }

    double cutoffFrequency() const { return value(1); }
    void setCutoffFrequency(double value) { setValue(1, value); }
    std::shared_ptr<AUParameter> cutoffFrequencyParameter() const { return parameterHandle(1); }

    double resonance() const { return value(2); }
    // A resonance of 3 reads back as 3, while the kernel uses 2, the top of its range.
    void setResonance(double value) { setValue(2, value); }
    std::shared_ptr<AUParameter> resonanceParameter() const { return parameterHandle(2); }
};
