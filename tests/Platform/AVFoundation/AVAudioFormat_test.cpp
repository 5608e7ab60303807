/*
 * Checks the value types that audio files and engines pass around: formats, the PCM buffers
 * allocated from them, and times. A format fixes the sample type, rate, channel count and layout;
 * a buffer made from it lays out its memory to match and shows it both as channel pointers and as
 * a buffer list. The frame length, set after filling, decides the byte sizes in that list. Times
 * keep separate validity for their host and sample halves.
 */
#include "Platform/AVFoundation/AVAudioFormat.hpp"
#include "Platform/AVFoundation/AVAudioPCMBuffer.hpp"
#include "Platform/AVFoundation/AVAudioTime.hpp"

#include <gtest/gtest.h>
#include <limits>
#include <stdexcept>

TEST(AVAudioFormat, StandardFormatDescribesItself)
{
    const AVAudioFormat format(44100.0, 2);
    EXPECT_TRUE(format.isStandard());
    EXPECT_EQ(format.description(), "<AVAudioFormat:  2 ch, 44100.0 Hz, Float32, deinterleaved>");
    // Deinterleaved, a frame is counted within one channel's buffer: one Float32 of 4 bytes. The
    // interleaved Int16 stereo below also gives 4, but as two channels of 2 bytes.
    EXPECT_EQ(format.streamDescription().mBytesPerFrame, 4u);
    EXPECT_EQ(AVAudioFormat(AVAudioCommonFormat::pcmFormatInt16, 22050.5, 2, true).description(),
              "<AVAudioFormat:  2 ch, 22050.5 Hz, Int16, interleaved>");
    EXPECT_EQ(AVAudioFormat(AVAudioCommonFormat::pcmFormatInt16, 48000, 2, true).streamDescription().mBytesPerFrame,
              4u);
}

// Each unequal format differs from the first in one property: rate, channel count, layout or
// sample type.
TEST(AVAudioFormat, EqualityComparesEveryProperty)
{
    const AVAudioFormat a(48000, 2);
    EXPECT_EQ(a, AVAudioFormat(48000, 2));
    EXPECT_NE(a, AVAudioFormat(44100, 2));
    EXPECT_NE(a, AVAudioFormat(48000, 1));
    EXPECT_NE(a, AVAudioFormat(AVAudioCommonFormat::pcmFormatFloat32, 48000, 2, true));
    EXPECT_NE(a, AVAudioFormat(AVAudioCommonFormat::pcmFormatInt32, 48000, 2, false));
}

TEST(AVAudioFormat, RejectsImpossibleFormats)
{
    // NaN fails every ordered comparison, so a check for rate <= 0 alone would let it through, and
    // infinity as well.
    const struct {
        double rate;
        AVAudioChannelCount channels;
    } cases[] = {{0.0, 2}, {-44100.0, 2}, {std::numeric_limits<double>::quiet_NaN(), 1},
                 {std::numeric_limits<double>::infinity(), 1}, {44100.0, 0}, {44100.0, 17}};
    for (const auto &c : cases) {
        // The same bad values give an empty result from standard() and an exception from the
        // constructor.
        EXPECT_FALSE(AVAudioFormat::standard(c.rate, c.channels)) << c.rate << " " << c.channels;
        EXPECT_THROW(AVAudioFormat(c.rate, c.channels), std::invalid_argument);
    }
}

