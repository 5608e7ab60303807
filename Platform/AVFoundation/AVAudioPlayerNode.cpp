/*
 * Plays scheduled buffers and file segments on the render thread while other threads change the
 * schedule. Scheduling calls convert the samples up front, edit schedule_ and pending_ under
 * lock_, and publish a whole copy that render() reads without taking that lock. Progress comes
 * back through atomics: finished_ for items, ItemState for passes and for whether an item began or
 * was dropped first. A watcher thread turns that progress into handler calls on the serial queue.
 * Item ids keep growing, even across stops, and the render, the watcher and the loop interrupt
 * rule all rely on comparing them.
 */
#include "Platform/AVFoundation/AVAudioPlayerNode.hpp"

#include "Platform/AVFoundation/AVAudioEngine.hpp"
#include "Platform/AudioToolbox/MediaConversion.hpp"
#include "Platform/Foundation/DispatchQueue.hpp"
#include "Platform/Foundation/HostClock.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <utility>

AVAudioPlayerNode::AVAudioPlayerNode()
    : queue_(std::make_unique<DispatchQueue>("AVAudioPlayerNode.completions"))
{
    handover_.publish(std::make_unique<Schedule>());
    // Started last, because watch() takes lock_ and waits on wake_ at once.
    watcher_ = std::thread([this] { watch(); });
}

AVAudioPlayerNode::~AVAudioPlayerNode()
{
    {
        // Set under the lock so that the watcher, which tests quit_ while holding it, sees the
        // change.
        const std::lock_guard guard(lock_);
        quit_ = true;
    }
    wake_.notify_all();
    watcher_.join();
    // With the watcher joined it queues nothing more; the empty block then waits for the handlers
    // already queued before the members go.
    queue_->sync([] {});
}

// Gives the samples at the engine's rate, one array per channel, which is the layout the render
// copies from. Without an engine the node's own output rate stands in. Throws
// std::invalid_argument for samples that are not float.
std::shared_ptr<AVAudioPCMBuffer>
AVAudioPlayerNode::converted(const std::shared_ptr<AVAudioPCMBuffer> &buffer) const
{
    const auto engine = this->engine();
    const double to = engine ? engine->outputFormat().sampleRate() : outputFormat(0).sampleRate();
    const AVAudioFormat &from = buffer->format();
    const std::uint32_t channels = from.channelCount();
    const AVAudioFrameCount frames = buffer->frameLength();
    float *const *data = buffer->floatChannelData();
    if (!data) {
        throw std::invalid_argument("AVAudioPlayerNode: buffers must hold float samples");
    }
    const bool sameRate = from.sampleRate() == to;
    if (sameRate && !from.isInterleaved()) {
        // Nothing to convert, so the caller's own buffer is scheduled, not a copy: changes made to
        // it before it has played are heard.
        return buffer;
    }
    std::vector<float> interleaved(std::size_t(frames) * channels);
    for (AVAudioFrameCount i = 0; i < frames; ++i) {
        for (std::uint32_t c = 0; c < channels; ++c) {
            // Both layouts end up interleaved for the resampler: in stereo, frame 3 of channel 1
            // lands at 3 * 2 + 1 = 7.
            interleaved[std::size_t(i) * channels + c] =
                from.isInterleaved() ? data[0][std::size_t(i) * channels + c] : data[c][i];
        }
    }
    std::vector<float> out;
    if (sameRate) {
        out = std::move(interleaved);
    } else {
        // A resampler local to this call, so nothing carries over from one item to the next.
        Media::Resampler resampler(from.sampleRate(), to, channels);
        resampler.push(interleaved.data(), frames, true, out);
    }
    // Samples back to frames: 4000 floats in stereo are 2000 frames. The max avoids dividing by
    // zero channels.
    const auto outFrames = AVAudioFrameCount(out.size() / std::max<std::uint32_t>(channels, 1));
    // make() gives no buffer for a capacity of 0, so an empty result gets room for one frame and a
    // length of 0.
    auto result =
        AVAudioPCMBuffer::make(AVAudioFormat(to, channels), std::max<AVAudioFrameCount>(outFrames, 1));
    if (!result) {
        throw std::bad_alloc();
    }
    result->setFrameLength(outFrames);
    for (AVAudioFrameCount i = 0; i < outFrames; ++i) {
        for (std::uint32_t c = 0; c < channels; ++c) {
            result->floatChannelData()[c][i] = out[std::size_t(i) * channels + c];
        }
    }
    return result;
}

