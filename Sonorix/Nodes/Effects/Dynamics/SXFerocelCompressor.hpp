#pragma once

// Tube-style compressor: an optional saturation stage into a decibel compressor with a soft
// knee. Its unit carries the kernel inline.

#include "Sonorix/Nodes/Effects/Dynamics/SXFerocelCompressorAudioUnit.hpp"
#include "Sonorix/Nodes/Effects/SXEffectNode.hpp"

#include <memory>

class SXFerocelCompressor : public SXEffectNode<SXFerocelCompressor, SXFerocelCompressorAudioUnit> {
    struct Key {
        explicit Key() = default;
    };

  public:
    static inline const AudioComponentDescription ComponentDescription = effectDescription("dlfc");

    struct Values {
        double ratio = 1.0;
        double threshold = 0.0;
        double attackDuration = 0.1;
        double releaseDuration = 0.1;
        double rage = 0.1;
        bool rageIsOn = true;
    };

    /// Fed by the input (when given). The starting values go through the unit's direct
    /// setters, so durations below 20 ms start at 20.
    static std::shared_ptr<SXFerocelCompressor>
    make(const std::shared_ptr<SXNode> &input = nullptr, double ratio = 1.0, double threshold = 0.0,
         double attackDuration = 0.1, double releaseDuration = 0.1, double rage = 0.1, bool rageIsOn = true);
    SXFerocelCompressor(Key, const Values &values) : values_(values) {}

    /// 1 … 20: x in x:1.
    double ratio() const noexcept { return values_.ratio; }
    void setRatio(double value);
    /// dB, −100 … 0.
    double threshold() const noexcept { return values_.threshold; }
    void setThreshold(double value);
    /// Milliseconds.
    double attackDuration() const noexcept { return values_.attackDuration; }
    void setAttackDuration(double value);
    /// Milliseconds.
    double releaseDuration() const noexcept { return values_.releaseDuration; }
    void setReleaseDuration(double value);
    /// The saturation stage's drive.
    double rage() const noexcept { return values_.rage; }
    void setRage(double value);
    /// Always sent, even unchanged.
    bool rageIsOn() const noexcept { return values_.rageIsOn; }
    void setRageIsOn(bool on);

    std::shared_ptr<AUParameter> ratioParameter;
    std::shared_ptr<AUParameter> thresholdParameter;
    std::shared_ptr<AUParameter> attackDurationParameter;
    std::shared_ptr<AUParameter> releaseDurationParameter;
    std::shared_ptr<AUParameter> rageParameter;

  private:
    Values values_;
};
