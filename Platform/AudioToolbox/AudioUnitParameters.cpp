/*
 * Sets and reads one parameter of a unit through the unit's parameter tree. Both calls share one
 * lookup, which checks the unit, then the scope, then the element, and only then searches the
 * tree, so the same bad place gets the same status from either call.
 */
#include "Platform/AudioToolbox/AudioUnitParameters.hpp"

#include "Platform/AudioToolbox/AUAudioUnit.hpp"

namespace {
OSStatus find(AudioUnit unit, AudioUnitParameterID id, AudioUnitScope scope, AudioUnitElement element,
              std::shared_ptr<AUParameter> &parameter)
{
    if (unit == nullptr) {
        return kAudio_ParamError;
    }
    if (scope != kAudioUnitScope_Global) {
        return kAudioUnitErr_InvalidScope;
    }
    if (element != 0) {
        return kAudioUnitErr_InvalidElement;
    }
    // A unit may have no tree at all; that gives the same status as an identifier the tree does
    // not hold.
    const auto tree = unit->parameterTree();
    parameter = tree ? tree->parameterWithAddress(id) : nullptr;
    return parameter ? noErr : kAudioUnitErr_InvalidParameter;
}
} // namespace

OSStatus AudioUnitSetParameter(AudioUnit unit, AudioUnitParameterID id, AudioUnitScope scope,
                               AudioUnitElement element, AudioUnitParameterValue value, std::uint32_t)
{
    std::shared_ptr<AUParameter> parameter;
    const OSStatus status = find(unit, id, scope, element, parameter);
    if (status == noErr) {
        parameter->setValue(value);
    }
    return status;
}

OSStatus AudioUnitGetParameter(AudioUnit unit, AudioUnitParameterID id, AudioUnitScope scope,
                               AudioUnitElement element, AudioUnitParameterValue *value)
{
    // Tested before the lookup, so a null destination answers -50 even when the scope or
    // identifier is wrong too.
    if (value == nullptr) {
        return kAudio_ParamError;
    }
    std::shared_ptr<AUParameter> parameter;
    const OSStatus status = find(unit, id, scope, element, parameter);
    if (status == noErr) {
        *value = parameter->value();
    }
    return status;
}
