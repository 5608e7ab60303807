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

std::shared_ptr<AVAudioUnitEffect> AVAudioUnitEffect::make(const AudioComponentDescription &description)
{
    std::shared_ptr<AVAudioUnitEffect> effect;
    std::optional<NSError> failure;
    AVAudioUnit::instantiate(description, kAudioComponentInstantiation_Default,
                             [&](std::shared_ptr<AVAudioUnit> unit, std::optional<NSError> error) {
                                 effect = std::dynamic_pointer_cast<AVAudioUnitEffect>(unit);
                                 failure = std::move(error);
                             });
    if (!effect) {
        throw failure.value_or(osStatusError(kAudioComponentErr_InvalidComponent, "not an effect unit"));
    }
    return effect;
}
