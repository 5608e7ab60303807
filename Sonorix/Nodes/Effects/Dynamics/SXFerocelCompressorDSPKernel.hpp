#pragma once

// The tube-style compressor's kernel: per channel an optional saturation ("rage") stage into
// a feed-forward decibel compressor with a 1 dB soft knee. Channel 0 has its own pipeline;
// every other channel shares the second. Five parameters, each a ramper stepped every frame.

#include "Sonorix/Core/DSPKernel.hpp"
#include "Sonorix/Core/ParameterRamperBank.hpp"
#include "Sonorix/Core/SXDSPKernel.hpp"
#include "Sonorix/Nodes/Effects/Dynamics/Compressor.hpp"
#include "Sonorix/Nodes/Effects/RageProcessor.hpp"

#include <array>
#include <atomic>
#include <cstdint>
#include <optional>

class SXFerocelCompressorDSPKernel : public SXDSPKernel, public SXBuffered {
  public:
    enum Address : uint64_t { ratio = 0, threshold = 1, attackDuration = 2, releaseDuration = 3, rage = 4 };

    struct InternalData {
        std::optional<Compressor> leftCompressor, rightCompressor;
        std::optional<RageProcessor> leftRageProcessor, rightRageProcessor;
        float ratio = 1.0f;
        float threshold = 0.0f;       // dB
        float attackDuration = 0.1f;  // ms
        float releaseDuration = 0.1f; // ms
        float rage = 0.1f;
        std::atomic<bool> rageIsOn{true};
    };

    SXFerocelCompressorDSPKernel();

    /// Fresh pipelines from the current values; the rampers restart from their UI values.
    /// Off the render thread.
    void init(int32_t channelCount, double rate) override;
    void reset() noexcept;
    void start() noexcept { started.store(true, std::memory_order_relaxed); }
    void stop() noexcept { started.store(false, std::memory_order_relaxed); }
    /// The pipelines stay until the next init.
    void destroy() noexcept {}

    /// Clamped (durations to 20 … 500 ms), in force from the next frame, without a ramp. For a
    /// kernel that is not rendering, as the unit uses them before its first allocation.
    void setRatio(float value) noexcept { setDirect(ratio, value); }
    void setThreshold(float value) noexcept { setDirect(threshold, value); }
    void setAttackDuration(float value) noexcept { setDirect(attackDuration, value); }
    void setReleaseDuration(float value) noexcept { setDirect(releaseDuration, value); }
    void setRage(float value) noexcept { setDirect(rage, value); }
    /// Any thread; from the next frame.
    void setRageIsOn(bool on) noexcept { data.rageIsOn.store(on, std::memory_order_relaxed); }

    /// Clamped (durations to 0.1 … 500 ms); only the ramper's UI value, taken up at the next init.
    void setParameter(uint64_t address, float value) noexcept;
    float getParameter(uint64_t address) const noexcept;
    /// Render thread: a ramp from the current value, clamped as setParameter.
    void startRamp(uint64_t address, float value, uint32_t durationInFrames) noexcept override;
    void process(uint32_t frameCount, uint32_t bufferOffset) noexcept override;

    const InternalData &internalData() const noexcept { return data; }

    std::atomic<bool> started{true};
    std::atomic<bool> resetted{false};

  private:
    void setDirect(uint64_t address, float value) noexcept;
    float &field(uint64_t address) noexcept;

    InternalData data;
    ParameterRamperBank<5> rampers;
};
