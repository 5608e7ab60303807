/*
 * Carries rendered audio from the render thread to a callback through a circular queue, so that
 * rendering never runs the callback itself. push() copies a block in and counts it in queued_; the
 * thread started by the constructor loops in run(), where drain() cuts the entries into buffers of
 * the asked size and counts each used-up entry in taken_. stop() and finish() differ only in the
 * flag they raise: the first leaves the queue unread, the second lets a last drain and the
 * remainder through. Both then wait in join().
 */
#include "Platform/AVFoundation/AVAudioNodeTap.hpp"

#include "Platform/AVFoundation/AVAudioNode.hpp"
#include "Platform/Foundation/DispatchQueue.hpp"
#include "Platform/Foundation/Log.hpp"

#include <algorithm>
#include <chrono>
#include <string>

namespace {
// Room for a few of the tap's buffers, and for renders of the largest size at least.
constexpr AVAudioFrameCount kMinimumQueueFrames = 16384;
// The render thread signals nobody when it queues, so the waits here poll; a block queued while
// the tap's thread sleeps is picked up about this much later.
constexpr auto kIdlePoll = std::chrono::milliseconds(1);
constexpr auto kRoomPoll = std::chrono::microseconds(100);
} // namespace

// A size of 0 becomes 1, because AVAudioPCMBuffer::make() gives null for no capacity and drain()
// writes into what it gives. The thread starts after the queue and the piece size are set, since
// it reads the queue at once.
AVAudioNodeTap::AVAudioNodeTap(AVAudioNodeBus bus, AVAudioFrameCount bufferSize, const AVAudioFormat &format,
                               AVAudioNodeTapBlock block, AVAudioChannelCount sourceChannels)
    : bus_(bus), bufferSize_(std::max<AVAudioFrameCount>(bufferSize, 1)), format_(format),
      block_(std::move(block))
{
    const AVAudioChannelCount channels =
        std::clamp<AVAudioChannelCount>(sourceChannels, 1, AudioBufferList::kMaxBuffers);
    queueFormat_ = AVAudioFormat(AVAudioCommonFormat::pcmFormatFloat32, format.sampleRate(), channels, false)
                       .streamDescription();
    const std::uint64_t frames = std::max<std::uint64_t>(std::uint64_t(bufferSize_) * 4, kMinimumQueueFrames);
    // Example: a tap of 4096 frames on 2 channels needs max(16384, 16384) frames, times 2
    // channels, 4 bytes and a spare factor of 2, so 262144 bytes; a piece is then 131072 / 8 =
    // 16384 frames. The cap keeps the size within the 32 bits of the cast below.
    const std::uint64_t bytes = std::min<std::uint64_t>(frames * channels * sizeof(float) * 2, 0x10000000);
    TPCircularBufferInit(&queue_, std::uint32_t(bytes));
    // Half the queue: a piece always fits once the tap's thread has caught up.
    pieceFrames_ = AVAudioFrameCount(std::max<std::uint64_t>(bytes / 2 / (channels * sizeof(float)), 1));
    thread_ = std::thread([this] {
        run();
        ended_.store(true, std::memory_order_release);
    });
    // Kept apart from thread_, which loses its id once joined and changes under joinLock_: join()
    // and queueWaiting() read this copy without the lock.
    threadId_ = thread_.get_id();
}

AVAudioNodeTap::~AVAudioNodeTap()
{
    // The thread must have ended before the queue's memory goes, as drain() reads straight from
    // it.
    stop();
    TPCircularBufferCleanup(&queue_);
}

void AVAudioNodeTap::stop()
{
    stopping_.store(true, std::memory_order_release);
    join();
}

void AVAudioNodeTap::finish()
{
    finishing_.store(true, std::memory_order_release);
    join();
}

void AVAudioNodeTap::join()
{
    // A block waiting for the main queue while the main thread waits here for the block would
    // wait for ever: the main queue's work runs here meanwhile.
    if (Thread::isMainThread()) {
        // Polled before joinLock_ is taken: the main thread must stay free to run the queue's work
        // even while another caller holds the lock in thread_.join().
        while (!ended_.load(std::memory_order_acquire)) {
            if (Thread::isWaitingForMainQueue(threadId_)) {
                DispatchQueue::runMainUntilIdle();
            } else {
                std::this_thread::sleep_for(kIdlePoll);
            }
        }
    }
    // With several callers at once, the first joins and the others, held at the lock until then,
    // find nothing left to join.
    const std::lock_guard guard(joinLock_);
    if (thread_.joinable()) {
        thread_.join();
    }
}

