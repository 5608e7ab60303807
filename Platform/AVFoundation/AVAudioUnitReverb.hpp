#pragma once

// The system reverb as a node (see ReverbDSP): a factory preset and a wet/dry mix.

#include "Platform/AVFoundation/AVAudioUnitEffect.hpp"
#include "Platform/AVFoundation/SystemEffects/AUSystemEffect.hpp"

class AVAudioUnitReverb : public AVAudioUnitEffect {
    struct Key {};

  public:
    static std::shared_ptr<AVAudioUnitReverb> make() { return std::make_shared<AVAudioUnitReverb>(Key{}); }
    explicit AVAudioUnitReverb(Key);
    const char *className() const override { return "AVAudioUnitReverb"; }

    /// Percent, 0 … 100 [100]; kept as written, used inside the range.
    float wetDryMix() const { return unit_->dsp().parameter(ReverbDSP::wetDryMix); }
    void setWetDryMix(float percent) { unit_->dsp().setParameter(ReverbDSP::wetDryMix, percent); }
    /// Heard from the next cycle; the mix is left as it is.
    void loadFactoryPreset(AVAudioUnitReverbPreset preset) { unit_->dsp().loadPreset(preset); }

  private:
    std::shared_ptr<AUReverb> unit_;
};
