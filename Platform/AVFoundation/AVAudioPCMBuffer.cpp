/*
 * Holds PCM samples in one zeroed allocation and describes them in three ways: a buffer list, a
 * mutable copy of it, and a pointer per channel. make() checks the size before the constructor
 * lays out the memory; setFrameLength() then keeps the byte sizes of both lists in step with the
 * frames in use.
 */
#include "Platform/AVFoundation/AVAudioPCMBuffer.hpp"

#include <limits>
#include <new>
#include <stdexcept>
#include <string>

namespace {
constexpr std::size_t kAlignment = 64;
}

std::shared_ptr<AVAudioPCMBuffer> AVAudioPCMBuffer::make(const AVAudioFormat &format,
                                                         AVAudioFrameCount frameCapacity)
{
    // Multiplied in 64 bits, so that a size too large for the 32-bit mDataByteSize is seen here
    // and refused with null instead of wrapping round.
    const std::uint64_t bufferBytes = std::uint64_t(frameCapacity) * format.streamDescription().mBytesPerFrame;
    if (frameCapacity == 0 || bufferBytes > std::numeric_limits<std::uint32_t>::max()) {
        return nullptr;
    }
    try {
        return std::make_shared<AVAudioPCMBuffer>(Key{}, format, frameCapacity);
    } catch (const std::bad_alloc &) {
        return nullptr;
    }
}

AVAudioPCMBuffer::AVAudioPCMBuffer(Key, const AVAudioFormat &format, AVAudioFrameCount frameCapacity)
    : format_(format), frameCapacity_(frameCapacity)
{
    const std::uint32_t buffers = format.isInterleaved() ? 1 : format.channelCount();
    const std::uint32_t channelsPerBuffer = format.isInterleaved() ? format.channelCount() : 1;
    const std::size_t bufferBytes = std::size_t(frameCapacity) * format.streamDescription().mBytesPerFrame;
    // Each channel starts on its own cache line.
    const std::size_t slot = (bufferBytes + kAlignment - 1) / kAlignment * kAlignment;
    // The extra 64 bytes leave room to move the start up to an aligned address; the trailing ()
    // zeroes the samples, so a new buffer is silent.
    memory_.reset(new std::byte[slot * buffers + kAlignment]());
    auto base = reinterpret_cast<std::uintptr_t>(memory_.get());
    base = (base + kAlignment - 1) / kAlignment * kAlignment;

    list_.mNumberBuffers = buffers;
    for (std::uint32_t b = 0; b < buffers; ++b) {
        list_.mBuffers[b].mNumberChannels = channelsPerBuffer;
        list_.mBuffers[b].mData = reinterpret_cast<void *>(base + b * slot);
    }
    const std::size_t sampleBytes = format.bytesPerSample();
    for (std::uint32_t c = 0; c < format.channelCount(); ++c) {
        // Interleaved channels share buffer 0, each starting one sample after the last, so a
        // reader must step by the channel count; otherwise samples are adjacent.
        channels_[c] = format.isInterleaved() ? static_cast<std::byte *>(list_.mBuffers[0].mData) + c * sampleBytes
                                              : list_.mBuffers[c].mData;
    }
    // A separate copy: pointers or sizes a caller changes in it leave list_ as it was.
    mutableList_ = list_;
    updateByteSizes();
}

void AVAudioPCMBuffer::setFrameLength(AVAudioFrameCount frames)
{
    if (frames > frameCapacity_) {
        throw std::out_of_range("AVAudioPCMBuffer: frame length " + std::to_string(frames) +
                                " exceeds the capacity of " + std::to_string(frameCapacity_));
    }
    frameLength_ = frames;
    updateByteSizes();
}

void AVAudioPCMBuffer::updateByteSizes() noexcept
{
    // Cannot overflow: the length is at most the capacity, whose bytes make() found to fit in 32
    // bits.
    const std::uint32_t bytes = frameLength_ * format_.streamDescription().mBytesPerFrame;
    for (std::uint32_t b = 0; b < list_.mNumberBuffers; ++b) {
        list_.mBuffers[b].mDataByteSize = bytes;
        mutableList_.mBuffers[b].mDataByteSize = bytes;
    }
}

// Null for any other sample format, so callers must check the format or the result before
// indexing; the integer versions below follow the same rule.
float *const *AVAudioPCMBuffer::floatChannelData() const noexcept
{
    return format_.commonFormat() == AVAudioCommonFormat::pcmFormatFloat32
               ? reinterpret_cast<float *const *>(channels_)
               : nullptr;
}

std::int16_t *const *AVAudioPCMBuffer::int16ChannelData() const noexcept
{
    return format_.commonFormat() == AVAudioCommonFormat::pcmFormatInt16
               ? reinterpret_cast<std::int16_t *const *>(channels_)
               : nullptr;
}

std::int32_t *const *AVAudioPCMBuffer::int32ChannelData() const noexcept
{
    return format_.commonFormat() == AVAudioCommonFormat::pcmFormatInt32
               ? reinterpret_cast<std::int32_t *const *>(channels_)
               : nullptr;
}
