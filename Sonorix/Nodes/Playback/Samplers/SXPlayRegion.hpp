#pragma once

// The play range, one-shot range and loop region of the file-playing kernels (wave table,
// disk streamer), in frames of the material. Setters run on any thread; the render thread
// reads every field once per frame.

#include <atomic>
#include <cstdint>

struct SXPlayRegion {
    /// The range a play runs over at a rate: start S and end E.
    struct Bounds {
        float start = 0.0f;
        float end = 0.0f;
        /// Played with falling positions.
        bool reversed = false;
    };

    /// A rate of 0 gives 0 … 0. A negative rate plays from the end point (the one-shot end
    /// only when both one-shot points are in use) down to the start point (the one-shot start
    /// when the one-shot end is in use).
    Bounds bounds(double rate) const noexcept
    {
        if (rate == 0.0) {
            return {};
        }
        const bool useStart = useTempStartPoint.load(relaxed);
        const bool useEnd = useTempEndPoint.load(relaxed);
        Bounds b;
        if (rate > 0.0) {
            b.start = useStart ? tempStartPoint.load(relaxed) : startPoint.load(relaxed);
            b.end = useEnd ? tempEndPoint.load(relaxed) : endPoint.load(relaxed);
        } else {
            b.start = useStart && useEnd ? tempEndPoint.load(relaxed) : endPoint.load(relaxed);
            b.end = useEnd ? tempStartPoint.load(relaxed) : startPoint.load(relaxed);
        }
        b.reversed = b.end < b.start;
        return b;
    }

    void setTempStartPoint(float value) noexcept
    {
        tempStartPoint.store(value, relaxed);
        useTempStartPoint.store(true, relaxed);
    }
    void setTempEndPoint(float value) noexcept
    {
        tempEndPoint.store(value, relaxed);
        useTempEndPoint.store(true, relaxed);
    }
    void clearTempPoints() noexcept
    {
        useTempStartPoint.store(false, relaxed);
        useTempEndPoint.store(false, relaxed);
    }

    static constexpr std::memory_order relaxed = std::memory_order_relaxed;
    std::atomic<float> startPoint{0.0f}, endPoint{1.0f};
    std::atomic<float> tempStartPoint{0.0f}, tempEndPoint{1.0f};
    std::atomic<bool> useTempStartPoint{false}, useTempEndPoint{false};
    std::atomic<float> loopStartPoint{0.0f}, loopEndPoint{1.0f};
    std::atomic<bool> loop{false};
};

/// Where a file-playing kernel stands. `started`, `position` and `rate` are read on any
/// thread; a start asked for off the render thread is taken up by the render thread.
struct SXPlayState {
    /// Any thread.
    void requestStart() noexcept
    {
        started.store(true, std::memory_order_relaxed);
        startRequests.fetch_add(1, std::memory_order_release);
    }
    /// Render thread: true once per start asked for while the kernel still plays.
    bool takeStartRequest() noexcept
    {
        const uint32_t requests = startRequests.load(std::memory_order_acquire);
        if (requests == startsTaken) {
            return false;
        }
        startsTaken = requests;
        return started.load(std::memory_order_relaxed);
    }
    /// Render thread: a start made there, so that a request before it is not taken again.
    void startedHere() noexcept
    {
        startsTaken = startRequests.load(std::memory_order_acquire);
        started.store(true, std::memory_order_relaxed);
    }
    /// Render thread: back to the main range.
    void rewind() noexcept
    {
        lastPosition = 0.0f;
        inLoopPhase = false;
        mainPlayComplete = false;
    }

    std::atomic<double> position{0.0};
    std::atomic<double> rate{1.0};
    std::atomic<bool> started{false};
    std::atomic<bool> resetted{false};
    std::atomic<uint32_t> startRequests{0};
    uint32_t startsTaken = 0;
    float volume = 1.0f;
    float lastPosition = 0.0f;
    bool mainPlayComplete = false;
    bool inLoopPhase = false;
};
