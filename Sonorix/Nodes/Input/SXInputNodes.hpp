#pragma once

// The device's audio input as graph sources. Each routes the engine's input node into a mixer
// of its own, whose output volume is the node's volume, and switches the framework's input
// flag on. Nothing can be connected into them.

#include "Platform/AVFoundation/AVAudioMixerNode.hpp"
#include "Sonorix/Internals/SXDevice.hpp"
#include "Sonorix/Nodes/SXNode.hpp"

#include <memory>
#include <optional>

/// The volume, start and stop both input nodes share: started while the volume is not 0.
class SXInputVolume : public SXNode, public SXToggleable {
  public:
    double volume() const { return volume_; }
    /// Below 0 becomes 0; written to the mixer even when unchanged.
    void setVolume(double volume);
    double lastKnownVolume() const { return lastKnownVolume_; }
    bool isStarted() const override { return volume_ != 0.0; }
    /// Brings back the volume the last stop kept (1 when none did).
    void start() override;
    void stop() override;

    const std::shared_ptr<AVAudioMixerNode> &mixer() const { return mixer_; }

  protected:
    SXInputVolume();

  private:
    std::shared_ptr<AVAudioMixerNode> mixer_;
    double volume_ = 1.0;
    double lastKnownVolume_ = 1.0;
};

class SXStereoInput final : public SXInputVolume {
    struct Key {
        explicit Key() = default;
    };

  public:
    /// Connects the engine's input to its mixer, at the mixer's next free bus.
    static std::shared_ptr<SXStereoInput> make();
    explicit SXStereoInput(Key) {}
    /// Switches the input flag off again.
    ~SXStereoInput() override;
};

class SXMicrophone final : public SXInputVolume {
    struct Key {
        explicit Key() = default;
    };

  public:
    /// Connected with the format, or the device's when none is given; none when the device
    /// format cannot be formed (logged; the input flag is then left alone).
    static std::shared_ptr<SXMicrophone> make(const std::optional<AVAudioFormat> &format = std::nullopt);
    explicit SXMicrophone(Key) {}

    /// Makes the device the session's preferred input; a refusal is logged, not thrown.
    void setDevice(const SXDevice &device);

    /// The input device's format at the session's rate: its layout kept when it has one,
    /// else standard stereo; none when that cannot be formed.
    static std::optional<AVAudioFormat> deviceFormat();
};
