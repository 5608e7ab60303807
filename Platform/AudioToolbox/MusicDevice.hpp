#pragma once

// Sending MIDI straight to an instrument unit at a frame of its next render cycle.

#include "Platform/AudioToolbox/AUAudioUnit.hpp"
#include "Platform/AudioToolbox/OSStatus.hpp"

#include <cstdint>

/// Queues the three-byte message for the frame `offsetSampleFrame` of the unit's next render
/// cycle; lock-free and allocation-free, callable from the render thread. Sent from another
/// unit's render in engine cycle k, it applies in the target's cycle k + 1 whatever the render
/// order (larger offsets carry on into later cycles); sent by the unit to itself, or from
/// outside an engine's render, in its next render. -50 without a unit or when the unit takes
/// no scheduled MIDI.
OSStatus MusicDeviceMIDIEvent(AUAudioUnit *unit, uint32_t status, uint32_t data1, uint32_t data2,
                              uint32_t offsetSampleFrame) noexcept;
