#include "Sonorix/Nodes/Mixing/SXMixer.hpp"

namespace {
std::shared_ptr<AVAudioMixerNode> makeMixer()
{
    return AVAudioMixerNode::make();
}
} // namespace

SXMixer::SXMixer() : SXNode(std::static_pointer_cast<AVAudioNode>(makeMixer()), true)
{
    mixer_ = std::static_pointer_cast<AVAudioMixerNode>(avAudioNode());
    setVolume(1.0f);
    // Centred: a pan of 1 would put a mixer that feeds another mixer hard right.
    setPan(0.0f);
}

void SXMixer::setVolume(float volume)
{
    volume_ = volume;
    lastKnownVolume_ = volume;
    mixer_->setOutputVolume(volume);
}

void SXMixer::setPan(float pan)
{
    pan_ = pan;
    mixer_->setPan(pan);
}
