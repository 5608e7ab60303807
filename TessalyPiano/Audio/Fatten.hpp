#pragma once

// A stereo widener: the input hard left, a 40 ms delay of it hard right, cross-faded with the
// dry input (at balance 0, dry only, until the caller turns it up). Offered, not placed in
// the chain.

#include "Sonorix/Nodes/Effects/Delay/SXDelay.hpp"
#include "Sonorix/Nodes/Mixing/SXDryWetMixer.hpp"
#include "Sonorix/Nodes/Mixing/SXMixer.hpp"
#include "Sonorix/Nodes/Mixing/SXPanner.hpp"

#include <memory>

class Fatten : public SXNode, public SXInput {
  public:
    Fatten();

    const std::shared_ptr<SXDryWetMixer> &dryWetMix() const { return dryWetMix_; }
    const std::shared_ptr<SXDelay> &delay() const { return delay_; }
    const std::shared_ptr<SXPanner> &pannedDelay() const { return pannedDelay_; }
    const std::shared_ptr<SXPanner> &pannedSource() const { return pannedSource_; }
    const std::shared_ptr<SXMixer> &wet() const { return wet_; }
    const std::shared_ptr<SXMixer> &inputMixer() const { return inputMixer_; }

    std::shared_ptr<AVAudioNode> inputNode() const override { return inputMixer_->avAudioNode(); }

  private:
    // Made in the reverse of this order, from the input on.
    std::shared_ptr<SXDryWetMixer> dryWetMix_;
    std::shared_ptr<SXDelay> delay_;
    std::shared_ptr<SXPanner> pannedDelay_;
    std::shared_ptr<SXPanner> pannedSource_;
    std::shared_ptr<SXMixer> wet_;
    std::shared_ptr<SXMixer> inputMixer_;
};