void AVAudioPlayerNode::scheduleBuffer(std::shared_ptr<AVAudioPCMBuffer> buffer,
                                       const std::optional<AVAudioTime> &when,
                                       AVAudioPlayerNodeBufferOptions options,
                                       AVAudioPlayerNodeCompletionCallbackType callbackType,
                                       AVAudioPlayerNodeCompletionHandler completion)
{
    if (!buffer) {
        throw std::invalid_argument("AVAudioPlayerNode: no buffer");
    }
    addItem(converted(buffer), when, hasOption(options, AVAudioPlayerNodeBufferOptions::loops),
            hasOption(options, AVAudioPlayerNodeBufferOptions::interrupts),
            hasOption(options, AVAudioPlayerNodeBufferOptions::interruptsAtLoop), callbackType,
            std::move(completion));
}

// Cuts the request to what the file holds. In a file of 1000 frames, 500 frames from 900 give 100,
// and a start of 1200 is moved to 1000 and gives none. A negative start moves to 0 without
// shortening the count.
std::shared_ptr<AVAudioPCMBuffer> AVAudioPlayerNode::readSegment(AVAudioFile &file,
                                                                 AVAudioFramePosition startingFrame,
                                                                 AVAudioFrameCount frameCount) const
{
    const AVAudioFramePosition length = file.length();
    const AVAudioFramePosition start = std::clamp<AVAudioFramePosition>(startingFrame, 0, length);
    const auto frames = AVAudioFrameCount(std::min<AVAudioFramePosition>(frameCount, length - start));
    std::shared_ptr<AVAudioPCMBuffer> buffer;
    if (frames > 0) {
        buffer = AVAudioPCMBuffer::make(file.processingFormat(), frames);
        if (!buffer) {
            throw std::bad_alloc();
        }
        file.setFramePosition(start);
        file.read(*buffer, frames);
    } else {
        // An empty segment still becomes a buffer, of length 0, so that it can pass through the
        // schedule and complete like the others.
        buffer = AVAudioPCMBuffer::make(file.processingFormat(), 1);
    }
    return converted(buffer);
}

void AVAudioPlayerNode::scheduleSegment(AVAudioFile &file, AVAudioFramePosition startingFrame,
                                        AVAudioFrameCount frameCount, const std::optional<AVAudioTime> &when,
                                        AVAudioPlayerNodeCompletionCallbackType callbackType,
                                        AVAudioPlayerNodeCompletionHandler completion)
{
    scheduleSegment(file, startingFrame, frameCount, when, AVAudioPlayerNodeBufferOptions::none, callbackType,
                    std::move(completion), {});
}

void AVAudioPlayerNode::scheduleSegment(AVAudioFile &file, AVAudioFramePosition startingFrame,
                                        AVAudioFrameCount frameCount, const std::optional<AVAudioTime> &when,
                                        AVAudioPlayerNodeBufferOptions options,
                                        AVAudioPlayerNodeCompletionCallbackType callbackType,
                                        AVAudioPlayerNodeCompletionHandler completion,
                                        AVAudioPlayerNodePassHandler passCompletion)
{
    addItem(readSegment(file, startingFrame, frameCount), when,
            hasOption(options, AVAudioPlayerNodeBufferOptions::loops),
            hasOption(options, AVAudioPlayerNodeBufferOptions::interrupts),
            hasOption(options, AVAudioPlayerNodeBufferOptions::interruptsAtLoop), callbackType,
            std::move(completion), std::move(passCompletion));
}

