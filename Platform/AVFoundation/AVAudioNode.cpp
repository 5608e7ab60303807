/*
 * Gives nodes their shared behaviour: formats looked up through the engine's connections, the time
 * of the last render, taps, and a render that passes its input on, with helpers that clear, copy,
 * mix and scale float channels. The render time crosses threads through a sequence counter that is
 * odd while a write is under way, so readers retry instead of locking. The tap list is edited
 * under a mutex and published as a fresh copy, which feedTaps reads without the mutex. Removing a
 * tap publishes the shorter list first, then finishes the tap outside the lock.
 */
#include "Platform/AVFoundation/AVAudioNode.hpp"

#include "Platform/AVFoundation/AVAudioEngine.hpp"
#include "Platform/Foundation/NSError.hpp"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>

namespace {
// The answer of a node that has no engine, so that format queries still return a valid format.
const AVAudioFormat kDetachedFormat(44100.0, 2);
}

AVAudioFormat AVAudioNode::outputFormat(AVAudioNodeBus bus) const
{
    const auto engine = engine_.lock();
    if (!engine) {
        return kDetachedFormat;
    }
    if (const auto *connection = engine->connectionFrom(this, bus)) {
        return connection->format;
    }
    // With nothing connected to this output, a node with inputs reports the format arriving on bus
    // 0, as if it passed it on. Nodes without inputs go straight to the engine's format.
    if (numberOfInputs() > 0) {
        if (const auto *connection = engine->connectionInto(this, 0)) {
            return connection->format;
        }
    }
    return engine->outputFormat();
}

AVAudioFormat AVAudioNode::inputFormat(AVAudioNodeBus bus) const
{
    const auto engine = engine_.lock();
    if (!engine) {
        return kDetachedFormat;
    }
    if (const auto *connection = engine->connectionInto(this, bus)) {
        return connection->format;
    }
    return engine->outputFormat();
}

std::optional<AVAudioTime> AVAudioNode::lastRenderTime() const
{
    const auto engine = engine_.lock();
    // This acquire pairs with the release at the end of noteRendered: once the flag is seen, a
    // complete time has been written.
    if (!engine || !engine->isRunning() || !hasRendered_.load(std::memory_order_acquire)) {
        return std::nullopt;
    }
    // The three fields belong together only if the counter is even and the same before and after
    // reading them. If it was 4 and a write moves it to 6 meanwhile, the values may be mixed and
    // are read again. The acquire fence keeps the field reads from sinking below the second look
    // at the counter.
    for (;;) {
        const std::uint64_t before = timeSequence_.load(std::memory_order_acquire);
        if (before & 1) {
            continue; // the render thread is writing
        }
        const std::uint64_t host = lastHostTime_.load(std::memory_order_relaxed);
        const std::int64_t sample = lastSampleTime_.load(std::memory_order_relaxed);
        const double rate = lastSampleRate_.load(std::memory_order_relaxed);
        std::atomic_thread_fence(std::memory_order_acquire);
        if (timeSequence_.load(std::memory_order_relaxed) == before) {
            return AVAudioTime(host, sample, rate);
        }
    }
}

// The counter is loaded and stored in separate steps, not incremented atomically, so two threads
// must not call this for the same node at once.
void AVAudioNode::noteRendered(const AudioTimeStamp &timestamp, double sampleRate) noexcept
{
    const std::uint64_t sequence = timeSequence_.load(std::memory_order_relaxed);
    timeSequence_.store(sequence + 1, std::memory_order_relaxed);
    // Puts the odd count ahead of the field stores: a reader that picks up a new field value then
    // also finds the counter changed, and retries.
    std::atomic_thread_fence(std::memory_order_release);
    lastHostTime_.store(timestamp.mHostTime, std::memory_order_relaxed);
    lastSampleTime_.store(std::int64_t(timestamp.mSampleTime), std::memory_order_relaxed);
    lastSampleRate_.store(sampleRate, std::memory_order_relaxed);
    // Even again. The release makes the three fields visible to a reader that acquires this count.
    timeSequence_.store(sequence + 2, std::memory_order_release);
    hasRendered_.store(true, std::memory_order_release);
}

void AVAudioNode::installTapOnBus(AVAudioNodeBus bus, AVAudioFrameCount bufferSize,
                                  const std::optional<AVAudioFormat> &format, AVAudioNodeTapBlock block)
{
    if (bus < 0) {
        NSException::raise(NSInvalidArgumentException, "installTapOnBus: no such bus");
    }
    // The formats are settled before the lock is taken; with none given, the tap uses the bus's
    // own.
    const AVAudioFormat busFormat = outputFormat(bus);
    const AVAudioFormat tapFormat = format.value_or(busFormat);
    if (!tapFormat.isStandard() || tapFormat.channelCount() == 0) {
        NSException::raise(NSInvalidArgumentException, "installTapOnBus: the tap format is not standard float");
    }
    if (tapFormat.sampleRate() != busFormat.sampleRate()) {
        NSException::raise(NSInvalidArgumentException,
                           "installTapOnBus: the tap format's sample rate differs from the bus's");
    }
    // The search for an existing tap and the insertion share one lock, so two callers cannot both
    // put a tap on the same bus.
    const std::lock_guard guard(tapsLock_);
    for (const auto &tap : taps_) {
        if (tap->bus() == bus) {
            NSException::raise(NSInvalidArgumentException, "installTapOnBus: the bus already has a tap");
        }
    }
    // The last argument is never below 2: a mono bus passes 2, a bus of six channels passes 6.
    taps_.push_back(std::make_shared<AVAudioNodeTap>(bus, bufferSize, tapFormat, std::move(block),
                                                     std::max(busFormat.channelCount(), AVAudioChannelCount(2))));
    publishTaps();
}

