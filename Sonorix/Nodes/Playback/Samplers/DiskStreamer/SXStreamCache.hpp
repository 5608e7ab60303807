#pragma once

// The disk streamer's read-ahead: a reader thread of its own reads the file (through the
// streaming WAV reader) in blocks around where the render thread will read next, and keeps
// them in a fixed set of slots; the render thread only looks samples up. A slot is guarded
// by a sequence count, so a lookup that meets a slot being rewritten, or a block not read
// yet, answers "missing" at once: a real-time render never waits and never touches the file.
// An offline render, which nothing times, waits instead (bounded) for the reader to bring
// what it needs.
//
// What to read comes from the hint the render thread publishes every render call (position,
// step per frame) and from the wanted places the owner names (play start, loop start), each
// read ahead in its direction of play.

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct sp_data;
struct sp_wavin;

class SXStreamCache {
  public:
    static constexpr uint32_t kBlockSamples = 4096;
    /// Each place kept read (the play position, two wanted places) has slots of its own, so
    /// that no place pushes another's blocks out.
    static constexpr uint32_t kPlaces = 3;
    static constexpr uint32_t kSlotsPerPlace = 20;
    static constexpr uint32_t kSlotCount = kPlaces * kSlotsPerPlace;

    /// A place the reader keeps read: the samples from `index` on, in the direction.
    struct Place {
        double index = 0.0;
        int direction = 1;
    };
    /// What a lookup found: the sample, nothing yet, or a block the file would not give.
    enum class Lookup : uint8_t { read, missing, failed };
    /// How long an offline render waits for one block before it gives up.
    static constexpr std::chrono::milliseconds kAwaitLimit{1000};

    SXStreamCache();
    ~SXStreamCache();
    SXStreamCache(const SXStreamCache &) = delete;
    SXStreamCache &operator=(const SXStreamCache &) = delete;

    /// Stops the reader, opens the file and starts reading it. False when it cannot be
    /// opened: the cache is then empty (0 channels, 0 samples).
    bool open(sp_data *sp, const char *path);
    /// Stops the reader and closes the file.
    void close();

    uint32_t sampleRate() const noexcept { return sampleRate_.load(std::memory_order_relaxed); }
    uint32_t channels() const noexcept { return channels_.load(std::memory_order_relaxed); }
    uint64_t totalSamples() const noexcept { return totalSamples_.load(std::memory_order_relaxed); }

    /// Render thread: the interleaved sample at a fractional index, interpolated between its
    /// neighbours; missing (and 0) when a sample needed is not read yet. 0 past the end. A
    /// block the file failed to give reads as silence, and says so.
    Lookup sample(double index, float &out) const noexcept;
    /// Renders faster than real time only (it waits): `sample` once the reader has read it, the
    /// reader sent there at once with the step of play (signed, in samples per frame).
    /// Missing after kAwaitLimit, or at once without a file.
    Lookup awaitSample(double index, double step, float &out);
    /// Render thread: where play stands and how far it moves per frame (signed, in samples).
    void publishHint(double index, double step) noexcept;
    /// Any thread: the places kept read besides the play position (at most two).
    void setWanted(Place first, Place second) noexcept;
    /// Any thread: moves the reader's file position to the sample (0: the start), on the
    /// reader's thread.
    void requestSeek(uint64_t index) noexcept;

    /// Testing: a paused reader reads nothing (a stalled disk).
    void setPaused(bool paused) noexcept { paused_.store(paused, std::memory_order_relaxed); }
    /// Testing: waits (up to a second) until the reader has gone once over every place
    /// without finding a block to read. False on a timeout.
    bool waitUntilReadAhead();
    /// The id of the thread that last read the file.
    std::thread::id lastReadingThread() const;

  private:
    struct Slot {
        std::atomic<uint32_t> sequence{0}; // odd while the slot is written
        std::atomic<int64_t> block{-1};
        std::atomic<uint32_t> given{0}; // samples the file gave; short of the block when it failed
        std::array<std::atomic<float>, kBlockSamples> samples{};
    };

    void run();
    bool readAround(uint32_t place, double index, int direction, double reach);
    bool ensure(uint32_t place, int64_t block);
    void load(Slot &slot, int64_t block);
    Lookup lookup(uint64_t index, float &out) const noexcept;

    std::unique_ptr<Slot[]> slots_;
    sp_data *sp_ = nullptr;
    sp_wavin *wavin_ = nullptr;
    std::atomic<uint32_t> sampleRate_{0};
    std::atomic<uint32_t> channels_{0};
    std::atomic<uint64_t> totalSamples_{0};

    std::atomic<double> hintIndex_{0.0};
    std::atomic<double> hintStep_{0.0};
    std::atomic<double> wanted_[2] = {0.0, 0.0};
    std::atomic<int> wantedDirection_[2] = {1, 1};
    std::atomic<uint64_t> seekTo_{0};
    std::atomic<uint32_t> seekRequests_{0};
    uint32_t seeksDone_ = 0;
    std::atomic<bool> paused_{false};

    std::thread reader_;
    std::mutex mutex_; // guards quit_, urgent_ and the counts for the waits
    std::condition_variable wake_;
    bool quit_ = false;
    bool urgent_ = false; // an offline render waits for a block
    uint64_t idleRounds_ = 0;
    uint64_t blocksLoaded_ = 0;
    std::atomic<std::thread::id> lastReader_{};
};

// Inline: the render thread looks up every sample it plays.
inline SXStreamCache::Lookup SXStreamCache::lookup(uint64_t index, float &out) const noexcept
{
    const auto block = int64_t(index / kBlockSamples);
    for (uint32_t place = 0; place < kPlaces; ++place) {
        const Slot &slot = slots_[place * kSlotsPerPlace + uint64_t(block) % kSlotsPerPlace];
        const uint32_t before = slot.sequence.load(std::memory_order_acquire);
        if (before % 2 != 0 || slot.block.load(std::memory_order_relaxed) != block) {
            continue;
        }
        const float value = slot.samples[index % kBlockSamples].load(std::memory_order_relaxed);
        const bool failed = index % kBlockSamples >= slot.given.load(std::memory_order_relaxed);
        std::atomic_thread_fence(std::memory_order_acquire);
        if (slot.sequence.load(std::memory_order_relaxed) == before) {
            out = value;
            return failed ? Lookup::failed : Lookup::read;
        }
    }
    return Lookup::missing;
}

inline SXStreamCache::Lookup SXStreamCache::sample(double index, float &out) const noexcept
{
    out = 0.0f;
    const uint64_t total = totalSamples();
    const double x = index >= 0.0 ? index : 0.0; // NaN too
    if (!(x < double(total))) {
        return Lookup::read; // past the end
    }
    const auto k = uint64_t(x);
    const auto fraction = float(x - double(k));
    float a = 0.0f;
    float b = 0.0f;
    Lookup found = lookup(k, a);
    if (found != Lookup::missing && k + 1 < total && fraction != 0.0f) {
        const Lookup next = lookup(k + 1, b);
        found = next == Lookup::read ? found : next;
    }
    if (found == Lookup::missing) {
        return found;
    }
    out = a + fraction * (b - a);
    return found;
}
