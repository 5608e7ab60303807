#pragma once

#include "Platform/AVFoundation/AVAudioMixerNode.hpp"
#include "Sonorix/Nodes/SXNode.hpp"

#include <memory>
#include <optional>
#include <vector>

// The graph's junction: sums its inputs, each on a bus of its own, through one platform mixer
// at an output volume and a pan. Stopping silences it and starting brings the volume back.
class SXMixer : public SXNode, public SXToggleable, public SXInput {
  public:
    /// A new platform mixer attached to the manager's engine, at volume 1. `pan` reads 1
    /// while the platform mixer stays centred: creation pushes no pan.
    SXMixer();
    /// A new mixer fed by the inputs, in order, on its free buses; null inputs are skipped.
    static std::shared_ptr<SXMixer> make(const std::vector<std::shared_ptr<SXNode>> &inputs = {});

    const std::shared_ptr<AVAudioMixerNode> &mixerAU() const { return mixer_; }

    double volume() const { return volume_; }
    /// At least 0, no upper bound.
    void setVolume(double volume);
    double pan() const { return pan_; }
    /// Clamped to −1 … 1.
    void setPan(double pan);

    /// True while the volume is not 0.
    bool isStarted() const override { return volume_ != 0.0; }
    /// Brings back the volume the last `stop` silenced (1 when none did).
    void start() override;
    void stop() override;

    /// Connects the input to the bus, or to the next free bus when none is named; a null
    /// input is ignored. The input keeps its other destinations.
    virtual void connectInput(const std::shared_ptr<SXNode> &input,
                              std::optional<AVAudioNodeBus> bus = std::nullopt);

  private:
    std::shared_ptr<AVAudioMixerNode> mixer_;
    double volume_ = 1.0;
    double pan_ = 1.0;
    double lastKnownVolume_ = 1.0;
};
