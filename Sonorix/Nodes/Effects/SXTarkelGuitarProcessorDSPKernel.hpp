#pragma once

// The guitar processor's kernel: per channel, pre-gain → two-stage arctangent drive → 4,400 Hz
// low-pass → high shelf 6,100 Hz → mid peak 2,450 Hz → low shelf 120 Hz → drive compensation
// → post-gain, with six smoothed parameters. Channels 0 and 1 are processed; others untouched.

#include "Sonorix/Core/DSPKernel.hpp"
#include "Sonorix/Core/ParameterRamperBank.hpp"
#include "Sonorix/Core/SXDSPKernel.hpp"
#include "Sonorix/Nodes/Effects/Equalisator.hpp"
#include "Sonorix/Nodes/Effects/RageProcessor.hpp"

#include <array>
#include <atomic>
#include <cstdint>
#include <optional>

class SXTarkelGuitarProcessorDSPKernel : public SXDSPKernel, public SXBuffered {
  public:
    enum Address : uint64_t {
        preGain = 0,
        postGain = 1,
        lowGain = 2,
        midGain = 3,
        highGain = 4,
        distortion = 5
    };

    struct InternalData {
        std::optional<RageProcessor> leftRageProcessor, rightRageProcessor;
        Equalisator leftLowShelf, rightLowShelf, leftMidPeak, rightMidPeak, leftHighShelf, rightHighShelf;
        float preGain = 5.0f, postGain = 0.7f, lowGain = 0.0f, midGain = 0.0f, highGain = 0.0f,
              distortion = 1.0f;
    };

    SXTarkelGuitarProcessorDSPKernel();

    /// Fresh processors and equalisers with cleared state; the rampers restart from their
    /// UI values. Off the render thread.
    void init(int32_t channelCount, double rate) override;
    void reset() noexcept;
    /// Render thread: every filter's memory back to silence.
    void clearFilters() noexcept;
    void start() noexcept { started.store(true, std::memory_order_relaxed); }
    void stop() noexcept { started.store(false, std::memory_order_relaxed); }
    void destroy() noexcept {}

    /// Clamped, in force from the next frame, without a ramp. For a kernel that is not
    /// rendering, as the unit uses them before its first allocation.
    void setPreGain(float value) noexcept;
    void setPostGain(float value) noexcept;
    void setLowGain(float value) noexcept;
    void setMidGain(float value) noexcept;
    void setHighGain(float value) noexcept;
    void setDistortion(float value) noexcept;

    /// Only the ramper's UI value: it reaches the sound at the next init.
    void setParameter(uint64_t address, float value) noexcept;
    float getParameter(uint64_t address) const noexcept;
    /// Render thread: a ramp from the last value, clamped more widely for the equaliser gains.
    void startRamp(uint64_t address, float value, uint32_t durationInFrames) noexcept override;
    void process(uint32_t frameCount, uint32_t bufferOffset) noexcept override;

    const InternalData &internalData() const noexcept { return data; }

    std::atomic<bool> started{true};
    std::atomic<bool> resetted{false};

  private:
    void setDirect(uint64_t address, float value) noexcept;
    void designEqualisers() noexcept;

    InternalData data;
    ParameterRamperBank<6> rampers;
    // The gains the equalisers were last designed for; NaN forces a design.
    float designedLow_, designedMid_, designedHigh_;
};
