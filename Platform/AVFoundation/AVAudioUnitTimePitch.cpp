/*
 * Has the base class build the render unit from a component description first, so that unit_ can
 * then be fetched from it.
 */
#include "Platform/AVFoundation/AVAudioUnitTimePitch.hpp"

#include "Platform/AVFoundation/AVAudioUnitEffect.hpp"

AVAudioUnitTimePitch::AVAudioUnitTimePitch(Key)
    : AVAudioUnitTimeEffect(AVAudioUnitMakeRenderUnit(
          {kAudioUnitType_FormatConverter, kAudioUnitSubType_TimePitch, kAudioUnitManufacturer_Apple, 0, 0})),
      unit_(AVAudioUnitSystemUnit<AUTimePitch>(*this))
{
}
