/*
 * Checks how the two buffered buses own sample storage and hand it out through a second, mutable
 * buffer list. Both follow the same order: initBus, allocateBuffer, then the per-cycle calls. On
 * the input side a pull lends the mutable list to the host's block and prepareInputBufferList
 * resets it; on the output side setUpOutputBufferList fills in the host's list.
 */
#include "Sonorix/Core/BufferedBus.hpp"

#include <gtest/gtest.h>
#include <vector>

namespace {

TEST(BufferedInputBus, LendsItsStorageClampedToItsCapacity)
{
    BufferedInputBus bus;
    bus.initBus(AVAudioFormat(44100, 2), 8);
    EXPECT_EQ(bus.bus->maximumChannelCount(), 8u);
    bus.allocateBuffer(128);
    // 500 asks for more than the 128 allocated frames, so the expected byte size stops at 128 * 4
    // = 512; 64 frames give 256.
    for (AUAudioFrameCount frames : {64u, 128u, 500u}) {
        AudioBufferList *pulledInto = nullptr;
        const OSStatus status =
            bus.pullInputAudio(nullptr, nullptr, frames, 0,
                               [&](AudioUnitRenderActionFlags *, const AudioTimeStamp *, AUAudioFrameCount,
                                   std::int64_t, AudioBufferList *list) {
                                   pulledInto = list;
                                   list->mBuffers[0].mData = nullptr; // a host may redirect the lent list
                                   return OSStatus(7);
                               });
        EXPECT_EQ(status, 7) << "the pull's status is the result";
        ASSERT_EQ(pulledInto, bus.mutableAudioBufferList);
        bus.prepareInputBufferList(frames);
        EXPECT_EQ(pulledInto->mBuffers[1].mDataByteSize, std::min(frames, 128u) * 4) << frames;
        EXPECT_EQ(pulledInto->mBuffers[0].mData, bus.originalAudioBufferList->mBuffers[0].mData)
            << "each preparation points the list at the storage again";
    }
    // An empty pull block is reported as a missing connection instead of being called.
    EXPECT_EQ(bus.pullInputAudio(nullptr, nullptr, 64, 0, {}), kAudioUnitErr_NoConnection);
    bus.deallocateBuffer();
    EXPECT_EQ(bus.pcmBuffer, nullptr);
    EXPECT_EQ(bus.originalAudioBufferList, nullptr);
    EXPECT_EQ(bus.mutableAudioBufferList, nullptr);
}

TEST(BufferedOutputBus, FillsOnlyBuffersWithoutDataAndClearsOnRequest)
{
    BufferedOutputBus bus;
    bus.initBus(AVAudioFormat(44100, 2), 2);
    bus.allocateBuffer(64);
    // The value 5 marks samples nobody has written, so clearing 32 of the 64 frames shows as 0 at
    // index 31 and 5 at index 32.
    std::vector<float> host(64, 5.0f), extra(64, 5.0f);
    AudioBufferList list;
    // One buffer more than the bus's two channels, to show where the set-up stops.
    list.mNumberBuffers = 3;
    list.mBuffers[0] = {0, 0, host.data()};
    list.mBuffers[1] = {0, 0, nullptr};
    list.mBuffers[2] = {0, 0, extra.data()};
    bus.setUpOutputBufferList(&list, 32, true);
    EXPECT_EQ(list.mBuffers[0].mData, host.data()) << "the host's own buffer is kept";
    EXPECT_EQ(list.mBuffers[1].mData, bus.originalAudioBufferList->mBuffers[1].mData);
    EXPECT_EQ(list.mBuffers[0].mDataByteSize, 32u * 4);
    EXPECT_EQ(list.mBuffers[1].mNumberChannels, 1u);
    EXPECT_EQ(host[31], 0.0f);
    EXPECT_EQ(host[32], 5.0f) << "cleared for the frame count only";
    EXPECT_EQ(list.mBuffers[2].mDataByteSize, 0u) << "buffers beyond the bus's own are left alone";
    EXPECT_EQ(extra[0], 5.0f);
}

} // namespace
