#pragma once

// Render calls of the operation units outside an engine: the generator into two channels of
// its own, the effect over given input channels through its pull block.

#include "Platform/AudioToolbox/AUAudioUnit.hpp"
#include "tests/Sonorix/Nodes/support/KernelRender.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace optest {

using sxtest::Channels;

/// Channel c of one render call of `frames` frames.
inline Channels renderUnit(AUAudioUnit &unit, AUAudioFrameCount frames, const Channels *input = nullptr,
                           OSStatus *status = nullptr, OSStatus pullStatus = noErr, uint32_t channels = 2)
{
    if (!unit.renderResourcesAllocated()) {
        unit.allocateRenderResources();
    }
    Channels out(channels, std::vector<float>(frames, 7.0f)); // not silent, so that silence shows
    AudioBufferList list;
    list.mNumberBuffers = channels;
    for (uint32_t c = 0; c < channels; ++c) {
        list.mBuffers[c] = {1, frames * uint32_t(sizeof(float)), out[c].data()};
    }
    AudioTimeStamp timestamp;
    timestamp.mFlags = kAudioTimeStampSampleTimeValid;
    AudioUnitRenderActionFlags flags = 0;
    const AURenderPullInputBlock pull = [&](AudioUnitRenderActionFlags *, const AudioTimeStamp *,
                                            AUAudioFrameCount n, std::int64_t, AudioBufferList *in) -> OSStatus {
        for (uint32_t c = 0; input && c < in->mNumberBuffers && c < input->size(); ++c) {
            std::memcpy(in->mBuffers[c].mData, (*input)[c].data(), n * sizeof(float));
        }
        return pullStatus;
    };
    const OSStatus result = unit.renderBlock()(&flags, &timestamp, frames, 0, &list, pull);
    if (status) {
        *status = result;
    }
    return out;
}

/// Everything written to standard error while `work` runs.
template <class Work> std::string standardErrorOf(Work &&work)
{
    testing::internal::CaptureStderr();
    work();
    return testing::internal::GetCapturedStderr();
}

inline std::size_t occurrences(const std::string &text, const std::string &part)
{
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) {
        ++n;
    }
    return n;
}

} // namespace optest
