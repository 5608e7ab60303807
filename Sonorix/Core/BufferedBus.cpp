/*
 * Gives a bus its own PCM storage and lends it out during render calls. initBus comes first, then
 * allocateBuffer, and only then the render-time methods, which read the untouched list and write
 * the lent one or the host's. The input side restores the lent list before each pull; the output
 * side fills the gaps in the host's list.
 */
#include "Sonorix/Core/BufferedBus.hpp"

#include <algorithm>
#include <cstring>

void BufferedBus::initBus(const AVAudioFormat &defaultFormat, uint32_t maximumChannelCount)
{
    // Storage made for the previous bus has that bus's format, so it goes before the new bus
    // arrives.
    deallocateBuffer();
    bus = AUAudioUnitBus::make(defaultFormat);
    bus->setMaximumChannelCount(maximumChannelCount);
}

void BufferedBus::allocateBuffer(AUAudioFrameCount frames)
{
    maxFrames = frames;
    pcmBuffer = AVAudioPCMBuffer::make(bus->format(), frames);
    if (!pcmBuffer) {
        maxFrames = 0;
        throwOSStatusError(kAudioUnitErr_FailedInitialization,
                           "no bus storage for " + std::to_string(frames) + " frames");
    }
    // Both lists belong to pcmBuffer and are valid only as long as it lives.
    originalAudioBufferList = pcmBuffer->audioBufferList();
    mutableAudioBufferList = pcmBuffer->mutableAudioBufferList();
}

void BufferedBus::deallocateBuffer()
{
    pcmBuffer.reset();
    originalAudioBufferList = nullptr;
    // pullInputAudio takes a null here as the sign that there is no storage.
    mutableAudioBufferList = nullptr;
}

void BufferedInputBus::prepareInputBufferList(AUAudioFrameCount frameCount) noexcept
{
    // With storage for 512 frames, a request for 1024 gives 2048 bytes, the same as a request for
    // 512.
    const uint32_t byteSize = std::min(frameCount, maxFrames) * uint32_t(sizeof(float));
    // The pull block may have changed count, pointers or sizes in the last call, so each field is
    // set afresh from the original list.
    mutableAudioBufferList->mNumberBuffers = originalAudioBufferList->mNumberBuffers;
    for (uint32_t i = 0; i < originalAudioBufferList->mNumberBuffers; ++i) {
        mutableAudioBufferList->mBuffers[i].mNumberChannels =
            originalAudioBufferList->mBuffers[i].mNumberChannels;
        mutableAudioBufferList->mBuffers[i].mData = originalAudioBufferList->mBuffers[i].mData;
        mutableAudioBufferList->mBuffers[i].mDataByteSize = byteSize;
    }
}

OSStatus BufferedInputBus::pullInputAudio(AudioUnitRenderActionFlags *actionFlags,
                                          const AudioTimeStamp *timestamp, AUAudioFrameCount frameCount,
                                          std::int64_t inputBusNumber,
                                          const AURenderPullInputBlock &pullInputBlock) noexcept
{
    // Tested first, so a missing pull block is reported even when storage is missing too.
    if (!pullInputBlock) {
        return kAudioUnitErr_NoConnection;
    }
    if (mutableAudioBufferList == nullptr) {
        return kAudioUnitErr_Uninitialized;
    }
    prepareInputBufferList(frameCount);
    return pullInputBlock(actionFlags, timestamp, frameCount, inputBusNumber, mutableAudioBufferList);
}

void BufferedOutputBus::setUpOutputBufferList(AudioBufferList *outBufferList, AUAudioFrameCount frameCount,
                                              bool zeroFill) noexcept
{
    const uint32_t byteSize = frameCount * uint32_t(sizeof(float));
    const uint32_t count = std::min(outBufferList->mNumberBuffers, originalAudioBufferList->mNumberBuffers);
    for (uint32_t i = 0; i < count; ++i) {
        AudioBuffer &buffer = outBufferList->mBuffers[i];
        buffer.mNumberChannels = originalAudioBufferList->mBuffers[i].mNumberChannels;
        buffer.mDataByteSize = byteSize;
        // Memory that the host brought is kept, so the unit writes straight into it.
        if (buffer.mData == nullptr) {
            buffer.mData = originalAudioBufferList->mBuffers[i].mData;
        }
        // Follows the pointer step, so a buffer that arrived empty is cleared in the bus's
        // storage.
        if (zeroFill) {
            std::memset(buffer.mData, 0, byteSize);
        }
    }
}
