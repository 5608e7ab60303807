/*
 * Creates the system delay node and sets its delay time.
 */
#include "Platform/AVFoundation/AVAudioUnitDelay.hpp"

AVAudioUnitDelay::AVAudioUnitDelay(Key)
    : AVAudioUnitEffect(AVAudioUnitMakeRenderUnit(
          {kAudioUnitType_Effect, kAudioUnitSubType_Delay, kAudioUnitManufacturer_Apple, 0, 0})),
      unit_(AVAudioUnitSystemUnit<AUDelay>(*this))
{
}

void AVAudioUnitDelay::setDelayTime(double seconds)
{
    // Kept as a double because the float parameter would round values such as 0.1.
    delayTime_ = seconds;
    dsp().setParameter(DelayDSP::delayTime, float(seconds));
}