// Example: items 4, 5 and 6 are scheduled and finished_ is 3. Item 4 stays, 5 and 6 are dropped
// and the result is 2. The new item gets id 7 and sets interruptId to 7, so if 4 loops it stops at
// the end of its pass. Had the render already begun 5, that one would stay too.
std::size_t AVAudioPlayerNode::scheduleSegmentInstead(AVAudioFile &file, AVAudioFramePosition startingFrame,
                                                      AVAudioFrameCount frameCount, bool loops,
                                                      AVAudioPlayerNodeCompletionCallbackType callbackType,
                                                      AVAudioPlayerNodeCompletionHandler completion,
                                                      AVAudioPlayerNodePassHandler passCompletion)
{
    // Read first: the item playing may end while the file is read, and the new one must be there.
    std::shared_ptr<AVAudioPCMBuffer> buffer;
    if (frameCount > 0) {
        buffer = readSegment(file, startingFrame, frameCount);
    }
    const std::lock_guard guard(lock_);
    const std::uint64_t finished = finished_.load(std::memory_order_acquire);
    std::size_t dropped = 0;
    bool met = false; // the first unfinished item, which stays
    std::vector<Item> kept;
    for (Item &item : schedule_.items) {
        int phase = ItemState::queued;
        // The render may begin an item meanwhile: whichever changes its state first decides.
        const bool drop =
            item.id > finished && std::exchange(met, true) &&
            item.state->phase.compare_exchange_strong(phase, ItemState::dropped, std::memory_order_acq_rel);
        if (!drop) {
            kept.push_back(std::move(item));
            continue;
        }
        ++dropped;
        const auto pending =
            std::find_if(pending_.begin(), pending_.end(), [&](const Pending &p) { return p.id == item.id; });
        // Completed here and taken out of pending_, so that the watcher does not complete it a
        // second time.
        if (pending != pending_.end()) {
            deliverLocked(*pending, true);
            pending_.erase(pending);
        }
    }
    schedule_.items = std::move(kept);
    if (buffer && buffer->frameLength() > 0) {
        addItemLocked(std::move(buffer), std::nullopt, loops, false, true, callbackType,
                      std::move(completion), std::move(passCompletion));
    } else {
        // The next item scheduled gets exactly this id, and a loop is cut only when interruptId is
        // above its own id, so that later item may loop freely.
        schedule_.interruptId = nextId_; // past every item now queued
        publishLocked();
    }
    return dropped;
}

void AVAudioPlayerNode::addItem(std::shared_ptr<AVAudioPCMBuffer> buffer,
                                const std::optional<AVAudioTime> &when, bool loops, bool interrupts,
                                bool interruptsAtLoop, AVAudioPlayerNodeCompletionCallbackType type,
                                AVAudioPlayerNodeCompletionHandler completion,
                                AVAudioPlayerNodePassHandler passCompletion)
{
    const std::lock_guard guard(lock_);
    addItemLocked(std::move(buffer), when, loops, interrupts, interruptsAtLoop, type, std::move(completion),
                  std::move(passCompletion));
}

