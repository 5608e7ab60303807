/*
 * Reads the file in blocks on one thread, which open() starts and close() joins. Each round of
 * that thread carries out a pending seek, then reads the blocks not yet held around the play hint
 * and the two wanted places. After a round that read something the next follows without delay;
 * otherwise the thread sleeps up to 2 ms. Hints, places and seeks reach it through atomics, while
 * the mutex and the condition variable serve the waits and the shutdown.
 */
#include "Sonorix/Nodes/Playback/Samplers/DiskStreamer/SXStreamCache.hpp"

#include "Sonorix/DSP/Base.hpp"
#include "Sonorix/DSP/SampleReaders.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace {

constexpr auto relaxed = std::memory_order_relaxed;
// Frames of play kept read ahead of every place, at the current step.
constexpr double kAheadFrames = 16384.0;

} // namespace

// Allocated once for the cache's lifetime: 60 slots of 4096 floats, just under 1 MB of samples.
SXStreamCache::SXStreamCache() : slots_(std::make_unique<Slot[]>(kSlotCount)) {}

SXStreamCache::~SXStreamCache()
{
    close();
}

bool SXStreamCache::open(sp_data *sp, const char *path)
{
    close();
    sp_ = sp;
    sp_wavin_create(&wavin_);
    const bool opened = sp_wavin_init(sp, wavin_, path) == SP_OK;
    sampleRate_.store(wavin_->sample_rate, relaxed);
    channels_.store(wavin_->channels, relaxed);
    totalSamples_.store(wavin_->total_samples, relaxed);
    // No thread is started on failure, so awaitSample() and waitUntilReadAhead() see no joinable
    // reader and do not wait.
    if (!opened) {
        return false;
    }
    {
        const std::lock_guard guard(mutex_);
        quit_ = false;
    }
    // Started last: the thread uses wavin_, the counts and quit_ from its first round.
    reader_ = std::thread([this] { run(); });
    return true;
}

void SXStreamCache::close()
{
    if (reader_.joinable()) {
        {
            const std::lock_guard guard(mutex_);
            quit_ = true;
        }
        wake_.notify_all();
        // The reader must have ended before the WAV reader it uses is destroyed.
        reader_.join();
    }
    if (wavin_) {
        sp_wavin_destroy(&wavin_);
    }
    for (uint32_t i = 0; i < kSlotCount; ++i) {
        // No lookup asks for block -1, so the next file is not answered with this one's samples.
        slots_[i].block.store(-1, relaxed);
    }
    sampleRate_.store(0, relaxed);
    channels_.store(0, relaxed);
    totalSamples_.store(0, relaxed);
}

SXStreamCache::Lookup SXStreamCache::awaitSample(double index, double step, float &out)
{
    Lookup found = sample(index, out);
    if (found != Lookup::missing) {
        return found;
    }
    publishHint(index, step);
    // One deadline covers the whole call, however many blocks arrive before the right one.
    const auto deadline = std::chrono::steady_clock::now() + kAwaitLimit;
    std::unique_lock lock(mutex_);
    while (reader_.joinable() && !quit_) {
        const uint64_t loaded = blocksLoaded_;
        // Cuts short the reader's sleep. Both sides wait on the same condition variable, hence
        // notify_all.
        urgent_ = true;
        wake_.notify_all();
        if (!wake_.wait_until(lock, deadline, [&] { return quit_ || blocksLoaded_ != loaded; })) {
            break;
        }
        // Released for the lookup, since load() needs the mutex to count a block.
        lock.unlock();
        found = sample(index, out);
        lock.lock();
        if (found != Lookup::missing) {
            return found;
        }
    }
    out = 0.0f;
    return Lookup::missing;
}

// The two stores are separate, so a round may pair a new index with an old step. That affects only
// which blocks are read ahead; a lookup checks the slot's own block number.
void SXStreamCache::publishHint(double index, double step) noexcept
{
    hintIndex_.store(index, relaxed);
    hintStep_.store(step, relaxed);
}

void SXStreamCache::setWanted(Place first, Place second) noexcept
{
    wanted_[0].store(first.index, relaxed);
    wantedDirection_[0].store(first.direction, relaxed);
    wanted_[1].store(second.index, relaxed);
    wantedDirection_[1].store(second.direction, relaxed);
}

void SXStreamCache::requestSeek(uint64_t index) noexcept
{
    seekTo_.store(index, relaxed);
    // The release makes the index visible to a reader that sees the new count. Requests made
    // between two rounds merge into one seek, to the latest index.
    seekRequests_.fetch_add(1, std::memory_order_release);
}

bool SXStreamCache::waitUntilReadAhead()
{
    std::unique_lock lock(mutex_);
    if (!reader_.joinable()) {
        return true;
    }
    // The round in progress may have started before the caller's change: wait for two.
    const uint64_t target = idleRounds_ + 2;
    // A paused reader counts no idle rounds, so this then times out.
    return wake_.wait_for(lock, std::chrono::seconds(1), [&] { return idleRounds_ >= target; });
}

std::thread::id SXStreamCache::lastReadingThread() const
{
    return lastReader_.load();
}