void AVAudioNode::removeTapOnBus(AVAudioNodeBus bus)
{
    removeTapOnBus(bus, nullptr);
}

// Given a predicate, removes the bus's tap only if its block satisfies it; without one, removes
// whatever tap is there. Returns after finish has run on the removed tap and on matching taps that
// other callers are still removing.
void AVAudioNode::removeTapOnBus(AVAudioNodeBus bus,
                                 const std::function<bool(const AVAudioNodeTapBlock &)> &isTap)
{
    std::shared_ptr<AVAudioNodeTap> removed;
    TapList going; // every tap of the bus still handing on, this one too: each is waited for
    {
        const std::lock_guard guard(tapsLock_);
        const auto onBus = [bus](const auto &tap) { return tap->bus() == bus; };
        const auto found = std::find_if(taps_.begin(), taps_.end(), onBus);
        const bool own = found != taps_.end() && (!isTap || isTap((*found)->block()));
        if (own) {
            removed = *found;
            taps_.erase(found);
            publishTaps();
            // Off the list but not yet finished: kept here so that another caller can still find
            // it and wait.
            removing_.push_back(removed);
        }
        // Without its tap on the bus, a caller that names it still waits for it, should another
        // removal be handing it on: its block may use what the caller is about to free.
        std::copy_if(removing_.begin(), removing_.end(), std::back_inserter(going),
                     [&](const auto &tap) { return onBus(tap) && (own || !isTap || isTap(tap->block())); });
    }
    // Outside the lock: the blocks get what their taps still hold, and may ask the node about
    // its taps meanwhile.
    for (const auto &tap : going) {
        tap->finish();
    }
    // Only the caller that took the tap off drops it from this list, and only after finish, so the
    // tap can be found until then.
    if (removed) {
        const std::lock_guard guard(tapsLock_);
        std::erase(removing_, removed);
    }
}

// Both callers hold tapsLock_, which keeps published lists in the order of the edits. The copied
// list shares the taps themselves; an empty one is published as null.
void AVAudioNode::publishTaps()
{
    // The render thread may still be queueing into a removed tap: the old list keeps it alive
    // until the handover knows no render reads it.
    renderTaps_.publish(taps_.empty() ? nullptr : std::make_unique<TapList>(taps_));
}

bool AVAudioNode::waitForTapDeliveries() const
{
    TapList taps;
    {
        // Only the copy is made under the lock, so installing and removing taps is not held up by
        // the wait.
        const std::lock_guard guard(tapsLock_);
        taps = taps_;
    }
    bool all = true;
    for (const auto &tap : taps) {
        // The wait stands left of the && so that every tap is waited for, even after one has
        // failed.
        all = tap->waitForDeliveries(2.0) && all;
    }
    return all;
}

// The result is 0 both when nothing was dropped and when the bus has no tap.
std::uint64_t AVAudioNode::tapDroppedFrames(AVAudioNodeBus bus) const
{
    const std::lock_guard guard(tapsLock_);
    for (const auto &tap : taps_) {
        if (tap->bus() == bus) {
            return tap->droppedFrames();
        }
    }
    return 0;
}

// Returns its own block object, made under the lock, or an empty one when the bus has no tap.
AVAudioNodeTapBlock AVAudioNode::tapBlock(AVAudioNodeBus bus) const
{
    const std::lock_guard guard(tapsLock_);
    for (const auto &tap : taps_) {
        if (tap->bus() == bus) {
            return tap->block();
        }
    }
    return {};
}

bool AVAudioNode::feedTaps(const AudioBufferList &output, AVAudioFrameCount frames,
                           const AudioTimeStamp &timestamp, bool offline) noexcept
{
    bool taken = true;
    // The list from current() is used only between beginCycle and endCycle, which lets the
    // handover tell when an old list is no longer being read.
    renderTaps_.beginCycle();
    if (const TapList *taps = renderTaps_.current()) {
        for (const auto &tap : *taps) {
            if (tap->bus() == 0) {
                // The push comes before the && so that a tap which refuses the frames does not
                // keep them from the next one.
                taken = tap->push(output, frames, timestamp, offline) && taken;
            }
        }
    }
    renderTaps_.endCycle();
    return taken;
}

std::string AVAudioNode::description() const
{
    char address[32];
    std::snprintf(address, sizeof address, "%p", static_cast<const void *>(this));
    return std::string("<") + className() + ": " + address + ">";
}