// Needs lock_ held and a buffer that has been through converted(), since its rate is taken as the
// engine's. An interrupting item first completes what was pending, then joins the list, and one
// publish hands both changes to the render together.
void AVAudioPlayerNode::addItemLocked(std::shared_ptr<AVAudioPCMBuffer> buffer,
                                      const std::optional<AVAudioTime> &when, bool loops, bool interrupts,
                                      bool interruptsAtLoop, AVAudioPlayerNodeCompletionCallbackType type,
                                      AVAudioPlayerNodeCompletionHandler completion,
                                      AVAudioPlayerNodePassHandler passCompletion)
{
    outputRate_.store(outputFormat(0).sampleRate(), std::memory_order_relaxed);
    engineRate_.store(buffer->format().sampleRate(), std::memory_order_relaxed);
    if (interrupts) {
        // What was scheduled before is dropped now; the render moves on to this item.
        schedule_.items.clear();
        for (Pending &p : pending_) {
            deliverLocked(p, true);
        }
        pending_.clear();
    }
    Item item;
    // Ids start at 1, which leaves 0 free to mean no item in currentId_ and no interruption in
    // interruptId.
    item.id = nextId_++;
    item.state = std::make_shared<ItemState>();
    const bool offline = hostTimesAreNominal();
    item.buffer = std::move(buffer);
    // A sample time wins over a host time. With neither, or with a host time in offline rendering,
    // the item follows the one before it.
    if (when && when->isSampleTimeValid()) {
        item.sampleTime = when->sampleTime();
    } else if (when && when->isHostTimeValid() && !offline) {
        item.hostTime = when->hostTime();
    }
    item.loops = loops;
    item.tellsPasses = bool(passCompletion);
    if (interruptsAtLoop) {
        schedule_.interruptId = item.id;
    }
    // Comes before the move below, as it copies the state pointer out of the item. Both records
    // then share one ItemState.
    pending_.push_back({item.id, type, std::move(completion), std::move(passCompletion), item.state, 0});
    schedule_.items.push_back(std::move(item));
    publishLocked();
}

// Catches up with the passes counted since the last call. With 3 passes rendered, the ended bit
// set and 1 delivered, it queues two calls, last being false and then true. The completion goes
// after them, so the serial queue keeps that order.
void AVAudioPlayerNode::deliverLocked(Pending &pending, bool finished)
{
    if (pending.passCompletion) {
        const std::uint64_t passes = pending.state->passes.load(std::memory_order_acquire);
        const std::uint64_t count = passes & ~ItemState::ended;
        while (pending.passesDelivered < count) {
            ++pending.passesDelivered;
            const bool last = (passes & ItemState::ended) != 0 && pending.passesDelivered == count;
            queue_->async([c = pending.passCompletion, last] { c(last); });
        }
    }
    if (finished && pending.completion) {
        queue_->async([c = std::move(pending.completion), t = pending.type] { c(t); });
        // A moved-from std::function may still hold something; clearing it keeps the completion
        // from being queued twice.
        pending.completion = nullptr;
    }
}

// Items without a pass handler count as delivered, since deliverLocked() never advances their
// passesDelivered.
bool AVAudioPlayerNode::passesDeliveredLocked() const
{
    return std::all_of(pending_.begin(), pending_.end(), [](const Pending &p) {
        return !p.passCompletion ||
               (p.state->passes.load(std::memory_order_acquire) & ~ItemState::ended) == p.passesDelivered;
    });
}

bool AVAudioPlayerNode::hostTimesAreNominal() const
{
    const auto engine = this->engine();
    return engine && engine->isInManualRenderingMode() &&
           engine->manualRenderingMode() == AVAudioEngineManualRenderingMode::offline;
}

// Copies the whole schedule, so later edits to schedule_ do not touch what the render is reading.
// The buffers and ItemStates stay shared through their pointers, which is how a drop reaches the
// render even in an older copy.
void AVAudioPlayerNode::publishLocked()
{
    handover_.publish(std::make_unique<Schedule>(schedule_));
}

void AVAudioPlayerNode::play()
{
    play(std::nullopt);
}

void AVAudioPlayerNode::play(const std::optional<AVAudioTime> &when)
{
    const std::lock_guard guard(lock_);
    // Already playing: the call changes nothing, and a new start time is ignored.
    if (schedule_.playing) {
        return;
    }
    schedule_.playing = true;
    schedule_.playAt = when;
    if (when && !when->isSampleTimeValid() && hostTimesAreNominal()) {
        schedule_.playAt.reset();
    }
    playing_.store(true, std::memory_order_release);
    publishLocked();
}

// The epoch stays as it is, so the render keeps its position in the item and its player time, and
// simply returns silence until play().
void AVAudioPlayerNode::pause()
{
    const std::lock_guard guard(lock_);
    schedule_.playing = false;
    schedule_.playAt.reset();
    playing_.store(false, std::memory_order_release);
    publishLocked();
}

