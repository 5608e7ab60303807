#pragma once

// Fixtures of the sampler tests: generated samples, output buffers a kernel renders into, and
// WavPack files written with the library's encoder.

#include "Platform/AudioToolbox/AudioBufferList.hpp"
#include "Sonorix/Engines/SXSampleDescriptor.hpp"

#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

namespace samplertest {

/// A sine of `hz` at `rate`; with whole cycles in `frames` it loops without a seam.
std::vector<float> sine(double hz, int frames, double rate, float amplitude = 0.5f);

/// A descriptor for every key and velocity, rooted at `root` with the given pitch.
SXSampleDescriptor wholeKeyboard(int root, float rootHz, bool looping, float loopStart = 0,
                                 float loopEnd = 0);

/// Loads planar data into a kernel made by createSXSamplerDSP and builds the key map.
void loadAndMap(void *dsp, const std::vector<float> &planar, int channels, float rate,
                const SXSampleDescriptor &descriptor);

/// Two planar channels of zeros and the buffer list that points at them.
struct StereoOutput {
    explicit StereoOutput(std::size_t frames, std::uint32_t bufferCount = 2);
    std::vector<float> left, right;
    AudioBufferList list;
    std::span<const float> leftSpan(std::size_t from, std::size_t to) const
    {
        return std::span<const float>(left).subspan(from, to - from);
    }
};

/// Writes interleaved integer (or float bit pattern) frames as a WavPack file.
void writeWavPack(const std::filesystem::path &path, const std::vector<std::int32_t> &interleaved,
                  int channels, int bitsPerSample, int sampleRate, bool isFloat = false);

/// Writes planar channels (all of one length) as a 32-bit float WAV or AIFF file.
void writeAudioFile(const std::filesystem::path &path, const std::vector<std::vector<float>> &channels,
                    double sampleRate);

} // namespace samplertest
