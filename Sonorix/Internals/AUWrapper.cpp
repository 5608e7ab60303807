/*
 * Forwards parameter reads and writes to the held audio unit; with no unit held, a write does
 * nothing and a read gives 0.
 */
#include "Sonorix/Internals/AUWrapper.hpp"

#include "Platform/AudioToolbox/AUAudioUnit.hpp"

void AUWrapper::setParameter(AudioUnitParameterID parameter, AudioUnitParameterValue value) const
{
    if (avAudioUnit) {
        AudioUnitSetParameter(avAudioUnit->audioUnit().get(), parameter, kAudioUnitScope_Global, 0, value, 0);
    }
}

AudioUnitParameterValue AUWrapper::parameter(AudioUnitParameterID parameter) const
{
    // Set beforehand, because the read's status is dropped.
    AudioUnitParameterValue value = 0.0f;
    if (avAudioUnit) {
        AudioUnitGetParameter(avAudioUnit->audioUnit().get(), parameter, kAudioUnitScope_Global, 0, &value);
    }
    return value;
}
