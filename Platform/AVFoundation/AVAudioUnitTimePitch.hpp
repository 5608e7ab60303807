#pragma once

// The system time-pitch unit as a node (see TimePitchDSP): rate and pitch apart. Values are
// kept as written and used inside the unit's ranges.

#include "Platform/AVFoundation/AVAudioUnitTimeEffect.hpp"
#include "Platform/AVFoundation/SystemEffects/AUSystemEffect.hpp"

class AVAudioUnitTimePitch : public AVAudioUnitTimeEffect {
    struct Key {};

  public:
    static std::shared_ptr<AVAudioUnitTimePitch> make() { return std::make_shared<AVAudioUnitTimePitch>(Key{}); }
    explicit AVAudioUnitTimePitch(Key);
    const char *className() const override { return "AVAudioUnitTimePitch"; }

    /// 1/32 … 32 [1].
    float rate() const { return unit_->dsp().parameter(TimePitchDSP::rate); }
    void setRate(float rate) { unit_->dsp().setParameter(TimePitchDSP::rate, rate); }
    /// Cents, −2400 … 2400 [0].
    float pitch() const { return unit_->dsp().parameter(TimePitchDSP::pitch); }
    void setPitch(float cents) { unit_->dsp().setParameter(TimePitchDSP::pitch, cents); }
    /// 3 … 32 [8].
    float overlap() const { return unit_->dsp().parameter(TimePitchDSP::overlap); }
    void setOverlap(float overlap) { unit_->dsp().setParameter(TimePitchDSP::overlap, overlap); }

  private:
    std::shared_ptr<AUTimePitch> unit_;
};
