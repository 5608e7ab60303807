#pragma once

// The system delay as a node (see DelayDSP): values are kept as written and used inside the
// unit's ranges; writes are heard from the next cycle.

#include "Platform/AVFoundation/AVAudioUnitEffect.hpp"
#include "Platform/AVFoundation/SystemEffects/AUSystemEffect.hpp"

class AVAudioUnitDelay : public AVAudioUnitEffect {
    struct Key {};

  public:
    static std::shared_ptr<AVAudioUnitDelay> make() { return std::make_shared<AVAudioUnitDelay>(Key{}); }
    explicit AVAudioUnitDelay(Key);
    const char *className() const override { return "AVAudioUnitDelay"; }

    /// Seconds, 0 … 2 [1].
    double delayTime() const { return delayTime_; }
    void setDelayTime(double seconds);
    /// Percent, −100 … 100 [50].
    float feedback() const { return dsp().parameter(DelayDSP::feedback); }
    void setFeedback(float percent) { dsp().setParameter(DelayDSP::feedback, percent); }
    /// Hz, 10 … half the rate [15000].
    float lowPassCutoff() const { return dsp().parameter(DelayDSP::lowPassCutoff); }
    void setLowPassCutoff(float hertz) { dsp().setParameter(DelayDSP::lowPassCutoff, hertz); }
    /// Percent, 0 … 100 [100].
    float wetDryMix() const { return dsp().parameter(DelayDSP::wetDryMix); }
    void setWetDryMix(float percent) { dsp().setParameter(DelayDSP::wetDryMix, percent); }

  private:
    DelayDSP &dsp() const { return unit_->dsp(); }
    std::shared_ptr<AUDelay> unit_;
    double delayTime_ = 1.0;
};
