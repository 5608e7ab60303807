#pragma once

// Sample files and sample maps the piano's sound tests write for themselves.

#include "Sonorix/Internals/AudioFile/SXAudioFile.hpp"
#include "Sonorix/Nodes/Playback/Samplers/Sampler/SXSampler.hpp"

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace pianotest {

/// A 32-bit float WAV file of planar channels, all of one length.
inline void writeWav(const std::filesystem::path &path, const std::vector<std::vector<float>> &channels,
                     uint32_t rate = 44100)
{
    std::filesystem::create_directories(path.parent_path());
    const uint16_t count = uint16_t(channels.size());
    const uint32_t frames = channels.empty() ? 0 : uint32_t(channels[0].size());
    const uint32_t dataBytes = frames * count * 4;
    std::ofstream out(path, std::ios::binary);
    auto u32 = [&](uint32_t v) { out.write(reinterpret_cast<const char *>(&v), 4); };
    auto u16 = [&](uint16_t v) { out.write(reinterpret_cast<const char *>(&v), 2); };
    out.write("RIFF", 4);
    u32(36 + dataBytes);
    out.write("WAVEfmt ", 8);
    u32(16);
    u16(3); // IEEE float
    u16(count);
    u32(rate);
    u32(rate * count * 4);
    u16(uint16_t(count * 4));
    u16(32);
    out.write("data", 4);
    u32(dataBytes);
    for (uint32_t i = 0; i < frames; ++i) {
        for (const auto &channel : channels) {
            out.write(reinterpret_cast<const char *>(&channel[i]), 4);
        }
    }
}

/// A mono sine of whole cycles, so that it loops without a seam.
inline std::vector<std::vector<float>> sine(double hz, int frames, float amplitude = 0.5f,
                                            double rate = 44100)
{
    std::vector<float> samples(static_cast<std::size_t>(frames));
    for (int i = 0; i < frames; ++i) {
        samples[std::size_t(i)] = float(amplitude * std::sin(2 * M_PI * hz * i / rate));
    }
    return {std::move(samples)};
}

inline void writeText(const std::filesystem::path &path, const std::string &text)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

/// A sampler node that records what it is asked to load instead of loading it.
struct RecordingSampler : SXSampler {
    explicit RecordingSampler(const Parameters &values) : SXSampler(values) {}

    struct Load {
        SXSampleDescriptor descriptor;
        std::filesystem::path path;
        bool compressed;
    };
    std::vector<Load> loads;
    int unloads = 0;
    int keyMapBuilds = 0;

    void unloadAllSamples() override
    {
        ++unloads;
        loads.clear();
    }
    void loadCompressedSampleFile(SXSampleFileDescriptor descriptor) override
    {
        loads.push_back({descriptor.sampleDescriptor, descriptor.path, true});
    }
    void loadSXAudioFile(const SXSampleDescriptor &descriptor, SXAudioFile &file) override
    {
        loads.push_back({descriptor, file.url(), false});
    }
    bool loadPCMSampleFile(SXSampleFileDescriptor descriptor, std::string * = nullptr) override
    {
        loads.push_back({descriptor.sampleDescriptor, descriptor.path, false});
        return true;
    }
    void buildKeyMap() override { ++keyMapBuilds; }
};

} // namespace pianotest

namespace pianotest {

/// Loads a file as one looping sample over every key and velocity, rooted at `root`.
inline void loadWholeKeyboard(SXSampler &sampler, const std::filesystem::path &wav, int root = 60)
{
    SXAudioFile file(forReading, wav);
    SXSampleDescriptor descriptor;
    descriptor.noteNumber = root;
    descriptor.noteFrequency = float(440.0 * std::pow(2.0, (root - 69) / 12.0));
    descriptor.minimumNoteNumber = 0;
    descriptor.maximumNoteNumber = 127;
    descriptor.minimumVelocity = 0;
    descriptor.maximumVelocity = 127;
    descriptor.isLooping = true;
    sampler.loadSXAudioFile(descriptor, file);
    sampler.buildKeyMap();
}

} // namespace pianotest
