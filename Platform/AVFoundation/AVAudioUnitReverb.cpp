/*
 * Creates the reverb's render unit first, then keeps that unit under its own class.
 */
#include "Platform/AVFoundation/AVAudioUnitReverb.hpp"

AVAudioUnitReverb::AVAudioUnitReverb(Key)
    : AVAudioUnitEffect(AVAudioUnitMakeRenderUnit(
          {kAudioUnitType_Effect, kAudioUnitSubType_Reverb, kAudioUnitManufacturer_Apple, 0, 0})),
      unit_(AVAudioUnitSystemUnit<AUReverb>(*this))
{
}
