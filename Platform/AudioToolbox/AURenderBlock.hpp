#pragma once

#include "Platform/AudioToolbox/AudioBufferList.hpp"
#include "Platform/AudioToolbox/AudioTimeStamp.hpp"
#include "Platform/AudioToolbox/OSStatus.hpp"

#include <cstdint>
#include <functional>

using AUAudioFrameCount = std::uint32_t;
using AUEventSampleTime = std::int64_t;
using AudioUnitRenderActionFlags = std::uint32_t;

inline constexpr AudioUnitRenderActionFlags kAudioUnitRenderAction_PreRender = 1u << 2;
inline constexpr AudioUnitRenderActionFlags kAudioUnitRenderAction_PostRender = 1u << 3;
inline constexpr AudioUnitRenderActionFlags kAudioUnitRenderAction_OutputIsSilence = 1u << 4;

/// A render-notify callback: called on the render thread before (pre-render flag) and after
/// (post-render flag) each render of the unit it is registered on.
using AURenderCallback = OSStatus (*)(void *inRefCon, AudioUnitRenderActionFlags *ioActionFlags,
                                      const AudioTimeStamp *inTimeStamp, std::uint32_t inBusNumber,
                                      std::uint32_t inNumberFrames, AudioBufferList *ioData);

// Fetches a unit's input for one render call into the given list. The host builds it once,
// before rendering starts; calling it neither allocates nor locks.
using AURenderPullInputBlock =
    std::function<OSStatus(AudioUnitRenderActionFlags *actionFlags, const AudioTimeStamp *timestamp,
                           AUAudioFrameCount frameCount, std::int64_t inputBusNumber, AudioBufferList *inputData)>;

// Renders one output bus of a unit. When the list's buffers have no data the unit supplies
// its own memory and points the list at it. An empty pull block means the unit has no input.
using AURenderBlock =
    std::function<OSStatus(AudioUnitRenderActionFlags *actionFlags, const AudioTimeStamp *timestamp,
                           AUAudioFrameCount frameCount, std::int64_t outputBusNumber, AudioBufferList *outputData,
                           const AURenderPullInputBlock &pullInputBlock)>;
