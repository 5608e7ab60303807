#pragma once

// Holds a system effect unit and reads and writes its parameters by identifier at global
// scope, element 0.

#include "Platform/AVFoundation/AVAudioUnit.hpp"
#include "Platform/AudioToolbox/AudioUnitParameters.hpp"

#include <memory>

struct AUWrapper {
    std::shared_ptr<AVAudioUnit> avAudioUnit;

    /// Writes at buffer offset 0; the unit's status is not looked at.
    void setParameter(AudioUnitParameterID parameter, AudioUnitParameterValue value) const;
    /// The unit's value, or 0 when it cannot be read.
    AudioUnitParameterValue parameter(AudioUnitParameterID parameter) const;
};
