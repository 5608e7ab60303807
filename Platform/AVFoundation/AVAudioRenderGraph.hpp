#pragma once

// The engine's own: one immutable snapshot of the graph as the render thread walks it.

#include "Platform/AVFoundation/AVAudioNode.hpp"

#include <atomic>
#include <memory>
#include <vector>

class AVAudioRenderGraph {
  public:
    struct Entry {
        AVAudioNode *node = nullptr;
        std::vector<int> inputs; // per input bus: the entry feeding it, or −1
        std::vector<float> memory;
        AudioBufferList output;
        AudioBufferList scratch;
        std::uint64_t cycle = 0;
        bool ok = true;
        bool silent = false;
        bool everyCycle = false;
        bool ownPace = false;
        // The own-pace entry whose timeline this entry renders on, or −1 for the engine's.
        int timeline = -1;
        // Own-pace entries: the cycle of the pull running or last run, the one before it and
        // the sample time of the next pull.
        std::uint64_t ownCycle = 0;
        std::uint64_t ownPreviousCycle = 0;
        double ownSampleTime = 0.0;
    };

    /// Buffers for `outputChannels` (and `scratchChannels` for a copy of the input) of every
    /// entry are made here, off the render thread.
    int addEntry(std::shared_ptr<AVAudioNode> node, std::vector<int> inputs, std::uint32_t outputChannels,
                 std::uint32_t scratchChannels);

    /// After the last entry: puts every entry upstream of an own-pace entry on that one's
    /// timeline (the engine makes sure such entries feed nothing else).
    void assignTimelines();

    /// What one pass over entries renders for: a cycle of the engine, or one own-pace pull.
    struct Pass {
        std::uint64_t cycle = 0;
        AVAudioFrameCount frames = 0;
        const AudioTimeStamp *timestamp = nullptr;
        bool fast = false; // faster than real time: a full tap queue is waited for
        bool failed = false;
    };

    /// One cycle up to the last entry (the output node). Null when a node failed.
    const AudioBufferList *render(AVAudioFrameCount frames, const AudioTimeStamp &timestamp) noexcept;
    const AudioBufferList *pull(int entry, Pass &pass) noexcept;
    /// A fresh render of `input` and what feeds it for the own-pace entry `owner`, on its
    /// timeline. Null when the frames exceed the maximum or a node failed (which fails the
    /// outer pass too).
    const AudioBufferList *pullAtOwnPace(int owner, int input, AVAudioFrameCount frames,
                                         Pass &outer) noexcept;
    /// The same from outside any render cycle, on the caller's thread, at the caller's time
    /// stamp. Only what renders on the owner's timeline is touched: the caller makes sure
    /// that the owner does not pull in the render thread meanwhile.
    const AudioBufferList *pullOffCycle(int owner, int input, AVAudioFrameCount frames,
                                        const AudioTimeStamp &timestamp) noexcept;
    /// The entry of the node, or −1.
    int entryOf(const AVAudioNode *node) const noexcept;
    const std::vector<int> &inputsOf(int entry) const noexcept { return entries_[std::size_t(entry)].inputs; }
    const AVAudioNode *nodeAt(int entry) const noexcept { return entries_[std::size_t(entry)].node; }
    /// Whether the entry rendered this cycle and marked its output silent.
    bool isSilent(int entry) const noexcept
    {
        const Entry &e = entries_[std::size_t(entry)];
        const std::uint64_t current =
            e.timeline < 0 ? mainCycle_ : entries_[std::size_t(e.timeline)].ownCycle;
        return skipping_.load(std::memory_order_relaxed) && e.cycle == current && e.silent;
    }

    /// Off, every node renders every cycle and no output counts as silent: the plain path
    /// that skipping unheard work is checked against. On by default; any thread.
    static void setSkipsUnheardWork(bool skips) noexcept { skipsUnheardWork_.store(skips, std::memory_order_relaxed); }
    static bool skipsUnheardWork() noexcept { return skipsUnheardWork_.load(std::memory_order_relaxed); }

    std::uint64_t generation = 0;
    AVAudioFrameCount maximumFrames = 0;
    double sampleRate = 44100.0;
    /// Rendered offline: nothing times the renders, so a full tap queue is waited for.
    bool offline = false;

  private:
    const AudioBufferList *pullOnOwnTimeline(Entry &owner, int input, AVAudioFrameCount frames,
                                             const AudioTimeStamp &timestamp, bool &failed) noexcept;

    std::vector<std::shared_ptr<AVAudioNode>> keep_;
    std::vector<Entry> entries_;
    // Every cycle and every own-pace pull gets a number of its own (off-cycle pulls too, from
    // another thread).
    std::atomic<std::uint64_t> lastNumber_{0};
    std::uint64_t mainCycle_ = 0;
    std::uint64_t previousMainCycle_ = 0;
    std::atomic<bool> skipping_{true};
    static inline std::atomic<bool> skipsUnheardWork_{true};
};
