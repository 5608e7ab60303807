#pragma once

#include <cstdint>

inline constexpr std::uint32_t kAudioFormatLinearPCM = 0x6c70636d; // 'lpcm'

enum AudioFormatFlags : std::uint32_t {
    kAudioFormatFlagIsFloat = 1u << 0,
    kAudioFormatFlagIsBigEndian = 1u << 1,
    kAudioFormatFlagIsSignedInteger = 1u << 2,
    kAudioFormatFlagIsPacked = 1u << 3,
    kAudioFormatFlagIsNonInterleaved = 1u << 5,
};

// The layout of linear PCM samples. For deinterleaved audio the byte and frame sizes
// describe one channel's buffer.
struct AudioStreamBasicDescription {
    double mSampleRate = 0.0;
    std::uint32_t mFormatID = 0;
    std::uint32_t mFormatFlags = 0;
    std::uint32_t mBytesPerPacket = 0;
    std::uint32_t mFramesPerPacket = 0;
    std::uint32_t mBytesPerFrame = 0;
    std::uint32_t mChannelsPerFrame = 0;
    std::uint32_t mBitsPerChannel = 0;
    std::uint32_t mReserved = 0;
};
static_assert(sizeof(AudioStreamBasicDescription) == 40);

inline constexpr std::uint32_t kAudioFormatMPEG4AAC = 0x61616320; // 'aac '
inline constexpr std::uint32_t kAudioFormatMPEGLayer3 = 0x2e6d7033; // '.mp3'
