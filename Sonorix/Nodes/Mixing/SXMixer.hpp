#pragma once

#include "Platform/AVFoundation/AVAudioMixerNode.hpp"
#include "Sonorix/Nodes/SXNode.hpp"

#include <memory>

// Sums its inputs; every source connected to it takes a bus of its own.
class SXMixer : public SXNode, public SXInput {
  public:
    /// A new platform mixer at volume 1, centred, attached to the manager's engine.
    SXMixer();

    const std::shared_ptr<AVAudioMixerNode> &mixerAU() const { return mixer_; }

    float volume() const { return volume_; }
    void setVolume(float volume);
    float pan() const { return pan_; }
    void setPan(float pan);

  private:
    std::shared_ptr<AVAudioMixerNode> mixer_;
    float volume_ = 1.0f;
    float pan_ = 0.0f;
    float lastKnownVolume_ = 1.0f;
};
