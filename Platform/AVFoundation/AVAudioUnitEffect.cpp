#include "Platform/AVFoundation/AVAudioUnitEffect.hpp"

#include "Platform/AudioToolbox/AUAudioUnit.hpp"

bool AVAudioUnitEffect::bypass() const
{
    auto unit = audioUnit();
    return unit && unit->shouldBypassEffect();
}

void AVAudioUnitEffect::setBypass(bool bypass)
{
    if (auto unit = audioUnit()) {
        unit->setShouldBypassEffect(bypass);
    }
}