// The new epoch makes the render forget its position and timeline at its next cycle. nextId_ is
// not reset: finished_ keeps its value, and the render would skip an item whose id was not above
// it.
void AVAudioPlayerNode::dropAllLocked()
{
    schedule_.items.clear();
    schedule_.playing = false;
    schedule_.playAt.reset();
    schedule_.interruptId = 0;
    ++schedule_.epoch;
    playing_.store(false, std::memory_order_release);
    timelineValid_.store(false, std::memory_order_release);
    for (Pending &p : pending_) {
        deliverLocked(p, true);
    }
    pending_.clear();
    publishLocked();
}

void AVAudioPlayerNode::stop()
{
    const std::lock_guard guard(lock_);
    dropAllLocked();
}

void AVAudioPlayerNode::reset()
{
    stop();
}

// Example: output rate 24000, engine rate 48000, start at node sample 1000. Node sample 49000 is
// 48000 frames in, times 0.5 gives player sample 24000. Floor rounds times before the start
// downwards too: 3 frames early gives -2.
std::optional<AVAudioTime> AVAudioPlayerNode::playerTimeForNodeTime(const AVAudioTime &nodeTime) const
{
    if (!isPlaying() || !timelineValid_.load(std::memory_order_acquire) || !nodeTime.isSampleTimeValid()) {
        return std::nullopt;
    }
    const double scale =
        outputRate_.load(std::memory_order_relaxed) / engineRate_.load(std::memory_order_relaxed);
    return AVAudioTime(
        std::int64_t(std::floor(
            double(nodeTime.sampleTime() - startNodeSample_.load(std::memory_order_acquire)) * scale)),
        outputRate_.load(std::memory_order_relaxed));
}

// The inverse: player sample 24000 in that example divides by 0.5 and adds 1000, giving 49000. It
// does not ask whether the node is playing, so during a pause it answers from the start last
// rendered.
std::optional<AVAudioTime> AVAudioPlayerNode::nodeTimeForPlayerTime(const AVAudioTime &playerTime) const
{
    if (!timelineValid_.load(std::memory_order_acquire) || !playerTime.isSampleTimeValid()) {
        return std::nullopt;
    }
    const double scale =
        outputRate_.load(std::memory_order_relaxed) / engineRate_.load(std::memory_order_relaxed);
    return AVAudioTime(std::int64_t(std::floor(double(playerTime.sampleTime()) / scale)) +
                           startNodeSample_.load(std::memory_order_acquire),
                       engineRate_.load(std::memory_order_relaxed));
}

void AVAudioPlayerNode::watch()
{
    std::unique_lock guard(lock_);
    while (!quit_) {
        // The render notifies without holding lock_, so a wake-up can fall between two waits and
        // be lost; the timeout bounds the delay. Waking for no reason is harmless, as the counters
        // decide what to do.
        wake_.wait_for(guard, std::chrono::milliseconds(2));
        // What finished is read before the passes: every pass of a finished item is counted.
        const std::uint64_t finished = finished_.load(std::memory_order_acquire);
        if (finished > delivered_ || !passesDeliveredLocked()) {
            deliverUpTo(finished);
        }
        idle_.notify_all();
    }
}

// Visits every pending item, since a loop still playing may have passes to report, but completes
// only those up to `finished`. Trimming schedule_.items needs no publish: the render skips
// finished ids by itself.
void AVAudioPlayerNode::deliverUpTo(std::uint64_t finished)
{
    for (Pending &p : pending_) {
        deliverLocked(p, p.id <= finished);
    }
    std::erase_if(pending_, [finished](const Pending &p) { return p.id <= finished; });
    std::erase_if(schedule_.items, [finished](const Item &item) { return item.id <= finished; });
    delivered_ = std::max(delivered_, finished);
}