// Passes on input bus 0 along with its silence mark. A missing input comes out as zeros, because
// AVAudioCopyChannels clears the output when its source is null.
OSStatus AVAudioNode::render(AVAudioNodeRenderContext &context, AudioBufferList &output) noexcept
{
    AVAudioCopyChannels(context.pullInput(0), output, context.frames);
    context.outputIsSilence = context.inputIsSilence(0);
    return noErr;
}

// Counts one float per frame in each buffer, as in the deinterleaved standard format. Buffers
// without memory are skipped.
void AVAudioSilence(AudioBufferList &buffers, AVAudioFrameCount frames) noexcept
{
    for (auto &buffer : buffers) {
        if (buffer.mData) {
            std::memset(buffer.mData, 0, std::size_t(frames) * sizeof(float));
        }
    }
}

void AVAudioCopyChannels(const AudioBufferList *source, AudioBufferList &destination,
                         AVAudioFrameCount frames) noexcept
{
    if (!source || source->mNumberBuffers == 0) {
        AVAudioSilence(destination, frames);
        return;
    }
    const std::uint32_t sourceCount = source->mNumberBuffers;
    for (std::uint32_t c = 0; c < destination.mNumberBuffers; ++c) {
        void *to = destination.mBuffers[c].mData;
        if (!to) {
            continue;
        }
        // A mono source feeds every channel; otherwise channels pair up by index. Stereo into four
        // fills 0 and 1 and zeroes 2 and 3, and surplus source channels are dropped.
        const void *from = sourceCount == 1 ? source->mBuffers[0].mData
                           : c < sourceCount ? source->mBuffers[c].mData
                                             : nullptr;
        // When both point to the same memory the samples are already in place, and memcpy must not
        // be given overlapping ranges.
        if (from && from != to) {
            std::memcpy(to, from, std::size_t(frames) * sizeof(float));
        } else if (!from) {
            std::memset(to, 0, std::size_t(frames) * sizeof(float));
        }
    }
}

// Adds to what the destination holds, so its samples must be valid beforehand; the mixer clears it
// first. A channel with no source is left as it is, since adding silence changes nothing.
void AVAudioMixChannels(const AudioBufferList &source, AudioBufferList &destination, AVAudioFrameCount frames,
                        float gain) noexcept
{
    const std::uint32_t sourceCount = source.mNumberBuffers;
    if (sourceCount == 0) {
        return;
    }
    for (std::uint32_t c = 0; c < destination.mNumberBuffers; ++c) {
        auto *to = static_cast<float *>(destination.mBuffers[c].mData);
        const auto *from = static_cast<const float *>(sourceCount == 1 ? source.mBuffers[0].mData
                                                      : c < sourceCount ? source.mBuffers[c].mData
                                                                        : nullptr);
        if (!to || !from) {
            continue;
        }
        if (to == from) {
            continue;
        }
        // Four at a time: the mixer's sum is the engine's hottest loop.
        using Lanes = float __attribute__((vector_size(16)));
        AVAudioFrameCount i = 0;
        // Going through memcpy means the sample pointers need no 16-byte alignment. For 10 frames
        // this loop handles 0 to 7 in two rounds and the one below handles 8 and 9.
        for (; i + 4 <= frames; i += 4) {
            Lanes a, b;
            std::memcpy(&a, to + i, sizeof a);
            std::memcpy(&b, from + i, sizeof b);
            a += gain * b;
            std::memcpy(to + i, &a, sizeof a);
        }
        for (; i < frames; ++i) {
            to[i] += gain * from[i];
        }
    }
}

// Has the effect of clearing and then mixing, in one pass: it overwrites, so the destination may
// hold anything beforehand. For that reason a channel with no source must be zeroed here, where
// AVAudioMixChannels can skip it.
void AVAudioScaleChannels(const AudioBufferList &source, AudioBufferList &destination, AVAudioFrameCount frames,
                          float gain) noexcept
{
    const std::uint32_t sourceCount = source.mNumberBuffers;
    for (std::uint32_t c = 0; c < destination.mNumberBuffers; ++c) {
        auto *to = static_cast<float *>(destination.mBuffers[c].mData);
        const auto *from = static_cast<const float *>(sourceCount == 0   ? nullptr
                                                      : sourceCount == 1 ? source.mBuffers[0].mData
                                                      : c < sourceCount  ? source.mBuffers[c].mData
                                                                         : nullptr);
        if (!to) {
            continue;
        }
        if (!from) {
            std::memset(to, 0, std::size_t(frames) * sizeof(float));
            continue;
        }
        if (from == to) {
            continue; // rendered in place: the sum would have skipped it too
        }
        using Lanes = float __attribute__((vector_size(16)));
        AVAudioFrameCount i = 0;
        for (; i + 4 <= frames; i += 4) {
            Lanes b;
            std::memcpy(&b, from + i, sizeof b);
            b *= gain;
            std::memcpy(to + i, &b, sizeof b);
        }
        // Takes the up to three frames left over from the groups of four.
        for (; i < frames; ++i) {
            to[i] = gain * from[i];
        }
    }
}
