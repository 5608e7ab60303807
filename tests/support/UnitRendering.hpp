#pragma once

// One render call of a unit outside any engine, into two channels of its own.

#include "Platform/AudioToolbox/AUAudioUnit.hpp"

#include <vector>

namespace sxtest {

/// Allocates the unit when it is not yet; returns both channels, channel 0 first, and the
/// call's status through `status` when given.
inline std::vector<float> renderCycle(AUAudioUnit &unit, AUAudioFrameCount frames, double sampleTime,
                                      OSStatus *status = nullptr)
{
    if (!unit.renderResourcesAllocated()) {
        unit.allocateRenderResources();
    }
    std::vector<float> samples(2 * std::size_t(frames), 1.0f); // not silent, so that silence shows
    AudioBufferList list;
    list.mNumberBuffers = 2;
    for (std::uint32_t c = 0; c < 2; ++c) {
        list.mBuffers[c] = {1, frames * std::uint32_t(sizeof(float)), samples.data() + c * frames};
    }
    AudioTimeStamp timestamp;
    timestamp.mSampleTime = sampleTime;
    timestamp.mFlags = kAudioTimeStampSampleTimeValid;
    AudioUnitRenderActionFlags flags = 0;
    const OSStatus result = unit.renderBlock()(&flags, &timestamp, frames, 0, &list, nullptr);
    if (status) {
        *status = result;
    }
    return samples;
}

} // namespace sxtest
