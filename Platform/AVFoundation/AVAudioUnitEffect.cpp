/*
 * Forwards bypass to the registered unit and creates render units and effect nodes synchronously.
 * Both factories collect the callback's result in locals and turn a missing unit into a thrown
 * NSError.
 */
#include "Platform/AVFoundation/AVAudioUnitEffect.hpp"

#include "Platform/AudioToolbox/AUAudioUnit.hpp"

#include "Platform/AVFoundation/AVAudioUnitComponent.hpp"

bool AVAudioUnit::unitBypass() const
{
    // Without a registered unit, bypass reads as false and setting it does nothing.
    auto unit = audioUnit();
    return unit && unit->shouldBypassEffect();
}

void AVAudioUnit::setUnitBypass(bool bypass)
{
    if (auto unit = audioUnit()) {
        unit->setShouldBypassEffect(bypass);
    }
}

std::shared_ptr<AURenderUnit> AVAudioUnitMakeRenderUnit(const AudioComponentDescription &description)
{
    std::shared_ptr<AUAudioUnit> made;
    std::optional<NSError> failure;
    AUAudioUnit::instantiate(description, kAudioComponentInstantiation_Default,
                             [&](std::shared_ptr<AUAudioUnit> unit, std::optional<NSError> error) {
                                 made = std::move(unit);
                                 failure = std::move(error);
                             });
    // Read straight after the call, so the callback must have run by then. The fallback error
    // applies when the registry reported none.
    if (!made) {
        throw failure.value_or(osStatusError(kAudioComponentErr_InvalidComponent, "no such unit"));
    }
    return std::make_shared<AUAudioUnitRenderUnit>(std::move(made));
}

std::shared_ptr<AVAudioUnitEffect> AVAudioUnitEffect::make(const AudioComponentDescription &description)
{
    std::shared_ptr<AVAudioUnitEffect> effect;
    std::optional<NSError> failure;
    AVAudioUnit::instantiate(description, kAudioComponentInstantiation_Default,
                             [&](std::shared_ptr<AVAudioUnit> unit, std::optional<NSError> error) {
                                 // The cast gives null for a unit of another type, such as a music
                                 // device. No error accompanies that case, so "not an effect unit"
                                 // is thrown.
                                 effect = std::dynamic_pointer_cast<AVAudioUnitEffect>(unit);
                                 failure = std::move(error);
                             });
    if (!effect) {
        throw failure.value_or(osStatusError(kAudioComponentErr_InvalidComponent, "not an effect unit"));
    }
    return effect;
}
