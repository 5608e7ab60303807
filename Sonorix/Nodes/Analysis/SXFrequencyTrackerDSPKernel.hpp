#pragma once

// The frequency tracker's kernel: passes its input through and feeds every channel, frame by
// frame and interleaved, into one pitch tracker; with C channels the tracker hears a stream
// at C times the rate, so it reports 1/C of the pitch (the node scales it back). A hop size
// the tracker refuses leaves both estimates at 0 and nothing is computed.

#include "Sonorix/Nodes/Analysis/SXAnalysisKernel.hpp"

#include <atomic>
#include <cstdint>

struct sp_ptrack;

class SXFrequencyTrackerDSPKernel : public SXAnalysisKernel {
  public:
    ~SXFrequencyTrackerDSPKernel() override;

    /// A fresh tracker with the current hop size and peak count. Off the render thread.
    void init(int32_t channelCount, double rate) override;
    /// Frees the tracker.
    void destroy() noexcept;

    void process(uint32_t frameCount, uint32_t bufferOffset) noexcept override;

    /// Taken at the next init.
    void setHopSize(int32_t hop) noexcept { hopSize_.store(hop, std::memory_order_relaxed); }
    void setPeakCount(int32_t peaks) noexcept { peakCount_.store(peaks, std::memory_order_relaxed); }
    int32_t hopSize() const noexcept { return hopSize_.load(std::memory_order_relaxed); }
    int32_t peakCount() const noexcept { return peakCount_.load(std::memory_order_relaxed); }

    float trackedAmplitude() const noexcept { return trackedAmplitude_.load(std::memory_order_relaxed); }
    float trackedFrequency() const noexcept { return trackedFrequency_.load(std::memory_order_relaxed); }

  private:
    sp_ptrack *ptrack_ = nullptr;
    bool trackerReady_ = false; // the tracker accepted the hop size and peak count
    std::atomic<float> trackedAmplitude_{0.0f};
    std::atomic<float> trackedFrequency_{0.0f};
    std::atomic<int32_t> hopSize_{4096};
    std::atomic<int32_t> peakCount_{20};
};
