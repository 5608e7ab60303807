#pragma once

// A tap on one output bus of a node: the render thread queues each rendered block, without
// allocating or locking, and a thread of the tap's own cuts the queue into buffers of the
// tap's size and format and hands them to its block with the time of their first frame.
// Finishing the tap (its removal) hands on, from that thread still, what is queued and last
// the part of a buffer it holds, shorter than the tap's size: every frame queued reaches the
// block once, in order.
// A real-time render never waits: a block that finds the queue full is dropped, counted and
// logged (from the tap's thread). A render faster than real time, which nothing times, is
// handed over in pieces the queue holds and waits for room; what cannot be handed over so
// fails the render instead (logged from the tap's thread): the tap never drops it.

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
#include <mutex>
#include <thread>

using AVAudioNodeTapBlock =
    std::function<void(const std::shared_ptr<AVAudioPCMBuffer> &buffer, const AVAudioTime &when)>;

class AVAudioNodeTap {
  public:
    /// `sourceChannels`: how many channels the bus renders, for the queue's size.
    AVAudioNodeTap(AVAudioNodeBus bus, AVAudioFrameCount bufferSize, const AVAudioFormat &format,
                   AVAudioNodeTapBlock block, AVAudioChannelCount sourceChannels);
    /// Stops the thread; a block running finishes first (see finish() for one that waits for
    /// the main queue).
    ~AVAudioNodeTap();
    AVAudioNodeTap(const AVAudioNodeTap &) = delete;
    AVAudioNodeTap &operator=(const AVAudioNodeTap &) = delete;

    AVAudioNodeBus bus() const noexcept { return bus_; }
    const AVAudioNodeTapBlock &block() const noexcept { return block_; }

    /// Render thread: queues one rendered block. In real time what does not fit is dropped and
    /// counted. Faster than real time (`waitForRoom`) the block goes in pieces, each waiting
    /// for room for kRoomWait at most; false (the render must fail) when one finds none, or
    /// at once when the tap's block waits for the main queue while the main thread renders.
    bool push(const AudioBufferList &rendered, AVAudioFrameCount frames, const AudioTimeStamp &timeStamp,
              bool waitForRoom) noexcept;
    /// Frames dropped so far.
    std::uint64_t droppedFrames() const noexcept { return droppedFrames_.load(std::memory_order_relaxed); }
    /// Renders failed so far for want of room.
    std::uint64_t refusedRenders() const noexcept { return refusedRenders_.load(std::memory_order_relaxed); }
    static constexpr std::chrono::seconds kRoomWait{2};
    /// Stops delivering; what is queued stays unread.
    void stop();
    /// Takes no more blocks, hands on everything queued and then what is left of a buffer, and
    /// stops; returns once the block has had it all, from any number of callers at once. Called
    /// from the main thread, it runs the main queue's work whenever the block waits for the
    /// main queue, so that such a block gets everything too instead of waiting for ever. Not
    /// from the tap's own block.
    void finish();
    /// Waits (up to `timeoutSeconds`) until everything queued so far has been handed on or
    /// waits, short of a whole buffer, for more; false on time-out.
    bool waitForDeliveries(double timeoutSeconds) const;

  private:
    void run();
    /// Waits for the thread to end (see finish()) and joins it.
    void join();
    bool drain();
    /// Tap thread: the part of a buffer filled so far, if any, to the block.
    void deliverRemainder();
    bool closed() const noexcept
    {
        return stopping_.load(std::memory_order_acquire) || finishing_.load(std::memory_order_acquire);
    }
    bool queueWaiting(const AudioBufferList &piece, AVAudioFrameCount frames, const AudioTimeStamp &stamp) noexcept;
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
    std::atomic<bool> finishing_{false};
    std::atomic<std::uint64_t> droppedFrames_{0};
    std::atomic<std::uint64_t> refusedRenders_{0};
    std::atomic<bool> blockWaitsForRender_{false};
    AVAudioFrameCount pieceFrames_ = 1;
    // Tap thread only.
    std::uint64_t droppedLogged_ = 0;
    std::uint64_t refusedLogged_ = 0;
    std::shared_ptr<AVAudioPCMBuffer> filling_;
    AudioTimeStamp fillingTime_;
    std::atomic<bool> ended_{false}; // run() has returned: the block is not called again
    std::mutex joinLock_;
    std::thread thread_;
    std::thread::id threadId_; // set before the render thread sees the tap
};
