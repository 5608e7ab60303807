#pragma once

// Fixtures of the sampler tests: generated samples, output buffers a kernel renders into, and
// WavPack files written with the library's encoder.

#include "Platform/AudioToolbox/AudioBufferList.hpp"
#include "Sonorix/Engines/SXSampleDescriptor.hpp"

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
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

/// A FLAC stream header alone, 42 bytes: 44.1 kHz, 16 bits, the channels, and a length of
/// 0x7FFFFF00 frames that no audio follows.
inline std::string flacHeaderClaiming(int channels)
{
    const std::uint64_t fields = (std::uint64_t(44100) << 44) | (std::uint64_t(channels - 1) << 41) |
                                 (std::uint64_t(15) << 36) | 0x7FFFFF00u;
    std::string bytes = "fLaC";
    bytes += std::string("\x80\x00\x00\x22\x10\x00\x10\x00", 8);
    bytes += std::string(6, '\0');
    for (int shift = 56; shift >= 0; shift -= 8) {
        bytes += char((fields >> shift) & 0xFF);
    }
    return bytes + std::string(16, '\0');
}

} // namespace samplertest
