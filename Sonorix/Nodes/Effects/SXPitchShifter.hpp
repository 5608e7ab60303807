/*
 * Exposes shift, window size and crossfade as plain numbers and as parameter handles. Getters,
 * setters and handles go through the base class by index, and that index is the row in
 * SXPitchShifterParameters. Reordering the table therefore means changing the indices here and the
 * order of values in make as well.
 */
#pragma once

// Pitch shifter: moves the pitch of its input up to two octaves either way without changing
// its speed.

#include "Sonorix/Nodes/Effects/SXPitchShifterAudioUnit.hpp"
#include "Sonorix/Nodes/SXKernelNode.hpp"

class SXPitchShifter final : public SXKernelBackedNode<SXPitchShifter, SXPitchShifterAudioUnit> {
  public:
    static inline const AudioComponentDescription ComponentDescription = effectDescription("pshf");
    // Ranges are read from the table at compile time, so they follow it: the shift range is −24 to
    // 24.
    static constexpr std::pair<double, double> shiftRange = SXPitchShifterParameters[0].range();
    static constexpr std::pair<double, double> windowSizeRange = SXPitchShifterParameters[1].range();
    static constexpr std::pair<double, double> crossfadeRange = SXPitchShifterParameters[2].range();
    // These defaults are written out separately from the table's own (0, 1024 and 512) and have to
    // be changed together with them.
    static constexpr double defaultShift = 0;
    static constexpr double defaultWindowSize = 1024;
    static constexpr double defaultCrossfade = 512;

    static std::shared_ptr<SXPitchShifter> make(const std::shared_ptr<SXNode> &input = nullptr,
                                                double shift = defaultShift,
                                                double windowSize = defaultWindowSize,
                                                double crossfade = defaultCrossfade);
    explicit SXPitchShifter(Key key) : SXKernelBackedNode(key, SXPitchShifterParameters) {}

    /// Semitones, as set; the kernel clamps to ±24.
    double shift() const { return value(0); }
    void setShift(double semitones) { setValue(0, semitones); }
    /// Samples.
    double windowSize() const { return value(1); }
    // 0 is within the range, but the kernel's module then works with a window of 1 sample; the
    // crossfade is treated alike.
    void setWindowSize(double samples) { setValue(1, samples); }
    /// Samples.
    double crossfade() const { return value(2); }
    void setCrossfade(double samples) { setValue(2, samples); }

    std::shared_ptr<AUParameter> shiftParameter() const { return parameterHandle(0); }
    std::shared_ptr<AUParameter> windowSizeParameter() const { return parameterHandle(1); }
    std::shared_ptr<AUParameter> crossfadeParameter() const { return parameterHandle(2); }
};