// Waits first for the watcher to catch up with finished_ and the pass counts, then for the queue
// to run what was put there.
bool AVAudioPlayerNode::waitForCompletions() const
{
    {
        std::unique_lock guard(lock_);
        const bool ok = idle_.wait_for(guard, std::chrono::seconds(2), [this] {
            return delivered_ >= finished_.load(std::memory_order_acquire) && passesDeliveredLocked();
        });
        if (!ok) {
            return false;
        }
    }
    // Outside the lock on purpose: a queued handler may call back into this node and need lock_,
    // which would otherwise deadlock.
    queue_->sync([] {});
    return true;
}

// Fills one block, moving through waits, items and loop passes until the block is full or nothing
// is left to play. Silence is written first, so each early return leaves a valid block. The
// schedule pointer is used only between beginCycle() and endCycle(), and each way out after
// beginCycle() calls endCycle().
OSStatus AVAudioPlayerNode::render(AVAudioNodeRenderContext &context, AudioBufferList &output) noexcept
{
    const AVAudioFrameCount frames = context.frames;
    AVAudioSilence(output, frames);
    context.outputIsSilence = true;
    handover_.beginCycle();
    const Schedule *schedule = handover_.current();
    if (!schedule) {
        handover_.endCycle();
        return noErr;
    }
    // epochSeen_ starts at the largest value, so the first schedule, with epoch 0, also takes this
    // path.
    if (schedule->epoch != epochSeen_) {
        epochSeen_ = schedule->epoch;
        currentId_ = 0;
        position_ = 0;
        playerSample_ = 0;
        started_ = false;
    }
    if (!schedule->playing) {
        handover_.endCycle();
        return noErr;
    }
    const AudioTimeStamp &stamp = *context.timestamp;
    const auto blockSample = std::int64_t(stamp.mSampleTime);
    const double rate = engineRate_.load(std::memory_order_relaxed);
    // Item times are on the player's timeline, at the output format's rate.
    const double toEngine = rate / outputRate_.load(std::memory_order_relaxed);
    // With ticks of one nanosecond and 50000 frames a second, a frame lasts 20000 ticks.
    const double ticksPerFrame = 1.0 / (rate * HostClock::secondsPerTick());
    // A host time as a node sample time, through this cycle's stamp.
    auto hostToSample = [&](std::uint64_t host) {
        // The tick counts are unsigned, so the smaller is taken from the larger and the sign added
        // afterwards; a host time before the stamp would wrap around otherwise.
        const double ticks =
            host >= stamp.mHostTime ? double(host - stamp.mHostTime) : -double(stamp.mHostTime - host);
        return blockSample + std::int64_t(std::floor(ticks / ticksPerFrame));
    };
    AVAudioFrameCount frame = 0;
    if (!started_) {
        std::int64_t start = blockSample;
        if (schedule->playAt && schedule->playAt->isSampleTimeValid()) {
            start = schedule->playAt->sampleTime();
        } else if (schedule->playAt && schedule->playAt->isHostTimeValid()) {
            start = hostToSample(schedule->playAt->hostTime());
        }
        // For a block of 512 frames at sample 1000, a start at 1200 begins at frame 200, one at
        // 1512 waits for a later cycle, and one at 900 is already past and begins at frame 0.
        if (start >= blockSample + std::int64_t(frames)) {
            handover_.endCycle();
            return noErr;
        }
        frame = AVAudioFrameCount(std::max<std::int64_t>(0, start - blockSample));
        started_ = true;
    }
    // Worked out anew each cycle, so time spent paused is not counted: with 4410 frames played and
    // a resume at sample 100000, the start moves to 95590.
    startNodeSample_.store(blockSample + std::int64_t(frame) - playerSample_, std::memory_order_release);
    timelineValid_.store(true, std::memory_order_release);

    const std::uint64_t doneBefore = finished_.load(std::memory_order_relaxed);
    std::uint64_t done = doneBefore;
    bool passed = false;
    while (frame < frames) {
        const Item *item = nullptr;
        // Items are appended with growing ids and removals keep their order, so the first id above
        // `done` is the next to play.
        for (const Item &candidate : schedule->items) {
            if (candidate.id > done) {
                item = &candidate;
                break;
            }
        }
        if (!item) {
            // Player time runs on through the silence, so an item scheduled later with a sample
            // time still lands where it should.
            playerSample_ += frames - frame;
            break;
        }
        if (item->id != currentId_) {
            int phase = ItemState::queued;
            // Claims the item against scheduleSegmentInstead(). On failure the exchange writes the
            // actual state into `phase`, which tells a dropped item apart. Claiming comes before
            // any wait for the item's time, so an item waiting for its moment counts as begun.
            if (!item->state->phase.compare_exchange_strong(phase, ItemState::begun,
                                                            std::memory_order_acq_rel) &&
                phase == ItemState::dropped) {
                done = item->id; // dropped before it began; its completion is already on its way
                continue;
            }
            currentId_ = item->id;
            position_ = 0;
        }
        if (position_ == 0) {
            std::optional<std::int64_t> at;
            if (item->sampleTime) {
                // playerSample_ counts engine frames, so the item's time is brought to that rate:
                // 24000 at an output rate of 24000 becomes 48000 at an engine rate of 48000.
                at = std::int64_t(std::floor(double(*item->sampleTime) * toEngine));
            } else if (item->hostTime) {
                at = hostToSample(*item->hostTime) - startNodeSample_.load(std::memory_order_relaxed);
            }
            // An item due at 700 with the player at 300 waits 400 frames and can begin inside this
            // block. If the wait fills the block, position_ is still 0 next cycle and the test is
            // made again. A time already past means no wait.
            if (at && *at > playerSample_) {
                const auto wait =
                    AVAudioFrameCount(std::min<std::int64_t>(*at - playerSample_, frames - frame));
                frame += wait;
                playerSample_ += wait;
                continue;
            }
        }
        const AVAudioPCMBuffer &buffer = *item->buffer;
        const AVAudioFrameCount length = buffer.frameLength();
        // The inner min keeps the unsigned subtraction from wrapping if the buffer's length has
        // been set below position_ meanwhile.
        const AVAudioFrameCount count = std::min(length - std::min(position_, length), frames - frame);
        const std::uint32_t channels = buffer.format().channelCount();
        for (std::uint32_t c = 0; c < output.mNumberBuffers; ++c) {
            auto *out = static_cast<float *>(output.mBuffers[c].mData);
            // A mono item goes to each output channel. Otherwise channels match by index, and
            // outputs beyond the item's channels keep their silence.
            if (channels == 0 || (channels > 1 && c >= channels)) {
                continue;
            }
            const float *in = buffer.floatChannelData()[channels == 1 ? 0 : c] + position_;
            std::copy(in, in + count, out + frame);
        }
        if (count > 0) {
            context.outputIsSilence = false;
        }
        frame += count;
        position_ += count;
        playerSample_ += count;
        if (position_ >= length) {
            position_ = 0;
            // A loop goes on unless interruptId is above its own id. An item that interrupts at
            // the loop sets interruptId to its own id, so it ends the loops before it but not
            // itself.
            if (item->loops && schedule->interruptId <= item->id) {
                // An empty pass never advances `frame`, so repeating it would keep the render in
                // this while loop forever.
                if (length == 0) {
                    break;
                }
                item->state->passes.fetch_add(1, std::memory_order_release);
                passed = passed || item->tellsPasses; // the watcher sleeps on for the others
                continue; // another pass
            }
            // One atomic addition counts the pass and sets the ended bit, so the watcher cannot
            // see the last pass without its mark.
            item->state->passes.fetch_add(ItemState::ended + 1, std::memory_order_release);
            done = item->id;
        }
    }
    if (done != doneBefore || passed) {
        // Stored after the pass counts, with release: a watcher that reads this id also sees the
        // passes of the items up to it. Notifying without lock_ keeps the render from waiting on
        // the control side.
        finished_.store(done, std::memory_order_release);
        wake_.notify_one();
    }
    handover_.endCycle();
    return noErr;
}
