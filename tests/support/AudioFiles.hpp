#pragma once

// Audio files that tests write for themselves.

#include "Platform/AVFoundation/AVAudioFile.hpp"
#include "Platform/AVFoundation/AVAudioPCMBuffer.hpp"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <vector>

namespace sxtest {

/// Writes planar channels of one length as a file of the given rate and sample type (bits;
/// 32 is float), of the container the extension names.
inline std::filesystem::path writeAudioFile(const std::filesystem::path &url,
                                            const std::vector<std::vector<float>> &channels,
                                            double rate = 44100.0, int bits = 32)
{
    const auto count = static_cast<AVAudioChannelCount>(channels.size());
    const AVAudioSettings settings = {{AVSampleRateKey, rate},
                                      {AVNumberOfChannelsKey, static_cast<int>(count)},
                                      {AVLinearPCMBitDepthKey, bits},
                                      {AVLinearPCMIsFloatKey, bits == 32}};
    AVAudioFile file(forWriting, url, settings);
    const auto frames = static_cast<AVAudioFrameCount>(channels.front().size());
    if (frames > 0) {
        auto buffer = AVAudioPCMBuffer::make(file.processingFormat(), frames);
        for (AVAudioChannelCount c = 0; c < count; ++c) {
            std::copy(channels[c].begin(), channels[c].end(), buffer->floatChannelData()[c]);
        }
        buffer->setFrameLength(frames);
        file.write(*buffer);
    }
    return url;
}

/// Two channels rising from 1/frames to 1 and falling to −1: no frame silent, none alike.
inline std::vector<std::vector<float>> stereoRamp(std::uint32_t frames)
{
    std::vector<std::vector<float>> channels(2, std::vector<float>(frames));
    for (std::uint32_t i = 0; i < frames; ++i) {
        channels[0][i] = float(i + 1) / float(frames);
        channels[1][i] = -float(i + 1) / float(frames);
    }
    return channels;
}

} // namespace sxtest
