#pragma once

// The system varispeed unit as a node (see VarispeedDSP): pitch and length together. The rate
// is kept as written and used inside 0.25 … 4 [1].

#include "Platform/AVFoundation/AVAudioUnitTimeEffect.hpp"
#include "Platform/AVFoundation/SystemEffects/AUSystemEffect.hpp"

class AVAudioUnitVarispeed : public AVAudioUnitTimeEffect {
    struct Key {};

  public:
    static std::shared_ptr<AVAudioUnitVarispeed> make() { return std::make_shared<AVAudioUnitVarispeed>(Key{}); }
    explicit AVAudioUnitVarispeed(Key);
    const char *className() const override { return "AVAudioUnitVarispeed"; }

    float rate() const { return unit_->dsp().parameter(VarispeedDSP::rate); }
    void setRate(float rate) { unit_->dsp().setParameter(VarispeedDSP::rate, rate); }

  private:
    std::shared_ptr<AUVarispeed> unit_;
};
