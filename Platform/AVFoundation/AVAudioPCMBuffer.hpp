#pragma once

#include "Platform/AVFoundation/AVAudioFormat.hpp"
#include "Platform/AVFoundation/AVAudioTypes.hpp"
#include "Platform/AudioToolbox/AudioBufferList.hpp"

#include <cstddef>
#include <cstdint>
#include <memory>

// Samples in a format, with room for a fixed number of frames of which the first
// `frameLength` are in use. The memory is zeroed when the buffer is made.
class AVAudioPCMBuffer {
    struct Key {};

  public:
    /// No buffer for a capacity of 0, or one too large to address or allocate.
    static std::shared_ptr<AVAudioPCMBuffer> make(const AVAudioFormat &format, AVAudioFrameCount frameCapacity);

    AVAudioPCMBuffer(Key, const AVAudioFormat &format, AVAudioFrameCount frameCapacity);
    AVAudioPCMBuffer(const AVAudioPCMBuffer &) = delete;
    AVAudioPCMBuffer &operator=(const AVAudioPCMBuffer &) = delete;

    const AVAudioFormat &format() const noexcept { return format_; }
    AVAudioFrameCount frameCapacity() const noexcept { return frameCapacity_; }
    AVAudioFrameCount frameLength() const noexcept { return frameLength_; }
    /// Also sets the byte sizes of both buffer lists. Throws std::out_of_range above the capacity.
    void setFrameLength(AVAudioFrameCount frames);

    /// One pointer per channel, or null when the samples are of another type. Interleaved
    /// channels are `stride()` samples apart.
    float *const *floatChannelData() const noexcept;
    std::int16_t *const *int16ChannelData() const noexcept;
    std::int32_t *const *int32ChannelData() const noexcept;
    std::size_t stride() const noexcept { return format_.isInterleaved() ? format_.channelCount() : 1; }

    /// The buffers as a list, always pointing at this buffer's own memory.
    const AudioBufferList *audioBufferList() const noexcept { return &list_; }
    /// A list that a caller may redirect; it starts out pointing at this buffer's memory.
    AudioBufferList *mutableAudioBufferList() noexcept { return &mutableList_; }

  private:
    void updateByteSizes() noexcept;

    AVAudioFormat format_;
    AVAudioFrameCount frameCapacity_;
    AVAudioFrameCount frameLength_ = 0;
    std::unique_ptr<std::byte[]> memory_;
    void *channels_[AudioBufferList::kMaxBuffers] = {};
    AudioBufferList list_;
    AudioBufferList mutableList_;
};
