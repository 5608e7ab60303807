#pragma once

// A tap on one output bus of a node: the render thread queues each rendered block, without
// allocating or locking, and a thread of the tap's own cuts the queue into buffers of the
// tap's size and format and hands them to its block with the time of their first frame.

#include "Platform/AVFoundation/AVAudioFormat.hpp"
#include "Platform/AVFoundation/AVAudioPCMBuffer.hpp"
#include "Platform/AVFoundation/AVAudioTime.hpp"
#include "Platform/AVFoundation/AVAudioTypes.hpp"
#include "Platform/TPCircularBuffer/TPCircularBuffer.hpp"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>

using AVAudioNodeTapBlock =
    std::function<void(const std::shared_ptr<AVAudioPCMBuffer> &buffer, const AVAudioTime &when)>;

class AVAudioNodeTap {
  public:
    /// `sourceChannels`: how many channels the bus renders, for the queue's size.
    AVAudioNodeTap(AVAudioNodeBus bus, AVAudioFrameCount bufferSize, const AVAudioFormat &format,
                   AVAudioNodeTapBlock block, AVAudioChannelCount sourceChannels);
    /// Stops the thread; a block running finishes first.
    ~AVAudioNodeTap();
    AVAudioNodeTap(const AVAudioNodeTap &) = delete;
    AVAudioNodeTap &operator=(const AVAudioNodeTap &) = delete;

    AVAudioNodeBus bus() const noexcept { return bus_; }
    const AVAudioNodeTapBlock &block() const noexcept { return block_; }

    /// Render thread: queues one rendered block; dropped when the tap thread is that far behind.
    void push(const AudioBufferList &rendered, AVAudioFrameCount frames,
              const AudioTimeStamp &timeStamp) noexcept;
    /// Stops delivering; what is queued stays unread.
    void stop();
    /// Waits (up to `timeoutSeconds`) until everything queued so far has been handed on or
    /// waits, short of a whole buffer, for more; false on time-out.
    bool waitForDeliveries(double timeoutSeconds) const;

  private:
    void run();
    bool drain();

    AVAudioNodeBus bus_;
    AVAudioFrameCount bufferSize_;
    AVAudioFormat format_;
    AVAudioNodeTapBlock block_;
    AudioStreamBasicDescription queueFormat_; // float, deinterleaved, the bus's channels
    TPCircularBuffer queue_;
    std::atomic<std::uint64_t> queued_{0};
    std::atomic<std::uint64_t> taken_{0};
    std::atomic<bool> stopping_{false};
    // Tap thread only.
    std::shared_ptr<AVAudioPCMBuffer> filling_;
    AudioTimeStamp fillingTime_;
    std::thread thread_;
};
