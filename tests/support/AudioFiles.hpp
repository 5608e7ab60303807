#pragma once

// Audio files that tests write for themselves.

#include "Platform/AVFoundation/AVAudioFile.hpp"
#include "Platform/AVFoundation/AVAudioPCMBuffer.hpp"

#include <algorithm>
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

} // namespace sxtest
