#pragma once

// Guitar processor: amplifier-style distortion, a three-band equaliser and level
// compensation for the drive. Its unit carries the kernel inline.

#include "Sonorix/Nodes/Effects/SXEffectNode.hpp"
#include "Sonorix/Nodes/Effects/SXTarkelGuitarProcessorAudioUnit.hpp"

#include <memory>

class SXTarkelGuitarProcessor
    : public SXEffectNode<SXTarkelGuitarProcessor, SXTarkelGuitarProcessorAudioUnit> {
    struct Key {};

  public:
    static inline const AudioComponentDescription ComponentDescription = effectDescription("dltk");

    struct Values {
        double preGain = 5.0;
        double postGain = 0.7;
        double lowGain = 0.0;
        double midGain = 0.0;
        double highGain = 0.0;
        double distortion = 1.0;
    };

    /// Fed by the input (when given). The unit is ready when this returns, unless it could
    /// not be made: then the node only stores its values.
    static std::shared_ptr<SXTarkelGuitarProcessor> make(const std::shared_ptr<SXNode> &input = nullptr,
                                                         double preGain = 5.0, double postGain = 0.7,
                                                         double lowGain = 0.0, double midGain = 0.0,
                                                         double highGain = 0.0, double distortion = 1.0);
    SXTarkelGuitarProcessor(Key, const Values &values) : values_(values) {}

    /// 0 … 10.
    double preGain() const noexcept { return values_.preGain; }
    void setPreGain(double value);
    /// 0 … 1.
    double postGain() const noexcept { return values_.postGain; }
    void setPostGain(double value);
    /// −1 … 1: ±2 dB at 120 Hz.
    double lowGain() const noexcept { return values_.lowGain; }
    void setLowGain(double value);
    /// −1 … 1: ±2.5 dB at 2,450 Hz.
    double midGain() const noexcept { return values_.midGain; }
    void setMidGain(double value);
    /// −1 … 1: ±15 dB at 6,100 Hz.
    double highGain() const noexcept { return values_.highGain; }
    void setHighGain(double value);
    /// 1 … 20: the drive, with the level compensated.
    double distortion() const noexcept { return values_.distortion; }
    void setDistortion(double value);

    std::shared_ptr<AUParameter> preGainParameter;
    std::shared_ptr<AUParameter> postGainParameter;
    std::shared_ptr<AUParameter> lowGainParameter;
    std::shared_ptr<AUParameter> midGainParameter;
    std::shared_ptr<AUParameter> highGainParameter;
    std::shared_ptr<AUParameter> distortionParameter;

  private:
    Values values_;
};
