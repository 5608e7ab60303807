#pragma once

// The polyphonic synth's realtime kernel: the synth engine behind the kernel base. Addresses
// 0…5 are smoothed once per 16-frame chunk, 6…13 go to the engine's envelopes, 14 is the
// ramp duration in seconds.

#include "Sonorix/Core/SXDSPBase.hpp"
#include "Sonorix/Core/SXKernelParameter.hpp"
#include "Sonorix/Core/SXParameterRamp.hpp"
#include "Sonorix/Engines/SXCoreSynth.hpp"

#include <array>
#include <atomic>
#include <cstdint>

class SXSynthDSP : public SXDSPBase {
  public:
    static constexpr uint32_t chunkFrames = 16;
    static constexpr uint64_t rampDurationAddress = 14;

    SXSynthDSP();

    void init(int32_t channelCount, double rate) override;
    void deinit() override;
    void process(uint32_t frameCount, uint32_t bufferOffset) noexcept override;
    void setParameter(uint64_t address, float value, bool immediate) override;
    float getParameter(uint64_t address) override;

    /// Ramp durations in samples, as the render thread applies them.
    int64_t rampDurationSamples() const noexcept { return ramps[0].duration(); }

    SonorixCore::SXCoreSynth engine;

  private:
    static constexpr std::size_t rampCount = 6;
    void applyRampDuration(int64_t samples) noexcept;

    std::array<SXRampedParameter<SXLinearParameterRamp>, rampCount> ramps;
    SXRampTime rampTime;
    // Where both channels go when the output has a single buffer.
    std::array<float, chunkFrames> monoLeft{};
    std::array<float, chunkFrames> monoRight{};
};

// The plain-function interface; a null kernel does nothing. Notes played before the kernel's
// first init are dropped: its voices are not built yet.
SXSynthDSP *createSXSynthDSP(int32_t channelCount, double sampleRate);
void doSXSynthPlayNote(SXSynthDSP *kernel, int32_t noteNumber, int32_t velocity, float noteFrequency);
void doSXSynthStopNote(SXSynthDSP *kernel, int32_t noteNumber, bool immediate);
void doSXSynthSustainPedal(SXSynthDSP *kernel, bool down);
