/*
 * Builds a cross-fade from three mixers: each input passes its own attenuator, and both
 * attenuators feed an output mixer whose platform node stands for the whole.
 */
#include "Sonorix/Nodes/Mixing/SXDryWetMixer.hpp"

SXDryWetMixer::SXDryWetMixer()
{
    setAvAudioNode(mixer_->avAudioNode());
    mixer_->connectInput(input1Attenuator_);
    mixer_->connectInput(input2Attenuator_);
    input1Attenuator_->setVolume(1.0 - balance_);
    input2Attenuator_->setVolume(balance_);
}

SXDryWetMixer::SXDryWetMixer(const std::shared_ptr<SXNode> &dry, const std::shared_ptr<SXNode> &wet,
                             double balance)
    : SXDryWetMixer()
{
    input1Attenuator_->connectInput(dry);
    input2Attenuator_->connectInput(wet);
    setBalance(balance);
}

void SXDryWetMixer::setBalance(double balance)
{
    // A balance of 1.3 is held to 1, so dry gets volume 0 and wet 1; 0.25 gives 0.75 and 0.25.
    balance_ = balance <= 0.0 ? 0.0 : (balance > 1.0 ? 1.0 : balance);
    input1Attenuator_->setVolume(1.0 - balance_);
    input2Attenuator_->setVolume(balance_);
}

void SXDryWetMixer::detach()
{
    mixer_->detach();
    input1Attenuator_->detach();
    input2Attenuator_->detach();
}
