/*
 * Keeps a unit's rendered audio in a ring buffer until a reader asks for it. The render notify
 * block is the producer: after each render it copies the output in, first discarding the oldest
 * lists when room runs short. `copyNextBufferList` takes one list, `fillNextBuffer` joins as many
 * as fit, and `clear` drops them all. Whatever removes data holds `consumerLock`, because the ring
 * allows one consumer at a time; the render thread only tries the lock and never waits for it.
 */
#include "Sonorix/Taps/SXLazyTap.hpp"

#include "Platform/Foundation/DispatchQueue.hpp"
#include "Platform/Foundation/Log.hpp"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

constexpr double kReleaseDelay = 0.2;
constexpr double kHeadRoomShare = 0.2;
constexpr char kNoRoom[] = "AVLazy tap error in render callback - No Room!\n";

// A float that is not 64-bit becomes Float32, and an integer that is not 32-bit becomes Int16.
AVAudioFormat formatOf(const AudioStreamBasicDescription &d)
{
    const bool interleaved = (d.mFormatFlags & kAudioFormatFlagIsNonInterleaved) == 0;
    const bool isFloat = (d.mFormatFlags & kAudioFormatFlagIsFloat) != 0;
    const AVAudioCommonFormat common = isFloat
                                           ? (d.mBitsPerChannel == 64 ? AVAudioCommonFormat::pcmFormatFloat64
                                                                      : AVAudioCommonFormat::pcmFormatFloat32)
                                           : (d.mBitsPerChannel == 32 ? AVAudioCommonFormat::pcmFormatInt32
                                                                      : AVAudioCommonFormat::pcmFormatInt16);
    return AVAudioFormat(common, d.mSampleRate, d.mChannelsPerFrame, interleaved);
}

} // namespace

std::shared_ptr<SXLazyTap> SXLazyTap::make(std::shared_ptr<AUAudioUnit> audioUnit, double queueTime)
{
    AudioStreamBasicDescription format;
    const OSStatus status = SXOutputStreamFormat(audioUnit, format);
    if (status != noErr) {
        std::printf("%s OSStatus %d %d\n", "Common/Taps/Lazy Tap/SXLazyTap", int(status), 32);
        std::fflush(stdout);
        return nullptr;
    }
    auto tap = std::make_shared<SXLazyTap>(Key{}, format, queueTime);
    // The block captures the queue's raw pointer, so the constructor must have made the queue
    // first.
    tap->tap_ = SXRenderTap::make(std::move(audioUnit), tap->renderNotifyBlock());
    return tap;
}

std::shared_ptr<SXLazyTap> SXLazyTap::make(const std::shared_ptr<AVAudioNode> &node, double queueTime)
{
    auto unit = SXAudioUnitOf(node);
    if (!unit) {
        NSLog(std::string(node ? node->className() : "(null)") + " doesn't have an accessible audioUnit");
        return nullptr;
    }
    return make(std::move(unit), queueTime);
}

SXLazyTap::SXLazyTap(Key, const AudioStreamBasicDescription &format, double queueTime)
    : format_(formatOf(format)), queue_(std::make_shared<Queue>())
{
    queue_->format = format;
    const double seconds = queueTime <= 0 ? 1.0 : 0.25;
    const auto frames = std::uint32_t(format.mSampleRate * seconds);
    // At 48000 Hz and 0.25 s, 12000 frames give a head room of 2400; two non-interleaved Float32
    // channels then take 4 · 2 · 14400 = 115200 bytes.
    queue_->headRoom = std::int32_t(kHeadRoomShare * frames);
    const std::uint64_t bytes = std::uint64_t(format.mBytesPerFrame) * format.mChannelsPerFrame *
                                (frames + std::uint32_t(queue_->headRoom));
    TPCircularBufferInit(&queue_->ring, std::uint32_t(std::min<std::uint64_t>(bytes, 0x40000000)));
}

SXLazyTap::~SXLazyTap()
{
    // The render tap goes first so that its block stops using the queue; the closure then owns the
    // queue until the ring's memory is freed on the main queue.
    tap_.reset();
    DispatchQueue::main().asyncAfter(DispatchTime::now() + kReleaseDelay,
                                     [queue = std::move(queue_)] { TPCircularBufferCleanup(&queue->ring); });
}

