#pragma once

// Tremolo: the input times a low-frequency gain curve read from a waveform table. With the
// default positive-sine table and depth 1 the gain swings between 1 and 0 at the frequency.

#include "Sonorix/Internals/SXTable.hpp"
#include "Sonorix/Nodes/Effects/SXEffectNode.hpp"
#include "Sonorix/Nodes/Effects/SXTremoloAudioUnit.hpp"

#include <memory>
#include <utility>

class SXTremolo : public SXEffectNode<SXTremolo, SXTremoloAudioUnit> {
    struct Key {};

  public:
    static inline const AudioComponentDescription ComponentDescription = effectDescription("trem");
    static constexpr std::pair<double, double> frequencyRange = SXTremoloParameters[0].range();
    static constexpr std::pair<double, double> depthRange = SXTremoloParameters[1].range();
    static constexpr double defaultFrequency = 10.0;
    static constexpr double defaultDepth = 1.0;

    /// A tremolo fed by the input (when given). The unit is ready when this returns, unless
    /// it could not be made: then the node only stores its values.
    static std::shared_ptr<SXTremolo>
    make(const std::shared_ptr<SXNode> &input = nullptr, double frequency = defaultFrequency,
         double depth = defaultDepth,
         std::shared_ptr<SXTable> waveform = std::make_shared<SXTable>(SXTableType::positiveSine));
    explicit SXTremolo(Key, double frequency, double depth) : frequency_(frequency), depth_(depth) {}

    /// Hz.
    double frequency() const noexcept { return frequency_; }
    void setFrequency(double value)
    {
        update(frequency_, value, frequencyParameter, SXTremoloDSP::frequency);
    }
    /// 0 … 1.
    double depth() const noexcept { return depth_; }
    void setDepth(double value) { update(depth_, value, depthParameter, SXTremoloDSP::depth); }

    std::shared_ptr<AUParameter> frequencyParameter;
    std::shared_ptr<AUParameter> depthParameter;

  private:
    double frequency_;
    double depth_;
};
