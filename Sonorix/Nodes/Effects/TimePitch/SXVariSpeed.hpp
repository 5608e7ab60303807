#pragma once

// The system varispeed unit in the node graph, held directly: one rate, clamped by its
// setter (construction sends it as given). Started while the rate is not 1; stopping sets it
// to 1, remembering it, and starting brings it back. Each acts only on a change of state.

#include "Platform/AVFoundation/AVAudioUnitVarispeed.hpp"
#include "Sonorix/Nodes/SXNode.hpp"

#include <memory>

class SXVariSpeed : public SXNode, public SXToggleable, public SXInput {
    struct Key {};

  public:
    static std::shared_ptr<SXVariSpeed> make(const std::shared_ptr<SXNode> &input = nullptr, double rate = 1.0);
    SXVariSpeed(Key, double rate);

    const std::shared_ptr<AVAudioUnitVarispeed> &variSpeedAU() const { return variSpeedAU_; }

    double rate() const { return rate_; }
    /// Clamped to 0.25 … 4.
    void setRate(double rate);
    double lastKnownRate() const { return lastKnownRate_; }

    bool isStarted() const override { return rate_ != 1.0; }
    void start() override;
    void stop() override;

  private:
    std::shared_ptr<AVAudioUnitVarispeed> variSpeedAU_;
    double rate_;
    double lastKnownRate_;
};