SXRenderNotifyBlock SXLazyTap::renderNotifyBlock() const
{
    // The queue is released only after the render tap's block, so a plain pointer will do.
    Queue *queue = queue_.get();
    return [queue](AudioUnitRenderActionFlags *actionFlags, const AudioTimeStamp *timeStamp, std::uint32_t,
                   std::uint32_t frames, AudioBufferList *ioData) {
        // The block is called before and after rendering; only the later call finds the output in
        // `ioData`.
        if (actionFlags == nullptr || (*actionFlags & kAudioUnitRenderAction_PostRender) == 0) {
            return;
        }
        TPCircularBuffer *ring = &queue->ring;
        std::uint32_t space = TPCircularBufferGetAvailableSpace(ring, &queue->format);
        const auto headRoom = std::uint32_t(queue->headRoom);
        // Dropping old lists is a consumer's act, so it needs the lock. If a reader holds it,
        // nothing is dropped, and the new block still goes in when it fits.
        if (space < headRoom && queue->consumerLock.try_lock()) {
            while (space < headRoom && TPCircularBufferNextBufferList(ring, nullptr) != nullptr) {
                TPCircularBufferConsumeNextBufferList(ring);
                space = TPCircularBufferGetAvailableSpace(ring, &queue->format);
            }
            queue->consumerLock.unlock();
        }
        if (space < frames) {
            // A plain write: no allocation and no stream lock on the render thread.
            [[maybe_unused]] const auto written = ::write(STDOUT_FILENO, kNoRoom, sizeof kNoRoom - 1);
            return;
        }
        TPCircularBufferCopyAudioBufferList(ring, ioData, timeStamp, frames, &queue->format);
    };
}

bool SXLazyTap::copyNextBufferList(AudioBufferList *bufferList, AudioTimeStamp *timeStamp)
{
    // `next` points into the ring itself, so the lock covers both copy and consume; otherwise the
    // render block could drop the list and overwrite it during the read.
    const std::lock_guard lock(queue_->consumerLock);
    AudioTimeStamp stamp;
    const AudioBufferList *next = TPCircularBufferNextBufferList(&queue_->ring, &stamp);
    if (next == nullptr) {
        if (timeStamp != nullptr) {
            *timeStamp = AudioTimeStamp{};
            timeStamp->mRateScalar = 0;
        }
        return false;
    }
    if (timeStamp != nullptr) {
        *timeStamp = stamp;
    }
    // Without a buffer list the audio is still consumed, and only the stamp is returned.
    if (bufferList != nullptr) {
        // As many buffers as both have, each no fuller than the caller's buffer holds.
        const std::uint32_t count = std::min(next->mNumberBuffers, bufferList->mNumberBuffers);
        for (std::uint32_t i = 0; i < count; ++i) {
            AudioBuffer &to = bufferList->mBuffers[i];
            // `mDataByteSize` is the capacity on entry and the bytes copied on return, so a reused
            // list needs it set again. Reading 2048 bytes into 1024 loses the rest, since the
            // whole list is consumed below.
            const std::uint32_t bytes = std::min(next->mBuffers[i].mDataByteSize, to.mDataByteSize);
            if (to.mData != nullptr) {
                std::memcpy(to.mData, next->mBuffers[i].mData, bytes);
            }
            to.mDataByteSize = bytes;
        }
        bufferList->mNumberBuffers = count;
    }
    TPCircularBufferConsumeNextBufferList(&queue_->ring);
    return true;
}

// The stamp is that of the first list joined. Bytes are copied unconverted, so the buffer must
// have the tap's format.
bool SXLazyTap::fillNextBuffer(AVAudioPCMBuffer &buffer, AudioTimeStamp *timeStamp)
{
    const std::lock_guard lock(queue_->consumerLock);
    TPCircularBuffer *ring = &queue_->ring;
    const std::uint32_t bytesPerFrame = std::max<std::uint32_t>(queue_->format.mBytesPerFrame, 1);
    buffer.setFrameLength(0);
    AudioTimeStamp stamp;
    const AudioBufferList *next = TPCircularBufferNextBufferList(ring, &stamp);
    if (timeStamp != nullptr) {
        *timeStamp = next ? stamp : AudioTimeStamp{};
        if (next == nullptr) {
            timeStamp->mRateScalar = 0;
        }
    }
    const AudioBufferList &to = *buffer.audioBufferList();
    AVAudioFrameCount length = 0;
    while (next != nullptr && length < buffer.frameCapacity() && next->mNumberBuffers > 0) {
        // With a capacity of 1000 and lists of 512 frames, this takes 512, then 488; the partial
        // consume leaves 24 for the next call.
        const std::uint32_t n = std::min<std::uint32_t>(buffer.frameCapacity() - length,
                                                        next->mBuffers[0].mDataByteSize / bytesPerFrame);
        const std::uint32_t count = std::min(next->mNumberBuffers, to.mNumberBuffers);
        for (std::uint32_t i = 0; i < count; ++i) {
            const std::uint32_t bytes = std::min(n * bytesPerFrame, next->mBuffers[i].mDataByteSize);
            std::memcpy(static_cast<std::uint8_t *>(to.mBuffers[i].mData) +
                            std::size_t(length) * bytesPerFrame,
                        next->mBuffers[i].mData, bytes);
        }
        length += n;
        buffer.setFrameLength(length);
        TPCircularBufferConsumeNextBufferListPartial(ring, n, &queue_->format);
        // A list shorter than one frame would never advance `length`, so the loop ends here.
        if (n == 0) {
            break;
        }
        next = TPCircularBufferNextBufferList(ring, nullptr);
    }
    return length > 0;
}

void SXLazyTap::clear()
{
    // Clearing consumes too, so it must not overlap a reader or the render block's dropping.
    const std::lock_guard lock(queue_->consumerLock);
    TPCircularBufferClear(&queue_->ring);
}
