#pragma once

// Bit crusher: quantises each sample to 2^floor(bit depth) levels and holds it so that the signal steps at a
// lower sample rate.

#include "Sonorix/Nodes/Effects/SXBitCrusherAudioUnit.hpp"
#include "Sonorix/Nodes/Effects/SXEffectNode.hpp"

#include <memory>
#include <utility>

class SXBitCrusher : public SXEffectNode<SXBitCrusher, SXBitCrusherAudioUnit> {
    struct Key {};

  public:
    static inline const AudioComponentDescription ComponentDescription = effectDescription("btcr");
    static constexpr std::pair<double, double> bitDepthRange = SXBitCrusherParameters[0].range();
    static constexpr std::pair<double, double> sampleRateRange = SXBitCrusherParameters[1].range();
    static constexpr double defaultBitDepth = 8.0;
    static constexpr double defaultSampleRate = 10000.0;

    /// Fed by the input (when given). The unit is ready when this returns, unless it could
    /// not be made: then the node only stores its values.
    static std::shared_ptr<SXBitCrusher> make(const std::shared_ptr<SXNode> &input = nullptr,
                                              double bitDepth = defaultBitDepth,
                                              double sampleRate = defaultSampleRate);
    SXBitCrusher(Key, double bitDepth, double sampleRate) : bitDepth_(bitDepth), sampleRate_(sampleRate) {}

    /// Bits; the crusher uses the whole part.
    double bitDepth() const noexcept { return bitDepth_; }
    void setBitDepth(double value) { update(bitDepth_, value, bitDepthParameter, SXBitCrusherDSP::bitDepth); }
    /// Hz: how often a new value is taken.
    double sampleRate() const noexcept { return sampleRate_; }
    void setSampleRate(double value)
    {
        update(sampleRate_, value, sampleRateParameter, SXBitCrusherDSP::sampleRate);
    }

    std::shared_ptr<AUParameter> bitDepthParameter;
    std::shared_ptr<AUParameter> sampleRateParameter;

  private:
    double bitDepth_;
    double sampleRate_;
};