TEST(AVAudioPCMBuffer, DeinterleavedChannelsHaveTheirOwnZeroedMemory)
{
    auto buffer = AVAudioPCMBuffer::make(AVAudioFormat(48000, 2), 512);
    ASSERT_TRUE(buffer);
    EXPECT_EQ(buffer->frameLength(), 0u);
    float *const *data = buffer->floatChannelData();
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(buffer->int16ChannelData(), nullptr);
    for (int i = 0; i < 512; ++i) {
        EXPECT_EQ(data[0][i], 0.0f);
        EXPECT_EQ(data[1][i], 0.0f);
        // Written while the loop goes on reading channel 1, so an overlap of the two channels
        // would show.
        data[0][i] = 1.0f;
    }
    EXPECT_EQ(data[1][511], 0.0f); // writing channel 0 does not spill into channel 1

    buffer->setFrameLength(100);
    const AudioBufferList *list = buffer->audioBufferList();
    ASSERT_EQ(list->mNumberBuffers, 2u);
    EXPECT_EQ(list->mBuffers[0].mData, data[0]);
    EXPECT_EQ(list->mBuffers[1].mData, data[1]);
    // The size follows the frame length, not the capacity: 100 frames of 4 bytes are 400, not 512
    // * 4 = 2048.
    EXPECT_EQ(list->mBuffers[1].mDataByteSize, 400u);
    EXPECT_EQ(buffer->mutableAudioBufferList()->mBuffers[1].mDataByteSize, 400u);
    // One frame over the capacity throws, and the length set before stays in force.
    EXPECT_THROW(buffer->setFrameLength(513), std::out_of_range);
    EXPECT_EQ(buffer->frameLength(), 100u);
}

TEST(AVAudioPCMBuffer, RedirectingTheMutableListLeavesTheBufferIntact)
{
    auto buffer = AVAudioPCMBuffer::make(AVAudioFormat(48000, 1), 16);
    float other[16];
    // Only the pointer in the mutable list changes. The buffer's own list and channel pointers go
    // on naming its own memory.
    buffer->mutableAudioBufferList()->mBuffers[0].mData = other;
    EXPECT_EQ(buffer->audioBufferList()->mBuffers[0].mData, buffer->floatChannelData()[0]);
}

TEST(AVAudioPCMBuffer, InterleavedChannelsShareOneBuffer)
{
    auto buffer = AVAudioPCMBuffer::make(AVAudioFormat(AVAudioCommonFormat::pcmFormatInt16, 48000, 2, true), 8);
    ASSERT_TRUE(buffer);
    EXPECT_EQ(buffer->floatChannelData(), nullptr);
    std::int16_t *const *data = buffer->int16ChannelData();
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(buffer->stride(), 2u);
    // Channel 1 starts one sample after channel 0 in the same memory, so frame i of channel c is
    // at data[c][i * stride()].
    EXPECT_EQ(data[1], data[0] + 1);
    buffer->setFrameLength(8);
    EXPECT_EQ(buffer->audioBufferList()->mNumberBuffers, 1u);
    EXPECT_EQ(buffer->audioBufferList()->mBuffers[0].mNumberChannels, 2u);
    // 8 frames of 2 channels of 2 bytes each.
    EXPECT_EQ(buffer->audioBufferList()->mBuffers[0].mDataByteSize, 32u);
}

TEST(AVAudioPCMBuffer, RefusesCapacitiesItCannotHold)
{
    EXPECT_FALSE(AVAudioPCMBuffer::make(AVAudioFormat(48000, 2), 0));
    // At 4 bytes a sample, a channel of 4,294,967,295 frames is too long for the 32-bit byte size
    // in a buffer list. The result is null, as it is for no frames.
    EXPECT_FALSE(AVAudioPCMBuffer::make(AVAudioFormat(48000, 2), std::numeric_limits<AVAudioFrameCount>::max()));
}

TEST(AVAudioTime, KeepsTheValidityOfEachHalf)
{
    const AVAudioTime host(std::uint64_t(1000));
    EXPECT_TRUE(host.isHostTimeValid());
    EXPECT_FALSE(host.isSampleTimeValid());
    // A negative sample time is valid: the validity is kept apart from the value.
    const AVAudioTime sample(AVAudioFramePosition(-5), 44100.0);
    EXPECT_FALSE(sample.isHostTimeValid());
    EXPECT_EQ(sample.sampleTime(), -5);

    const AVAudioTime both(7, 480, 48000.0);
    const AudioTimeStamp stamp = both.audioTimeStamp();
    EXPECT_EQ(stamp.mFlags, unsigned(kAudioTimeStampSampleHostTimeValid));
    // The stamp carries no sample rate in hertz, so the rate is given again to get an equal time
    // back.
    EXPECT_EQ(AVAudioTime(stamp, 48000.0), both);
    EXPECT_EQ(AVAudioTime(sample.audioTimeStamp(), 44100.0), sample);
}