// Rewrites a slot under its sequence count, say from 6 to 7 while writing and 8 when done. A
// lookup that began at 6 finds another count at its end and drops the value. Plain loads and
// stores of the count are enough, as only the reader thread writes it.
void SXStreamCache::load(Slot &slot, int64_t block)
{
    const uint32_t sequence = slot.sequence.load(relaxed);
    slot.sequence.store(sequence + 1, relaxed);
    std::atomic_thread_fence(std::memory_order_release);
    slot.block.store(block, relaxed);
    const uint64_t total = totalSamples();
    const uint64_t first = uint64_t(block) * kBlockSamples;
    uint32_t given = kBlockSamples; // past the file's end counts as given: it is silence
    // The reader fills its own buffer from a whole-number index, which these block starts
    // keep exact in single precision; its buffer is then copied as it stands.
    for (uint32_t done = 0; done < kBlockSamples;) {
        const uint64_t at = first + done;
        uint32_t got = 0;
        if (at < total) {
            float ignored = 0.0f;
            sp_wavin_get_sample(sp_, wavin_, &ignored, float(at));
            // A buffer that does not begin at the requested sample is not used; it counts as
            // nothing given.
            if (wavin_->count > 0 && wavin_->buf_start == at) {
                got = std::min<uint32_t>(uint32_t(wavin_->count), kBlockSamples - done);
                for (uint32_t i = 0; i < got; ++i) {
                    slot.samples[done + i].store(wavin_->buf[i], relaxed);
                }
            }
        }
        if (got == 0) {
            // In a file of 10000 samples, block 2 starts at 8192 and gets 1808; the rest lies past
            // the end, so given is 4096. If reading stopped there in a longer file, given would be
            // 1808 and lookups from that offset on would report failed. The block keeps its number
            // either way, so ensure() does not read it again while it stays in the slot.
            given = at < total ? done : kBlockSamples;
            for (; done < kBlockSamples; ++done) {
                slot.samples[done].store(0.0f, relaxed);
            }
            break;
        }
        done += got;
    }
    slot.given.store(given, relaxed);
    lastReader_.store(std::this_thread::get_id());
    slot.sequence.store(sequence + 2, std::memory_order_release);
    {
        // Counted after the slot is complete, so a waiter woken by the count can look the block
        // up.
        const std::lock_guard guard(mutex_);
        ++blocksLoaded_;
    }
    wake_.notify_all();
}

// True only if a block was read. Block 45 of place 1 goes to slot 20 + 45 % 20 = 25, where it
// replaces block 25.
bool SXStreamCache::ensure(uint32_t place, int64_t block)
{
    if (block < 0 || uint64_t(block) * kBlockSamples >= totalSamples()) {
        return false;
    }
    Slot &slot = slots_[place * kSlotsPerPlace + uint64_t(block) % kSlotsPerPlace];
    if (slot.block.load(relaxed) == block) {
        return false;
    }
    load(slot, block);
    return true;
}

bool SXStreamCache::readAround(uint32_t place, double index, int direction, double reach)
{
    // The block behind (a read between two blocks needs both), the one in play, then those
    // it moves into, within the place's slots.
    const auto here = int64_t(std::max(index, 0.0) / kBlockSamples);
    // At most 18 blocks ahead, plus the current one and the one behind, make 20 neighbours that
    // differ modulo 20, so none evicts another. A step of 2 reaches 32768 samples, or 8 blocks.
    const auto blocks = int64_t(std::min(std::ceil(reach / kBlockSamples), double(kSlotsPerPlace - 2)));
    const int64_t d = direction < 0 ? -1 : 1;
    bool loaded = ensure(place, here);
    // Not a short-circuiting ||, which would skip the remaining blocks once one was read.
    loaded |= ensure(place, here - d);
    for (int64_t i = 1; i <= blocks; ++i) {
        loaded |= ensure(place, here + d * i);
    }
    return loaded;
}

void SXStreamCache::run()
{
    for (;;) {
        {
            const std::lock_guard guard(mutex_);
            if (quit_) {
                return;
            }
        }
        bool loaded = false;
        if (!paused_.load(relaxed)) {
            const uint32_t seeks = seekRequests_.load(std::memory_order_acquire);
            if (seeks != seeksDone_) {
                seeksDone_ = seeks;
                sp_wavin_seek(sp_, wavin_, seekTo_.load(relaxed));
            }
            const double step = hintStep_.load(relaxed);
            // At least one block, so that a step of 0 still reads ahead.
            const double reach = std::max(std::fabs(step) * kAheadFrames, double(kBlockSamples));
            // The play position goes first, before the places that may be needed later.
            loaded |= readAround(0, hintIndex_.load(relaxed), step < 0.0 ? -1 : 1, reach);
            for (uint32_t i = 0; i < 2; ++i) {
                loaded |=
                    readAround(i + 1, wanted_[i].load(relaxed), wantedDirection_[i].load(relaxed), reach);
            }
        }
        std::unique_lock lock(mutex_);
        // Only a round that found everything in place counts, which is what waitUntilReadAhead()
        // waits for.
        if (!loaded && !paused_.load(relaxed)) {
            ++idleRounds_;
            wake_.notify_all();
        }
        wake_.wait_for(lock, std::chrono::milliseconds(loaded ? 0 : 2), [this] { return quit_ || urgent_; });
        // Cleared under the mutex; the next round reads the new hint.
        urgent_ = false;
    }
}
