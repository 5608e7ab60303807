/*
 * Works in base-first order: the render unit is built from its component description, then unit_
 * is fetched from the constructed base.
 */
#include "Platform/AVFoundation/AVAudioUnitVarispeed.hpp"

#include "Platform/AVFoundation/AVAudioUnitEffect.hpp"

AVAudioUnitVarispeed::AVAudioUnitVarispeed(Key)
    : AVAudioUnitTimeEffect(AVAudioUnitMakeRenderUnit(
          {kAudioUnitType_FormatConverter, kAudioUnitSubType_Varispeed, kAudioUnitManufacturer_Apple, 0, 0})),
      unit_(AVAudioUnitSystemUnit<AUVarispeed>(*this))
{
}
