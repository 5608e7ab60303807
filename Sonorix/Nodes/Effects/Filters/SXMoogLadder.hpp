#pragma once

// A four-stage ladder low-pass filter with resonance, two presets and a preset printer.

#include "Sonorix/Nodes/Effects/Filters/SXMoogLadderAudioUnit.hpp"
#include "Sonorix/Nodes/SXKernelNode.hpp"

#include <memory>
#include <utility>

class SXMoogLadder final : public SXKernelBackedNode<SXMoogLadder, SXMoogLadderAudioUnit> {
  public:
    static inline const AudioComponentDescription ComponentDescription = effectDescription("mgld");
    static constexpr std::pair<double, double> cutoffFrequencyRange = SXMoogLadderParameters[0].range();
    static constexpr double defaultCutoffFrequency = SXMoogLadderParameters[0].defaultValue;
    static constexpr std::pair<double, double> resonanceRange = SXMoogLadderParameters[1].range();
    static constexpr double defaultResonance = SXMoogLadderParameters[1].defaultValue;

    /// Filters the input (when given); the values go to the kernel as given, which clamps them.
    static std::shared_ptr<SXMoogLadder> make(const std::shared_ptr<SXNode> &input = nullptr,
                                              double cutoffFrequency = defaultCutoffFrequency,
                                              double resonance = defaultResonance);
    explicit SXMoogLadder(Key key) : SXKernelBackedNode(key, SXMoogLadderParameters) {}

    // The values as set; the kernel works with them clamped to their ranges.
    double cutoffFrequency() const { return value(0); }
    void setCutoffFrequency(double value) { setValue(0, value); }
    std::shared_ptr<AUParameter> cutoffFrequencyParameter() const { return parameterHandle(0); }

    double resonance() const { return value(1); }
    void setResonance(double value) { setValue(1, value); }
    std::shared_ptr<AUParameter> resonanceParameter() const { return parameterHandle(1); }

    // Presets (SXMoogLadderPresets.cpp): they set the values through the setters, so a value
    // already in place sends nothing.
    void presetFogMoogLadder();
    void presetDullNoiseMoogLadder();
    /// Logs the node's values, as set, as the source of a new preset.
    void printCurrentValuesAsPreset() const;
};
