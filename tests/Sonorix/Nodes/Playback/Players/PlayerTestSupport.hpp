#pragma once

// What the player tests share: the manager's engine rendered offline, channel 0 kept; test files;
// a file player subclass made as the factories make theirs.

#include "Platform/AVFoundation/AVAudioEngine.hpp"
#include "Platform/AVFoundation/AVAudioFile.hpp"
#include "Platform/AVFoundation/AVAudioSettings.hpp"
#include "Sonorix/Internals/SXManager.hpp"
#include "Sonorix/Internals/SXSettings.hpp"
#include "Sonorix/Nodes/Playback/Players/FilePlayer/SXPlayer.hpp"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

namespace playertest {

/// Renders frames offline in the settings' format, in blocks of up to `block`.
inline std::vector<float> renderChannel0(AVAudioFrameCount frames, AVAudioFrameCount block = 4096)
{
    auto out = AVAudioPCMBuffer::make(SXSettings::audioFormat(), block);
    std::vector<float> all;
    while (frames > 0) {
        const AVAudioFrameCount n = std::min<AVAudioFrameCount>(frames, block);
        SXManager::engine()->renderOffline(n, *out);
        all.insert(all.end(), out->floatChannelData()[0], out->floatChannelData()[0] + n);
        frames -= n;
    }
    return all;
}

/// A float file of a 0.5 sine; with `ramp`, frame n holds (n + 1) ÷ frames instead, so a sample
/// tells where it came from.
inline std::filesystem::path sineFile(const std::filesystem::path &path, double rate, std::uint32_t channels,
                                      double seconds, double frequency = 441.0, bool ramp = false)
{
    const auto frames = AVAudioFrameCount(rate * seconds);
    const AVAudioFormat format(rate, channels);
    auto buffer = AVAudioPCMBuffer::make(format, frames);
    buffer->setFrameLength(frames);
    for (std::uint32_t c = 0; c < channels; ++c) {
        for (AVAudioFrameCount i = 0; i < frames; ++i) {
            buffer->floatChannelData()[c][i] = ramp
                                                   ? float(i + 1) / float(frames)
                                                   : float(0.5 * std::sin(2.0 * M_PI * frequency * i / rate));
        }
    }
    auto settings = audioSettings(format);
    settings[AVLinearPCMBitDepthKey] = std::int64_t(32);
    settings[AVLinearPCMIsFloatKey] = true;
    AVAudioFile file(forWriting, path, settings);
    file.write(*buffer);
    return path;
}

/// Whether a line names the operation and holds the text.
inline bool logged(const std::vector<std::string> &messages, const std::string &operation,
                   const std::string &text)
{
    return std::any_of(messages.begin(), messages.end(), [&](const std::string &m) {
        return m.find(":" + operation + ":") != std::string::npos && m.find(text) != std::string::npos;
    });
}

// A subclass of the file player made as the factories make theirs, connected to the main mixer.
template <class Self> struct TestPlayer : SXPlayer {
    explicit TestPlayer(Key key) : SXPlayer(key) {}
    static std::shared_ptr<Self> make(const std::filesystem::path &path)
    {
        auto player = makeWith<Self>(std::make_shared<AVAudioFile>(forReading, path), false);
        SXManager::engine()->connect(player->outputNode(), SXManager::engine()->mainMixerNode(),
                                     SXSettings::audioFormat());
        return player;
    }
};

} // namespace playertest
