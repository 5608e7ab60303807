#pragma once

// The play range, one-shot range and loop region of the file-playing kernels (wave table,
// disk streamer), in frames of the material. Setters run on any thread; the render thread
// reads every field once per frame.

#include <atomic>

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
