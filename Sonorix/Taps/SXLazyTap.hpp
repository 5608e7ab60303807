#pragma once

// Queues what a unit renders, with the render's time stamp, for another thread to fetch at
// its own pace. When the queue runs short of room the oldest renders are dropped, unless a
// consumer is reading just then: the render thread never waits.

#include "Platform/AVFoundation/AVAudioFormat.hpp"
#include "Platform/AVFoundation/AVAudioPCMBuffer.hpp"
#include "Platform/TPCircularBuffer/TPCircularBuffer.hpp"
#include "Sonorix/Taps/SXRenderTap.hpp"

#include <cstdint>
#include <memory>
#include <mutex>

class SXLazyTap {
    struct Key {};

  public:
    /// One second of the unit's output queued for a queue time ≤ 0, a quarter of a second for
    /// any other; none when the unit's output format cannot be read (printed).
    static std::shared_ptr<SXLazyTap> make(std::shared_ptr<AUAudioUnit> audioUnit, double queueTime = 0);
    /// For a node that renders through a unit; none (logged) for any other.
    static std::shared_ptr<SXLazyTap> make(const std::shared_ptr<AVAudioNode> &node, double queueTime = 0);
    SXLazyTap(Key, const AudioStreamBasicDescription &format, double queueTime);
    /// The queue's memory is released 0.2 s later from the main queue.
    ~SXLazyTap();
    SXLazyTap(const SXLazyTap &) = delete;
    SXLazyTap &operator=(const SXLazyTap &) = delete;

    const AVAudioFormat &format() const { return format_; }
    /// Frames of room the render thread keeps free by dropping old renders.
    std::int32_t headRoom() const { return queue_->headRoom; }
    TPCircularBuffer *circularBuffer() const { return &queue_->ring; }
    /// Serialises consumers, and the render thread's dropping with them.
    std::mutex &consumerLock() const { return queue_->consumerLock; }
    /// The producer the render tap calls.
    SXRenderNotifyBlock renderNotifyBlock() const;

    /// Copies the oldest render into the list (as many buffers, and bytes of each, as the list
    /// has room for) and removes it; false, and a zeroed time stamp, when none is queued.
    bool copyNextBufferList(AudioBufferList *bufferList, AudioTimeStamp *timeStamp = nullptr);
    /// Fills the buffer from the oldest renders on, leaving the rest of a render queued; the
    /// time stamp is the first frame's. False when no frame was copied.
    bool fillNextBuffer(AVAudioPCMBuffer &buffer, AudioTimeStamp *timeStamp = nullptr);
    void clear();

  private:
    struct Queue {
        TPCircularBuffer ring;
        std::mutex consumerLock;
        AudioStreamBasicDescription format;
        std::int32_t headRoom = 0;
    };

    AVAudioFormat format_;
    std::shared_ptr<Queue> queue_;
    std::shared_ptr<SXRenderTap> tap_;
};
