// Reading through a client format: the file's length at its own rate, and frames converted to
// the client's rate and channel count.

#include "Platform/AudioToolbox/AudioFile.hpp"
#include "Platform/AudioToolbox/ExtAudioFile.hpp"
#include "support/TestSupport.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

namespace {

// Describes interleaved, packed 32-bit float samples. Linear PCM has one frame per packet, so both
// sizes are 4 bytes per channel, 8 for stereo.
AudioStreamBasicDescription floats(double rate, std::uint32_t channels)
{
    AudioStreamBasicDescription format;
    format.mSampleRate = rate;
    format.mFormatID = kAudioFormatLinearPCM;
    format.mFormatFlags = kAudioFormatFlagIsFloat | kAudioFormatFlagIsPacked;
    format.mBytesPerPacket = format.mBytesPerFrame = 4 * channels;
    format.mFramesPerPacket = 1;
    format.mChannelsPerFrame = channels;
    format.mBitsPerChannel = 32;
    return format;
}

// The tones are functions of time in seconds, so the expected value can be worked out at the
// client's rate as well as at the file's.
double left(double t)
{
    return 0.6 * std::sin(2.0 * std::numbers::pi * 100.0 * t);
}
double right(double t)
{
    return 0.2 * std::cos(2.0 * std::numbers::pi * 150.0 * t);
}

struct ExtAudioFileReading : ::testing::Test {
    /// 1000 frames of two slow tones at 48 kHz.
    std::filesystem::path writeStereo()
    {
        const auto path = folder.path() / "stereo.wav";
        const auto format = floats(48000, 2);
        ExtAudioFileRef file = nullptr;
        EXPECT_EQ(ExtAudioFileCreateWithURL(path, kAudioFileWAVEType, &format, nullptr, 0, &file), noErr);
        // Interleaved stereo: 1000 frames of two samples, left at the even and right at the odd
        // indexes, 8000 bytes in all.
        std::vector<float> frames(2000);
        for (std::size_t i = 0; i < 1000; ++i) {
            frames[2 * i] = float(left(double(i) / 48000));
            frames[2 * i + 1] = float(right(double(i) / 48000));
        }
        AudioBufferList list;
        list.mNumberBuffers = 1;
        list.mBuffers[0] = {2, 8000, frames.data()};
        EXPECT_EQ(ExtAudioFileWrite(file, 1000, &list), noErr);
        // The file has to be closed before a test opens the path for reading.
        EXPECT_EQ(ExtAudioFileDispose(file), noErr);
        return path;
    }

    sxtest::ScratchFolder folder;
};

TEST_F(ExtAudioFileReading, StereoAt48kHzReadsAsMonoAt44100TheMean)
{
    ExtAudioFileRef file = nullptr;
    ASSERT_EQ(ExtAudioFileOpenURL(writeStereo(), &file), noErr);
    std::int64_t length = 0;
    // The size goes in as the room available and comes back as the bytes written.
    std::uint32_t size = sizeof length;
    ASSERT_EQ(ExtAudioFileGetProperty(file, kExtAudioFileProperty_FileLengthFrames, &size, &length), noErr);
    EXPECT_EQ(length, 1000);
    EXPECT_EQ(size, 8u);
    // Four bytes cannot hold the 64-bit length, so the call must fail.
    std::uint32_t small = 4;
    EXPECT_EQ(ExtAudioFileGetProperty(file, kExtAudioFileProperty_FileLengthFrames, &small, &length),
              kAudio_ParamError);

    const auto client = floats(44100, 1);
    // Set before the first read, as it decides the rate and channel count of the frames delivered.
    ASSERT_EQ(ExtAudioFileSetProperty(file, kExtAudioFileProperty_ClientDataFormat, sizeof client, &client),
              noErr);
    std::vector<float> samples(1000);
    AudioBufferList list;
    list.mNumberBuffers = 1;
    list.mBuffers[0] = {1, 4000, samples.data()};
    // Asks for 1000 frames and is overwritten with the number delivered. The exact figure is
    // 918.75, so the file runs out before the buffer is full.
    std::uint32_t frames = 1000;
    ASSERT_EQ(ExtAudioFileRead(file, &frames, &list), noErr);
    EXPECT_EQ(frames, 919u) << "1000 × 44100 / 48000, rounded up";
    // Away from the edges, where the resampler's filter has its whole support.
    for (std::size_t i = 50; i + 50 < frames; ++i) {
        // Frame i is placed at the client's rate: frame 441 lies at 0.01 s, where left is 0 and
        // right is -0.2, so the mono sample should be near -0.1.
        const double t = double(i) / 44100;
        ASSERT_NEAR(samples[i], 0.5 * (left(t) + right(t)), 2e-3) << i;
    }
    EXPECT_EQ(ExtAudioFileDispose(file), noErr);
}

TEST_F(ExtAudioFileReading, AMissingFileIsReportedAsNotFound)
{
    ExtAudioFileRef file = nullptr;
    EXPECT_EQ(ExtAudioFileOpenURL(folder.path() / "none.wav", &file), kAudioFileFileNotFoundError);
    // After a failed open the caller has no handle and nothing to dispose of.
    EXPECT_EQ(file, nullptr);
    EXPECT_EQ(kAudioFileFileNotFoundError, -43);
}

} // namespace
