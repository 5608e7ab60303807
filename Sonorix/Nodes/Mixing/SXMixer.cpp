/*
 * Wraps one platform mixer and keeps its volume and pan in fields. The volume doubles as the
 * running state, so stop saves it before silencing and start restores it.
 */
#include "Sonorix/Nodes/Mixing/SXMixer.hpp"

SXMixer::SXMixer() : SXNode(std::static_pointer_cast<AVAudioNode>(AVAudioMixerNode::make()), true)
{
    mixer_ = std::static_pointer_cast<AVAudioMixerNode>(avAudioNode());
}

std::shared_ptr<SXMixer> SXMixer::make(const std::vector<std::shared_ptr<SXNode>> &inputs)
{
    auto mixer = std::make_shared<SXMixer>();
    for (const auto &input : inputs) {
        mixer->connectInput(input);
    }
    return mixer;
}

void SXMixer::setVolume(double volume)
{
    volume_ = volume <= 0.0 ? 0.0 : volume;
    mixer_->setOutputVolume(float(volume_));
}

void SXMixer::setPan(double pan)
{
    if (pan > 1.0) {
        pan = 1.0;
    }
    if (pan <= -1.0) {
        pan = -1.0;
    }
    pan_ = pan;
    mixer_->setPan(float(pan_));
}

void SXMixer::start()
{
    if (!isStarted()) {
        setVolume(lastKnownVolume_);
    }
}

void SXMixer::stop()
{
    // A second stop would otherwise save 0 as the volume to restore, and start would then leave
    // the mixer silent.
    if (isStarted()) {
        lastKnownVolume_ = volume_;
        setVolume(0.0);
    }
}

void SXMixer::connectInput(const std::shared_ptr<SXNode> &input, std::optional<AVAudioNodeBus> bus)
{
    if (!input) {
        return;
    }
    // shared_from_this needs a mixer already owned by a shared_ptr, so this cannot run inside its
    // constructor.
    const auto self = std::dynamic_pointer_cast<SXInput>(shared_from_this());
    input->connect(self, bus ? *bus : nextInput()->bus);
}
