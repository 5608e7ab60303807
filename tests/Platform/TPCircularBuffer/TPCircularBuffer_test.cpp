// The byte ring: whole pages, units that never straddle the end, and one producer and one
// consumer on two threads without a lock.

#include "Platform/TPCircularBuffer/TPCircularBuffer.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// Fixture with a writer and a reader whose payload bytes count up from a given value, so a shifted
// or torn unit shows up as a wrong byte.
struct Ring : ::testing::Test {
    Ring() { EXPECT_TRUE(TPCircularBufferInit(&ring, 4608)); }
    ~Ring() override { TPCircularBufferCleanup(&ring); }
    bool put(std::uint32_t tag, std::uint32_t value, std::uint32_t length)
    {
        // The head only reserves room; the unit becomes readable at UnitProduce, which therefore
        // comes after the payload is filled. Null means the unit does not fit now.
        auto *payload = static_cast<std::uint8_t *>(TPCircularBufferUnitHead(&ring, &tag, length));
        if (payload == nullptr)
            return false;
        for (std::uint32_t i = 0; i < length; ++i)
            payload[i] = std::uint8_t(value + i);
        TPCircularBufferUnitProduce(&ring);
        return true;
    }
    /// The oldest unit's payload is whole and right.
    void take(std::uint32_t tag, std::uint32_t value, std::uint32_t length)
    {
        std::uint32_t gotTag = 99, gotLength = 0;
        const auto *payload = static_cast<const std::uint8_t *>(TPCircularBufferUnitTail(&ring, &gotTag, &gotLength));
        ASSERT_NE(payload, nullptr);
        EXPECT_EQ(gotTag, tag);
        ASSERT_EQ(gotLength, length);
        for (std::uint32_t i = 0; i < length; ++i)
            ASSERT_EQ(payload[i], std::uint8_t(value + i)) << i;
        // Consumed last, since the room then goes back to the producer and the payload may be
        // overwritten.
        TPCircularBufferUnitConsume(&ring);
    }
    TPCircularBuffer ring;
};

TEST_F(Ring, SizeIsWholePagesAndUnitsCarryTheirHeader)
{
    const auto page = std::uint32_t(sysconf(_SC_PAGESIZE));
    EXPECT_EQ(ring.length % page, 0u);
    EXPECT_GE(ring.length, 4608u);
    EXPECT_EQ(TPCircularBufferUnitTail(&ring, nullptr, nullptr), nullptr);
    ASSERT_TRUE(put(7, 1, 144));
    std::uint32_t used = 0;
    TPCircularBufferTail(&ring, &used);
    // 144 bytes of payload and 8 of header make 152.
    EXPECT_EQ(used, 152u);
    take(7, 1, 144);
    TPCircularBufferTail(&ring, &used);
    EXPECT_EQ(used, 0u);
}

TEST_F(Ring, UnitsAcrossTheEndStayWholeAndAFullRingRefusesMore)
{
    std::uint32_t written = 0, read = 0;
    // Fill, drain part, fill again: later units lie across the end of the memory.
    while (put(0, written, 144))
        ++written;
    // Only whole units count: a ring of 8192 bytes takes 53 of them, 8056 bytes, and refuses the
    // next although 136 bytes are free.
    EXPECT_EQ(written, ring.length / 152);
    // In a ring of 8192 bytes this consumes 26 of the 53 units. The next one written begins at
    // byte 8056 and would end at 8208, past the end.
    for (; read < written / 2; ++read)
        take(0, read, 144);
    while (put(0, written, 144))
        ++written;
    for (; read < written; ++read)
        take(0, read, 144);
    EXPECT_EQ(TPCircularBufferUnitTail(&ring, nullptr, nullptr), nullptr);
    TPCircularBufferUnitConsume(&ring); // empty: nothing happens
    EXPECT_TRUE(put(3, 5, 16));
    TPCircularBufferClear(&ring);
    EXPECT_EQ(TPCircularBufferUnitTail(&ring, nullptr, nullptr), nullptr);
}

TEST_F(Ring, OneProducerAndOneConsumerNeedNoLock)
{
    constexpr std::uint32_t count = 20000;
    std::thread producer([&] {
        // i moves on only after a successful put, so a full ring makes the producer retry the same
        // unit and no tag is skipped. Lengths vary from 4 to 203 bytes, which shifts where units
        // meet the end.
        for (std::uint32_t i = 0; i < count;)
            if (put(i, i, 4 + i % 200))
                ++i;
            else
                std::this_thread::yield();
    });
    std::uint32_t next = 0;
    while (next < count) {
        std::uint32_t tag = 0, length = 0;
        const auto *payload = static_cast<const std::uint8_t *>(TPCircularBufferUnitTail(&ring, &tag, &length));
        if (payload == nullptr) {
            std::this_thread::yield();
            continue;
        }
        ASSERT_EQ(tag, next);
        ASSERT_EQ(length, 4 + next % 200);
        // The last byte is written last, so it could be stale if a unit became visible too early.
        // For next 250 the length is 54 and the byte is 303 - 256 = 47.
        ASSERT_EQ(payload[length - 1], std::uint8_t(next + length - 1));
        TPCircularBufferUnitConsume(&ring);
        ++next;
    }
    producer.join();
}

