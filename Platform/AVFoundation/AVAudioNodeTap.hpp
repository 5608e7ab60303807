#pragma once

// A tap on one output bus of a node: the render thread queues each rendered block, without
// allocating or locking, and a thread of the tap's own cuts the queue into buffers of the
// tap's size and format and hands them to its block with the time of their first frame.
// A real-time render never waits: a block that finds the queue full is dropped, counted and
// logged (from the tap's thread). An offline render, which nothing times, waits for room.

#include "Platform/AVFoundation/AVAudioFormat.hpp"
#include "Platform/AVFoundation/AVAudioPCMBuffer.hpp"
#include "Platform/AVFoundation/AVAudioTime.hpp"
#include "Platform/AVFoundation/AVAudioTypes.hpp"
#include "Platform/TPCircularBuffer/TPCircularBuffer.hpp"

#include <atomic>
#include <chrono>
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

    /// Render thread: queues one rendered block. When the tap thread is that far behind, an
    /// offline render (`waitForRoom`) waits until there is room, for kRoomWait at most; what
    /// still does not fit is dropped and counted.
    void push(const AudioBufferList &rendered, AVAudioFrameCount frames, const AudioTimeStamp &timeStamp,
              bool waitForRoom) noexcept;
    /// Frames dropped so far.
    std::uint64_t droppedFrames() const noexcept { return droppedFrames_.load(std::memory_order_relaxed); }
    static constexpr std::chrono::seconds kRoomWait{2};
    /// Stops delivering; what is queued stays unread.
    void stop();
    /// Waits (up to `timeoutSeconds`) until everything queued so far has been handed on or
    /// waits, short of a whole buffer, for more; false on time-out.
    bool waitForDeliveries(double timeoutSeconds) const;

  private:
    void run();
    bool drain();
    /// Tap thread: a line for the frames dropped since the last.
    void logDrops();

    AVAudioNodeBus bus_;
    AVAudioFrameCount bufferSize_;
    AVAudioFormat format_;
    AVAudioNodeTapBlock block_;
    AudioStreamBasicDescription queueFormat_; // float, deinterleaved, the bus's channels
    TPCircularBuffer queue_;
    std::atomic<std::uint64_t> queued_{0};
    std::atomic<std::uint64_t> taken_{0};
    std::atomic<bool> stopping_{false};
    std::atomic<std::uint64_t> droppedFrames_{0};
    // Tap thread only.
    std::uint64_t droppedLogged_ = 0;
    std::shared_ptr<AVAudioPCMBuffer> filling_;
    AudioTimeStamp fillingTime_;
    std::thread thread_;
};
