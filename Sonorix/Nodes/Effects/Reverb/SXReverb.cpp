/*
 * Wraps a system reverb unit as a node, connects its input and sends the mix in percent, so 0.5
 * arrives as 50.
 */
#include "Sonorix/Nodes/Effects/Reverb/SXReverb.hpp"

#include <algorithm>

std::shared_ptr<SXReverb> SXReverb::make(const std::shared_ptr<SXNode> &input, double dryWetMix)
{
    auto node = std::make_shared<SXReverb>(Key{}, dryWetMix);
    if (input) {
        input->connect(std::static_pointer_cast<SXInput>(node));
    }
    node->reverbAU_->setWetDryMix(float(dryWetMix) * 100.0f);
    return node;
}

// The base receives the new unit first; `avAudioUnit()` then gives it back for `reverbAU_`.
SXReverb::SXReverb(Key, double dryWetMix)
    : SXNode(std::static_pointer_cast<AVAudioUnit>(AVAudioUnitReverb::make()), true), SXMixToggle(0.5),
      reverbAU_(std::static_pointer_cast<AVAudioUnitReverb>(avAudioUnit())), dryWetMix_(dryWetMix)
{
}

void SXReverb::setDryWetMix(double mix)
{
    dryWetMix_ = std::clamp(mix, 0.0, 1.0);
    reverbAU_->setWetDryMix(float(dryWetMix_) * 100.0f);
}
