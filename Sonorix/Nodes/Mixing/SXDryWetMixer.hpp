#pragma once

#include "Sonorix/Nodes/Mixing/SXMixer.hpp"

#include <memory>

// Cross-fades two inputs with one balance: 0 passes only the first (dry), 1 only the second
// (wet), and the two gains always sum to 1. Three mixers, no unit of its own.
class SXDryWetMixer : public SXNode, public SXInput {
  public:
    /// Balance 0.5; both attenuators feed the output mixer.
    SXDryWetMixer();
    /// The inputs on the attenuators, at the balance (clamped to 0 … 1).
    SXDryWetMixer(const std::shared_ptr<SXNode> &dry, const std::shared_ptr<SXNode> &wet, double balance);

    double balance() const { return balance_; }
    void setBalance(double balance);

    /// A flag of the caller's; nothing reads it.
    bool isStarted = true;

    const std::shared_ptr<SXMixer> &mixer() const { return mixer_; }
    const std::shared_ptr<SXMixer> &input1Attenuator() const { return input1Attenuator_; }
    const std::shared_ptr<SXMixer> &input2Attenuator() const { return input2Attenuator_; }

    /// Sources connected to the dry/wet mixer feed the first attenuator.
    std::shared_ptr<AVAudioNode> inputNode() const override { return input1Attenuator_->avAudioNode(); }
    AVAudioConnectionPoint dryInput() const { return {input1Attenuator_->avAudioNode(), 0}; }
    AVAudioConnectionPoint wetInput() const { return {input2Attenuator_->avAudioNode(), 0}; }

    /// Detaches the output mixer and both attenuators.
    void detach() override;

  private:
    std::shared_ptr<SXMixer> mixer_ = std::make_shared<SXMixer>();
    double balance_ = 0.5;
    std::shared_ptr<SXMixer> input1Attenuator_ = std::make_shared<SXMixer>();
    std::shared_ptr<SXMixer> input2Attenuator_ = std::make_shared<SXMixer>();
};
