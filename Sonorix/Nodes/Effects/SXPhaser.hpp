/*
 * Gives nine parameters their names over an indexed store: each getter, setter and handle passes a
 * fixed index from 0 to 8 to the base class, and the ranges and defaults are read from the same
 * positions of SXPhaserParameters. The class declares no per-object state of its own. The table,
 * the argument list in make and the indices here therefore have to change together.
 */
#pragma once

// Phaser: notches swept between a lowest and a highest frequency by the module's own
// oscillator, set in beats per minute, mixed with the dry signal.

#include "Sonorix/Nodes/Effects/SXPhaserAudioUnit.hpp"
#include "Sonorix/Nodes/SXKernelNode.hpp"

class SXPhaser final : public SXKernelBackedNode<SXPhaser, SXPhaserAudioUnit> {
  public:
    // SXEffectNode::instantiate looks this member up by name on the node type, so it has to stay
    // public and keep its spelling.
    static inline const AudioComponentDescription ComponentDescription = effectDescription("phas");
    // Read from the table at compile time, so a limit is edited there alone and follows here.
    static constexpr std::pair<double, double> notchMinimumFrequencyRange = SXPhaserParameters[0].range();
    static constexpr std::pair<double, double> notchMaximumFrequencyRange = SXPhaserParameters[1].range();
    static constexpr std::pair<double, double> notchWidthRange = SXPhaserParameters[2].range();
    static constexpr std::pair<double, double> notchFrequencyRange = SXPhaserParameters[3].range();
    static constexpr std::pair<double, double> vibratoModeRange = SXPhaserParameters[4].range();
    static constexpr std::pair<double, double> depthRange = SXPhaserParameters[5].range();
    static constexpr std::pair<double, double> feedbackRange = SXPhaserParameters[6].range();
    static constexpr std::pair<double, double> invertedRange = SXPhaserParameters[7].range();
    static constexpr std::pair<double, double> lfoBPMRange = SXPhaserParameters[8].range();
    // These are also make's default arguments, which are filled in where make is called: code that
    // calls it has to be rebuilt after a default in the table changes.
    static constexpr double defaultNotchMinimumFrequency = SXPhaserParameters[0].defaultValue;
    static constexpr double defaultNotchMaximumFrequency = SXPhaserParameters[1].defaultValue;
    static constexpr double defaultNotchWidth = SXPhaserParameters[2].defaultValue;
    static constexpr double defaultNotchFrequency = SXPhaserParameters[3].defaultValue;
    static constexpr double defaultVibratoMode = SXPhaserParameters[4].defaultValue;
    static constexpr double defaultDepth = SXPhaserParameters[5].defaultValue;
    static constexpr double defaultFeedback = SXPhaserParameters[6].defaultValue;
    static constexpr double defaultInverted = SXPhaserParameters[7].defaultValue;
    static constexpr double defaultLfoBPM = SXPhaserParameters[8].defaultValue;

    /// Fed by the input (when given); the kernel clamps what it takes, the node keeps the values as set.
    static std::shared_ptr<SXPhaser> make(const std::shared_ptr<SXNode> &input = nullptr,
                                          double notchMinimumFrequency = defaultNotchMinimumFrequency,
                                          double notchMaximumFrequency = defaultNotchMaximumFrequency,
                                          double notchWidth = defaultNotchWidth,
                                          double notchFrequency = defaultNotchFrequency,
                                          double vibratoMode = defaultVibratoMode,
                                          double depth = defaultDepth, double feedback = defaultFeedback,
                                          double inverted = defaultInverted, double lfoBPM = defaultLfoBPM);
    // The base gets the same table the constants above read, which keeps values, ranges and
    // defaults on one numbering.
    explicit SXPhaser(Key key) : SXKernelBackedNode(key, SXPhaserParameters) {}

    // From here on the index is the only link between a name and its parameter, so a getter, its
    // setter and its handle must share one: setNotchWidth(x) becomes setValue(2, x), and
    // notchWidth() reads value(2).
    double notchMinimumFrequency() const { return value(0); }
    void setNotchMinimumFrequency(double value) { setValue(0, value); }
    double notchMaximumFrequency() const { return value(1); }
    void setNotchMaximumFrequency(double value) { setValue(1, value); }
    double notchWidth() const { return value(2); }
    void setNotchWidth(double value) { setValue(2, value); }
    double notchFrequency() const { return value(3); }
    void setNotchFrequency(double value) { setValue(3, value); }
    // A plain double like the others, as is inverted below: this class passes fractions on without
    // rounding.
    double vibratoMode() const { return value(4); }
    void setVibratoMode(double value) { setValue(4, value); }
    double depth() const { return value(5); }
    void setDepth(double value) { setValue(5, value); }
    double feedback() const { return value(6); }
    void setFeedback(double value) { setValue(6, value); }
    double inverted() const { return value(7); }
    void setInverted(double value) { setValue(7, value); }
    // The highest index used here. A parameter inserted earlier in the table would shift the
    // indices after it, and the accessors would still compile while reaching the wrong entries.
    double lfoBPM() const { return value(8); }
    void setLfoBPM(double value) { setValue(8, value); }
    // A returned handle shares ownership, so the parameter object lives at least as long as the
    // caller holds it.
    std::shared_ptr<AUParameter> notchMinimumFrequencyParameter() const { return parameterHandle(0); }
    std::shared_ptr<AUParameter> notchMaximumFrequencyParameter() const { return parameterHandle(1); }
    std::shared_ptr<AUParameter> notchWidthParameter() const { return parameterHandle(2); }
    std::shared_ptr<AUParameter> notchFrequencyParameter() const { return parameterHandle(3); }
    std::shared_ptr<AUParameter> vibratoModeParameter() const { return parameterHandle(4); }
    std::shared_ptr<AUParameter> depthParameter() const { return parameterHandle(5); }
    std::shared_ptr<AUParameter> feedbackParameter() const { return parameterHandle(6); }
    std::shared_ptr<AUParameter> invertedParameter() const { return parameterHandle(7); }
    std::shared_ptr<AUParameter> lfoBPMParameter() const { return parameterHandle(8); }
};
