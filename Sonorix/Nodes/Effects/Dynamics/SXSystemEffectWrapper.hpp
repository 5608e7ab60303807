#pragma once

// A node around one of the system's effect units with a dry/wet control made of mixers:
// input → input mixer → dry gain (1 − mix) → output mixer, and input mixer → effect gain (mix)
// → effect unit → output mixer. The dry path is on the output mixer's bus 0, the effect on
// bus 1. Stopping is a mix of 0, remembered for the next start; the unit keeps running.

#include "Platform/AVFoundation/AVAudioUnitEffect.hpp"
#include "Sonorix/Internals/AUWrapper.hpp"
#include "Sonorix/Nodes/Mixing/SXMixer.hpp"
#include "Sonorix/Nodes/SXNode.hpp"

#include <memory>

class SXSystemEffectWrapper : public SXNode, public SXToggleable, public SXInput {
  public:
    const AUWrapper &au() const { return au_; }

    /// 0 = dry only, 1 = effect only; clamped to 0 … 1.
    double dryWetMix() const { return dryWetMix_; }
    void setDryWetMix(double mix);
    double lastKnownMix() const { return lastKnownMix_; }

    bool isStarted() const override { return isStarted_; }
    /// Changes only the flag.
    void setIsStarted(bool started) { isStarted_ = started; }
    /// Restores the mix remembered by stop().
    void start() override;
    /// Remembers the mix and sets it to 0.
    void stop() override;
    /// Stops, then takes the node's mixers and the unit out of the engine.
    void detach() override;

    /// Connections into the node reach the input mixer.
    std::shared_ptr<AVAudioNode> inputNode() const override { return inputMixer_->avAudioNode(); }

    const std::shared_ptr<SXMixer> &mixer() const { return mixer_; }
    const std::shared_ptr<SXMixer> &inputMixer() const { return inputMixer_; }
    const std::shared_ptr<SXMixer> &inputGain() const { return inputGain_; }
    const std::shared_ptr<SXMixer> &effectGain() const { return effectGain_; }
    const std::shared_ptr<AVAudioUnitEffect> &internalEffect() const { return internalEffect_; }

  protected:
    struct Graph {
        std::shared_ptr<SXMixer> mixer, inputMixer, inputGain, effectGain;
        std::shared_ptr<AVAudioUnitEffect> effect;
    };
    /// Makes the mixers and the unit and wires them, each connection once, the input included.
    static Graph wire(const AudioComponentDescription &description, const std::shared_ptr<SXNode> &input);
    /// Whether detach() also takes the input mixer out of the engine.
    enum class InputMixerOnDetach { stays, leaves };
    SXSystemEffectWrapper(Graph graph, InputMixerOnDetach inputMixerOnDetach);

    /// Limits the value to the range, writes it to the unit and returns it.
    double send(AudioUnitParameterID parameter, double value, double minimum, double maximum) const;
    /// A read-out of the unit as a double; 0 when it cannot be read.
    double readOut(AudioUnitParameterID parameter) const { return au_.parameter(parameter); }

  private:
    AUWrapper au_;
    double dryWetMix_ = 1.0;
    double lastKnownMix_ = 1.0;
    std::shared_ptr<SXMixer> mixer_, inputMixer_, inputGain_, effectGain_;
    std::shared_ptr<AVAudioUnitEffect> internalEffect_;
    InputMixerOnDetach inputMixerOnDetach_;
    bool isStarted_ = true;
};
