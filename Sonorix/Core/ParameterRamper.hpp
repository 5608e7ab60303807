#pragma once

// A parameter value that other threads set and the render thread reads frame by frame along
// a ramp shaped by a taper and a skew.

#include <atomic>
#include <cstdint>
#include <memory>

class ParameterRamper {
  public:
    explicit ParameterRamper(float value);
    ParameterRamper(const ParameterRamper &) = delete;
    ParameterRamper &operator=(const ParameterRamper &) = delete;

    void setImmediate(float value) noexcept;
    void init() noexcept;
    void reset() noexcept;

    void setTaper(float taper) noexcept;
    float getTaper() const noexcept { return data->taper.load(std::memory_order_relaxed); }
    /// Kept within 0…1.
    void setSkew(float skew) noexcept;
    float getSkew() const noexcept { return data->skew.load(std::memory_order_relaxed); }
    /// Frames of a new ramp counted as already elapsed.
    void setOffset(uint32_t frames) noexcept;
    uint32_t getOffset() const noexcept { return data->offset.load(std::memory_order_relaxed); }
    void setUIValue(float value) noexcept;
    float getUIValue() const noexcept { return data->uiValue.load(std::memory_order_relaxed); }

    /// Render thread: takes over an outside change, if there was one since the last check.
    void dezipperCheck(uint32_t frames) noexcept;
    /// Render thread: ramps from the last value to the new one over the given frames.
    void startRamp(float value, uint32_t frames) noexcept;
    float get() const noexcept;
    float getAndStep() noexcept;

  private:
    struct Data {
        // Written by setters on any thread, read by the render thread after the change count.
        std::atomic<float> uiValue{0.0f};
        std::atomic<float> taper{1.0f};
        std::atomic<float> skew{0.0f};
        std::atomic<uint32_t> offset{0};
        float startValue;
        float goal;
        uint32_t duration = 0;
        uint32_t samplesRemaining = 0;
        std::atomic<int32_t> changeCounter{0};
        int32_t updateCounter = 0;
    };
    void beginRamp(uint32_t frames) noexcept;
    std::unique_ptr<Data> data;
};
