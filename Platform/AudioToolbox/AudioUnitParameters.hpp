#pragma once

// The parameter calls of the audio-unit services: a unit's parameter by identifier, scope and
// element, as the units' parameter trees hold it.

#include "Platform/AudioToolbox/AudioComponent.hpp"
#include "Platform/AudioToolbox/OSStatus.hpp"

#include <cstdint>

using AudioUnitParameterID = std::uint32_t;
using AudioUnitParameterValue = float;
using AudioUnitScope = std::uint32_t;
using AudioUnitElement = std::uint32_t;

inline constexpr AudioUnitScope kAudioUnitScope_Global = 0;
inline constexpr AudioUnitScope kAudioUnitScope_Input = 1;
inline constexpr AudioUnitScope kAudioUnitScope_Output = 2;

/// Sets the parameter through the unit's tree, as any other writer of the tree would. Units
/// publish their parameters at global scope, element 0: other scopes answer -10866, other
/// elements -10877, an unknown identifier -10878, a null unit -50. The buffer offset is not
/// used: the value applies from the unit's next render cycle.
OSStatus AudioUnitSetParameter(AudioUnit unit, AudioUnitParameterID parameter, AudioUnitScope scope,
                               AudioUnitElement element, AudioUnitParameterValue value,
                               std::uint32_t bufferOffsetInFrames);
/// Reads the parameter's current value; on failure *value is left as it was.
OSStatus AudioUnitGetParameter(AudioUnit unit, AudioUnitParameterID parameter, AudioUnitScope scope,
                               AudioUnitElement element, AudioUnitParameterValue *value);