TEST(RingWithoutMemory, EveryOperationIsANoOp)
{
    // Not initialised before these calls: head and tail give null, produce and consume do nothing,
    // and a request for 0 bytes fails.
    TPCircularBuffer ring;
    std::uint32_t tag = 1;
    EXPECT_EQ(TPCircularBufferUnitHead(&ring, &tag, 8), nullptr);
    TPCircularBufferUnitProduce(&ring);
    EXPECT_EQ(TPCircularBufferUnitTail(&ring, nullptr, nullptr), nullptr);
    TPCircularBufferUnitConsume(&ring);
    EXPECT_FALSE(TPCircularBufferInit(&ring, 0));
}

} // namespace

namespace {

// Buffer lists: stereo renders of known samples queued with their stamps.
struct BufferLists : ::testing::Test {
    // The floats are non-interleaved: a frame takes 4 bytes in each of two buffers, so
    // mBytesPerFrame counts one channel.
    BufferLists()
    {
        format.mSampleRate = 48000;
        format.mFormatFlags = kAudioFormatFlagIsFloat | kAudioFormatFlagIsNonInterleaved;
        format.mBytesPerFrame = 4;
        format.mChannelsPerFrame = 2;
        EXPECT_TRUE(TPCircularBufferInit(&ring, 4096));
    }
    ~BufferLists() override { TPCircularBufferCleanup(&ring); }
    /// Channel c of frame i is start + i + 1000·c.
    bool put(double start, std::uint32_t frames)
    {
        // Holds channel 0 and then channel 1. It is gone when put returns, so the ring must keep
        // copies of the samples.
        std::vector<float> samples(2 * frames);
        AudioBufferList list;
        list.mNumberBuffers = 2;
        for (std::uint32_t c = 0; c < 2; ++c) {
            for (std::uint32_t i = 0; i < frames; ++i) {
                samples[c * frames + i] = float(start + i + 1000 * c);
            }
            list.mBuffers[c] = {1, frames * 4, samples.data() + c * frames};
        }
        AudioTimeStamp stamp;
        stamp.mSampleTime = start;
        stamp.mFlags = kAudioTimeStampSampleTimeValid;
        return TPCircularBufferCopyAudioBufferList(&ring, &list, &stamp, frames, &format);
    }
    AudioStreamBasicDescription format;
    TPCircularBuffer ring;
};

TEST_F(BufferLists, ListsComeBackWholeInOrderWithTheirStamps)
{
    ASSERT_TRUE(put(0, 100));
    ASSERT_TRUE(put(100, 50));
    AudioTimeStamp stamp;
    for (const auto &[start, frames] : {std::pair{0.0, 100u}, std::pair{100.0, 50u}}) {
        const AudioBufferList *list = TPCircularBufferNextBufferList(&ring, &stamp);
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(stamp.mSampleTime, start);
        ASSERT_EQ(list->mNumberBuffers, 2u);
        for (std::uint32_t c = 0; c < 2; ++c) {
            ASSERT_EQ(list->mBuffers[c].mDataByteSize, frames * 4);
            const auto *samples = static_cast<const float *>(list->mBuffers[c].mData);
            // In the second list channel 1 runs from 1100 to 1149.
            EXPECT_EQ(samples[0], float(start + 1000 * c));
            EXPECT_EQ(samples[frames - 1], float(start + frames - 1 + 1000 * c));
        }
        TPCircularBufferConsumeNextBufferList(&ring);
    }
    EXPECT_EQ(TPCircularBufferNextBufferList(&ring, &stamp), nullptr);
}

TEST_F(BufferLists, APartialConsumeMovesTheSamplesAndTheStampOn)
{
    ASSERT_TRUE(put(0, 64));
    // Of 64 frames 36 go and 28 remain, 112 bytes per channel; the stamp moves from 0 to 36 and
    // channel 1 now begins at 1036.
    TPCircularBufferConsumeNextBufferListPartial(&ring, 36, &format);
    AudioTimeStamp stamp;
    const AudioBufferList *list = TPCircularBufferNextBufferList(&ring, &stamp);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(stamp.mSampleTime, 36);
    EXPECT_EQ(list->mBuffers[1].mDataByteSize, 28u * 4);
    EXPECT_EQ(static_cast<const float *>(list->mBuffers[1].mData)[0], 1036.0f);
    TPCircularBufferConsumeNextBufferListPartial(&ring, 28, &format);
    EXPECT_EQ(TPCircularBufferNextBufferList(&ring, nullptr), nullptr);
}

TEST_F(BufferLists, SpaceIsCountedInFramesAndAListThatDoesNotFitIsRefused)
{
    const std::uint32_t empty = TPCircularBufferGetAvailableSpace(&ring, &format);
    // A frame costs 8 bytes over both channels, so length / 8 would be the count without overhead.
    // The overhead must stay below 64 frames' worth: a ring of 4096 bytes gives 449 to 511.
    EXPECT_LT(empty, ring.length / 8);
    EXPECT_GT(empty, ring.length / 8 - 64);
    EXPECT_FALSE(put(0, empty + 8));
    // The reported count is usable to the last frame and leaves room for none.
    ASSERT_TRUE(put(0, empty));
    EXPECT_EQ(TPCircularBufferGetAvailableSpace(&ring, &format), 0u);
    EXPECT_FALSE(put(0, 1));
}

} // namespace
