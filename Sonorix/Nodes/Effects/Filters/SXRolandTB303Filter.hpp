/*
 * Exposes a four-parameter filter as a node: make hands over the starting values, and afterwards a
 * getter, a setter and an AUParameter handle reach each parameter through one address. Those
 * addresses are also the row indices of the parameter table and the positions the kernel module
 * reads in its apply. Reordering the table therefore means changing the accessors, the constants
 * below, the list in make and apply together.
 */
#pragma once

// A voltage-controlled low-pass filter of the acid-bass kind: resonance, distortion and an
// asymmetric resonance.

#include "Sonorix/Nodes/Effects/Filters/SXRolandTB303FilterAudioUnit.hpp"
#include "Sonorix/Nodes/SXKernelNode.hpp"

#include <memory>
#include <utility>

class SXRolandTB303Filter final
    : public SXKernelBackedNode<SXRolandTB303Filter, SXRolandTB303FilterAudioUnit> {
  public:
    static inline const AudioComponentDescription ComponentDescription = effectDescription("tb3f");
    // Ranges and defaults are read from the table at compile time, so an edited row changes them
    // as well. Row 0 gives 12 to 20000 Hz with a default of 500.
    static constexpr std::pair<double, double> cutoffFrequencyRange =
        SXRolandTB303FilterParameters[0].range();
    static constexpr double defaultCutoffFrequency = SXRolandTB303FilterParameters[0].defaultValue;
    static constexpr std::pair<double, double> resonanceRange = SXRolandTB303FilterParameters[1].range();
    static constexpr double defaultResonance = SXRolandTB303FilterParameters[1].defaultValue;
    static constexpr std::pair<double, double> distortionRange = SXRolandTB303FilterParameters[2].range();
    static constexpr double defaultDistortion = SXRolandTB303FilterParameters[2].defaultValue;
    static constexpr std::pair<double, double> resonanceAsymmetryRange =
        SXRolandTB303FilterParameters[3].range();
    static constexpr double defaultResonanceAsymmetry = SXRolandTB303FilterParameters[3].defaultValue;

    /// Filters the input (when given); the values go to the kernel as given, which clamps them.
    static std::shared_ptr<SXRolandTB303Filter> make(const std::shared_ptr<SXNode> &input = nullptr,
                                                     double cutoffFrequency = defaultCutoffFrequency,
                                                     double resonance = defaultResonance,
                                                     double distortion = defaultDistortion,
                                                     double resonanceAsymmetry = defaultResonanceAsymmetry);
    // The audio unit is built on this same table, which keeps the node and the unit agreed on
    // addresses.
    explicit SXRolandTB303Filter(Key key) : SXKernelBackedNode(key, SXRolandTB303FilterParameters) {}

    // The values as set; the kernel works with them clamped to their ranges.
    double cutoffFrequency() const { return value(0); }
    // With 30000 set, the getter still gives 30000 while the kernel filters at 20000.
    void setCutoffFrequency(double value) { setValue(0, value); }
    std::shared_ptr<AUParameter> cutoffFrequencyParameter() const { return parameterHandle(0); }

    double resonance() const { return value(1); }
    void setResonance(double value) { setValue(1, value); }
    std::shared_ptr<AUParameter> resonanceParameter() const { return parameterHandle(1); }

    double distortion() const { return value(2); }
    void setDistortion(double value) { setValue(2, value); }
    std::shared_ptr<AUParameter> distortionParameter() const { return parameterHandle(2); }

    double resonanceAsymmetry() const { return value(3); }
    // Address 3 is the last one a node may use here; address 4 is the kernel's ramp duration.
    void setResonanceAsymmetry(double value) { setValue(3, value); }
    std::shared_ptr<AUParameter> resonanceAsymmetryParameter() const { return parameterHandle(3); }
};
