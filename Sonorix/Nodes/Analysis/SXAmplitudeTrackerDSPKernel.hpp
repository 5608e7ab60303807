#pragma once

// The amplitude tracker's kernel: passes its input through and, once per render call, takes
// the level of channels 0 and 1 (RMS followers or the sample peak), then compares their mean
// with a threshold with 5 % hysteresis either way. The threshold callback runs on the render
// thread; it is handed over without a lock and a replaced one is freed off that thread.

#include "Sonorix/Core/SXRenderHandover.hpp"
#include "Sonorix/Nodes/Analysis/SXAnalysisKernel.hpp"

#include <atomic>
#include <cstdint>
#include <functional>

struct sp_rms;

enum class AmplitudeTrackingMode : int32_t { rms = 0, maxRMS = 1, peak = 2 };

class SXAmplitudeTrackerDSPKernel : public SXAnalysisKernel {
  public:
    using ThresholdCallback = std::function<void(bool)>;

    ~SXAmplitudeTrackerDSPKernel() override;

    /// Fresh followers at the current half-power point. Off the render thread.
    void init(int32_t channelCount, double rate) override;
    /// Frees the followers.
    void destroy() noexcept;

    void process(uint32_t frameCount, uint32_t bufferOffset) noexcept override;

    /// Any thread; from the next render call.
    void setThreshold(float value) noexcept { threshold_.store(value, std::memory_order_relaxed); }
    float threshold() const noexcept { return threshold_.load(std::memory_order_relaxed); }
    /// Any thread; the followers take it at the next init.
    void setHalfPowerPoint(float hertz) noexcept { halfPowerPoint_.store(hertz, std::memory_order_relaxed); }
    float halfPowerPoint() const noexcept { return halfPowerPoint_.load(std::memory_order_relaxed); }
    void setMode(int32_t mode) noexcept { mode_.store(mode, std::memory_order_relaxed); }
    int32_t mode() const noexcept { return mode_.load(std::memory_order_relaxed); }
    /// Off the render thread; an empty function removes the callback.
    void setThresholdCallback(ThresholdCallback callback);
    ThresholdCallback thresholdCallback();

    float leftAmplitude() const noexcept { return leftAmplitude_.load(std::memory_order_relaxed); }
    float rightAmplitude() const noexcept { return rightAmplitude_.load(std::memory_order_relaxed); }
    bool isAboveThreshold() const noexcept { return isAboveThreshold_.load(std::memory_order_relaxed); }

    /// Bracket each render call, so that a replaced callback is freed only when unused.
    void beginCycle() noexcept { callback_.beginCycle(); }
    void endCycle() noexcept { callback_.endCycle(); }

  private:
    sp_rms *leftRMS_ = nullptr;
    sp_rms *rightRMS_ = nullptr;
    std::atomic<float> threshold_{1.0f};
    std::atomic<float> halfPowerPoint_{10.0f};
    std::atomic<int32_t> mode_{0};
    std::atomic<float> leftAmplitude_{0.0f};
    std::atomic<float> rightAmplitude_{0.0f};
    std::atomic<bool> isAboveThreshold_{false};
    SXRenderHandover<ThresholdCallback> callback_;
};