bool AVAudioNodeTap::push(const AudioBufferList &rendered, AVAudioFrameCount frames,
                          const AudioTimeStamp &timeStamp, bool waitForRoom) noexcept
{
    // A closing tap swallows the block and reports success, so that removing a tap does not fail
    // the render.
    if (closed()) {
        return true;
    }
    if (!waitForRoom) {
        if (TPCircularBufferCopyAudioBufferList(&queue_, &rendered, &timeStamp, frames, &queueFormat_)) {
            queued_.fetch_add(1, std::memory_order_release);
        } else if (!closed()) {
            droppedFrames_.fetch_add(frames, std::memory_order_relaxed);
        }
        return true;
    }
    // Nothing times this render: it is handed over in pieces the queue can hold, each waited for.
    for (AVAudioFrameCount done = 0; done < frames;) {
        const AVAudioFrameCount n = std::min(pieceFrames_, frames - done);
        // Copies the list of pointers, not the samples. With pieces of 16384 frames, a render of
        // 40000 goes as 16384, 16384 and 7232, starting at frames 0, 16384 and 32768.
        AudioBufferList piece = rendered;
        for (std::uint32_t c = 0; c < piece.mNumberBuffers; ++c) {
            if (piece.mBuffers[c].mData) {
                piece.mBuffers[c].mData = static_cast<float *>(piece.mBuffers[c].mData) + done;
            }
            piece.mBuffers[c].mDataByteSize = n * std::uint32_t(sizeof(float));
        }
        AudioTimeStamp stamp = timeStamp;
        // Without this shift drain() would see the second piece repeat the first one's time and
        // take it for a gap.
        stamp.mSampleTime += done;
        if (!queueWaiting(piece, n, stamp)) {
            if (closed()) {
                return true;
            }
            refusedRenders_.fetch_add(1, std::memory_order_relaxed);
            return false;
        }
        queued_.fetch_add(1, std::memory_order_release);
        done += n;
    }
    return true;
}

