#pragma once

// Places a sound in space around the listener: whatever is connected to the panner is mixed
// to mono and rendered by an environment node as a source at (x, y, z) relative to the
// listener (the listener moves the opposite way). No unit, no start or stop.

#include "Platform/AVFoundation/AVAudioEnvironmentNode.hpp"
#include "Sonorix/Nodes/Mixing/SXMixer.hpp"
#include "Sonorix/Nodes/SXNode.hpp"

#include <memory>

class SX3DPanner final : public SXNode, public SXInput {
    struct Key {
        explicit Key() = default;
    };

  public:
    /// The position is applied at once, and every source connected later takes the input
    /// mixer's next free bus.
    static std::shared_ptr<SX3DPanner> make(std::shared_ptr<SXNode> input = nullptr, double x = 0.0,
                                            double y = 0.0, double z = 0.0);
    SX3DPanner(Key, std::shared_ptr<AVAudioEnvironmentNode> environment);

    double x() const { return x_; }
    double y() const { return y_; }
    double z() const { return z_; }
    /// Each writes the listener's coordinate as the negated value, every time.
    void setX(double x);
    void setY(double y);
    void setZ(double z);

    const std::shared_ptr<AVAudioEnvironmentNode> &environmentNode() const { return environment_; }
    const std::shared_ptr<SXMixer> &inputMixer() const { return inputMixer_; }
    /// Connections to the panner land on its input mixer.
    std::shared_ptr<AVAudioNode> inputNode() const override { return inputMixer_->avAudioNode(); }
    /// Detaches the environment node and the input mixer.
    void detach() override;

  private:
    std::shared_ptr<AVAudioEnvironmentNode> environment_;
    std::shared_ptr<SXMixer> inputMixer_;
    double x_ = 0.0;
    double y_ = 0.0;
    double z_ = 0.0;
};
