/*
 * Exposes the compressor's four parameters on a node and lets callers read how strongly it is
 * working. Getters, setters and parameter handles go to the base class by index, while ranges and
 * defaults come at compile time from the table that the constructor also hands to the base. The
 * index is the only link between a name here and a table row, so reordering the table means
 * renumbering this class. The compression amount takes another path: it has no table row and is
 * read from the unit by address.
 */
#pragma once

// Dynamic range compressor: ratio, threshold, attack and release, and how much the signal
// is being changed.

#include "Sonorix/Nodes/Effects/Dynamics/SXDynamicRangeCompressorAudioUnit.hpp"
#include "Sonorix/Nodes/SXKernelNode.hpp"

class SXDynamicRangeCompressor final
    : public SXKernelBackedNode<SXDynamicRangeCompressor, SXDynamicRangeCompressorAudioUnit> {
  public:
    static inline const AudioComponentDescription ComponentDescription = effectDescription("cpsr");
    // Evaluated at compile time from row 0, so editing the table moves the limit here too. As the
    // table stands, ratio runs 0.01 … 100, threshold −100 … 0, and both durations 0 … 1.
    static constexpr std::pair<double, double> ratioRange = SXDynamicRangeCompressorParameters[0].range();
    static constexpr std::pair<double, double> thresholdRange = SXDynamicRangeCompressorParameters[1].range();
    static constexpr std::pair<double, double> attackDurationRange =
        SXDynamicRangeCompressorParameters[2].range();
    static constexpr std::pair<double, double> releaseDurationRange =
        SXDynamicRangeCompressorParameters[3].range();
    // These four also serve as the default arguments of make: ratio 1, threshold 0 dB, and 0.1 s
    // for both attack and release.
    static constexpr double defaultRatio = SXDynamicRangeCompressorParameters[0].defaultValue;
    static constexpr double defaultThreshold = SXDynamicRangeCompressorParameters[1].defaultValue;
    static constexpr double defaultAttackDuration = SXDynamicRangeCompressorParameters[2].defaultValue;
    static constexpr double defaultReleaseDuration = SXDynamicRangeCompressorParameters[3].defaultValue;

    /// Fed by the input (when given); the kernel clamps what it takes, the node keeps the values as set.
    static std::shared_ptr<SXDynamicRangeCompressor> make(const std::shared_ptr<SXNode> &input = nullptr,
                                                          double ratio = defaultRatio,
                                                          double threshold = defaultThreshold,
                                                          double attackDuration = defaultAttackDuration,
                                                          double releaseDuration = defaultReleaseDuration);
    // The unit's parameterTable returns this same table, so index n on the node and row n in the
    // unit describe the same parameter.
    explicit SXDynamicRangeCompressor(Key key) : SXKernelBackedNode(key, SXDynamicRangeCompressorParameters)
    {
    }

    double ratio() const { return value(0); }
    void setRatio(double value) { setValue(0, value); }
    /// dB, as set; the kernel clamps to −100 … 0.
    double threshold() const { return value(1); }
    void setThreshold(double value) { setValue(1, value); }
    double attackDuration() const { return value(2); }
    void setAttackDuration(double value) { setValue(2, value); }
    double releaseDuration() const { return value(3); }
    void setReleaseDuration(double value) { setValue(3, value); }
    std::shared_ptr<AUParameter> ratioParameter() const { return parameterHandle(0); }
    std::shared_ptr<AUParameter> thresholdParameter() const { return parameterHandle(1); }
    std::shared_ptr<AUParameter> attackDurationParameter() const { return parameterHandle(2); }
    std::shared_ptr<AUParameter> releaseDurationParameter() const { return parameterHandle(3); }

    /// How much the signal is being changed: the mean |input − output| of the last segment.
    float compressionAmount() const
    {
        // The unit is fetched once and tested before use; without one, the amount reads as 0.
        const auto unit = internalAU();
        return unit ? unit->parameterWithAddress(SXDynamicRangeCompressorDSP::compressionAmount) : 0.0f;
    }
};