// Tries the copy before looking at the clock, so a queue with room never sleeps. The time limit is
// for this piece alone; false can also mean that the tap closed meanwhile, which push() tells
// apart.
bool AVAudioNodeTap::queueWaiting(const AudioBufferList &piece, AVAudioFrameCount frames,
                                  const AudioTimeStamp &stamp) noexcept
{
    const auto copy = [&] {
        return TPCircularBufferCopyAudioBufferList(&queue_, &piece, &stamp, frames, &queueFormat_);
    };
    const auto deadline = std::chrono::steady_clock::now() + kRoomWait;
    while (!copy()) {
        // A block waiting for the main queue while the main thread renders would wait for
        // this very wait: it cannot end.
        const bool hopeless = Thread::isMainThread() && Thread::isWaitingForMainQueue(threadId_);
        if (hopeless) {
            blockWaitsForRender_.store(true, std::memory_order_relaxed);
        }
        if (hopeless || closed() || std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(kRoomPoll);
    }
    return true;
}

void AVAudioNodeTap::logDrops()
{
    const std::uint64_t dropped = droppedFrames();
    if (dropped != droppedLogged_) {
        NSLog("AVAudioNodeTap: " + std::to_string(dropped - droppedLogged_) + " frames dropped on bus " +
              std::to_string(bus_) + ": the tap's block fell behind the render (" + std::to_string(dropped) +
              " in all)");
        droppedLogged_ = dropped;
    }
    const std::uint64_t refused = refusedRenders_.load(std::memory_order_relaxed);
    if (refused != refusedLogged_) {
        // Read and cleared together, so that the reason given for these failures does not carry
        // over to later ones.
        const bool stuck = blockWaitsForRender_.exchange(false, std::memory_order_relaxed);
        const std::uint64_t failed = refused - refusedLogged_;
        NSLog("AVAudioNodeTap: " + std::to_string(failed) + (failed == 1 ? " offline render" : " offline renders") +
              " failed on bus " + std::to_string(bus_) +
              (stuck ? ": the tap's block waits for the main thread, which renders and waited for the tap"
                     : ": the tap's block took no frames for " + std::to_string(kRoomWait.count()) + " s"));
        refusedLogged_ = refused;
    }
}

bool AVAudioNodeTap::waitForDeliveries(double timeoutSeconds) const
{
    // The target is fixed here: blocks queued during the wait do not prolong it.
    const std::uint64_t target = queued_.load(std::memory_order_acquire);
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::duration<double>(std::max(timeoutSeconds, 0.0));
    while (taken_.load(std::memory_order_acquire) < target) {
        if (stopping_.load(std::memory_order_acquire) || std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(kIdlePoll);
    }
    return true;
}

void AVAudioNodeTap::run()
{
    while (!stopping_.load(std::memory_order_acquire)) {
        // Seen before the drain: what was queued before the finish is in the queue by then.
        const bool last = finishing_.load(std::memory_order_acquire);
        const bool any = drain();
        logDrops();
        if (last) {
            deliverRemainder();
            return;
        }
        if (!any) {
            std::this_thread::sleep_for(kIdlePoll);
        }
    }
}

// Runs after the last drain of a finish. A stop() raised meanwhile wins, and the part held is then
// not handed on.
void AVAudioNodeTap::deliverRemainder()
{
    if (stopping_.load(std::memory_order_acquire) || !filling_ || filling_->frameLength() == 0) {
        return;
    }
    auto part = std::move(filling_);
    filling_.reset();
    block_(part, AVAudioTime(fillingTime_, format_.sampleRate()));
}

bool AVAudioNodeTap::drain()
{
    bool any = false;
    AudioTimeStamp stamp;
    while (!stopping_.load(std::memory_order_acquire)) {
        const AudioBufferList *entry = TPCircularBufferNextBufferList(&queue_, &stamp);
        if (entry == nullptr) {
            break;
        }
        any = true;
        if (!filling_) {
            filling_ = AVAudioPCMBuffer::make(format_, bufferSize_);
        }
        const AVAudioFrameCount have = filling_->frameLength();
        // A gap (a render dropped, the engine restarted) starts the buffer afresh.
        if (have == 0 || stamp.mSampleTime != fillingTime_.mSampleTime + have) {
            filling_->setFrameLength(0);
            fillingTime_ = stamp;
        }
        // Read again, since a gap may just have put it back to 0.
        const AVAudioFrameCount length = filling_->frameLength();
        const auto available = AVAudioFrameCount(
            entry->mNumberBuffers > 0 ? entry->mBuffers[0].mDataByteSize / sizeof(float) : 0);
        // Example: with a tap of 1024 frames, an entry of 1500 fills one buffer with 1024 and
        // stays queued with 476; the next turn puts those in a new buffer, which takes 548 from
        // the following entry.
        const AVAudioFrameCount n = std::min(bufferSize_ - length, available);
        AudioBufferList into;
        into.mNumberBuffers = std::min(format_.channelCount(), AudioBufferList::kMaxBuffers);
        for (std::uint32_t c = 0; c < into.mNumberBuffers; ++c) {
            // Each destination starts behind the frames already held, so the copy appends; one
            // float buffer per channel is assumed.
            into.mBuffers[c] = {1, n * std::uint32_t(sizeof(float)),
                                filling_->floatChannelData()[c] + length};
        }
        AVAudioCopyChannels(entry, into, n);
        filling_->setFrameLength(length + n);
        const bool whole = n >= available;
        if (whole) {
            // Consumed before the block is called, so the render thread has the room back even
            // while a slow block runs.
            TPCircularBufferConsumeNextBufferList(&queue_);
        } else {
            TPCircularBufferConsumeNextBufferListPartial(&queue_, n, &queueFormat_);
        }
        if (filling_->frameLength() == bufferSize_) {
            // The member gives up the buffer before the call: the block may keep it, as the next
            // frames go into a new one.
            auto full = std::move(filling_);
            filling_.reset();
            block_(full, AVAudioTime(fillingTime_, format_.sampleRate()));
        }
        // Counted only once its buffer's block has returned, so that a waiter sees its effects.
        if (whole) {
            taken_.fetch_add(1, std::memory_order_release);
        }
    }
    return any;
}
