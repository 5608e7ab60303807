#pragma once

// The amplitude envelope's kernel: one gated attack-decay-sustain-release envelope scales
// every channel alike. Start opens the gate, stop closes it; the input is scaled whether the
// kernel is started or not, so a stopped node fades out over its release.

#include "Sonorix/DSP/Envelopes.hpp"
#include "Sonorix/Nodes/Effects/SXEffectDSP.hpp"

#include <array>
#include <atomic>
#include <memory>

/// Not clamped: a sustain of 2 doubles the input.
inline constexpr std::array<SXParameterInfo, 4> SXAmplitudeEnvelopeParameters{{
    {"attackDuration", "Attack time", 0, 0, 99, 0.1, AudioUnitParameterUnit::Seconds},
    {"decayDuration", "Decay time", 1, 0, 99, 0.1, AudioUnitParameterUnit::Seconds},
    {"sustainLevel", "Sustain Level", 2, 0, 99, 1.0, AudioUnitParameterUnit::Generic},
    {"releaseDuration", "Release time", 3, 0, 99, 0.1, AudioUnitParameterUnit::Seconds},
}};

class SXAmplitudeEnvelopeDSP final : public SXEffectDSP<SXAmplitudeEnvelopeDSP, 4> {
  public:
    enum Address : AUParameterAddress {
        attackDuration = 0,
        decayDuration = 1,
        sustainLevel = 2,
        releaseDuration = 3,
        rampDuration = 4
    };

    SXAmplitudeEnvelopeDSP() : SXEffectDSP(SXAmplitudeEnvelopeParameters, false) {}
    ~SXAmplitudeEnvelopeDSP() override;

    /// The envelope is made here and initialised at reset, as each allocation does.
    void init(int32_t channelCount, double rate) override;
    void reset() override;
    void deinit() override;
    void start() override;
    void stop() override;
    void process(uint32_t frameCount, uint32_t bufferOffset) noexcept override;

    void applyParameters() noexcept;
    void processFrame(uint32_t) noexcept {}

  private:
    sp_adsr *envelope_ = nullptr;
    /// 1 while started, 0 while stopped; read by the render thread every frame.
    std::atomic<float> gate_{0.0f};
    float value_ = 0.0f;
};

std::unique_ptr<SXDSPBase> createAmplitudeEnvelopeDSP(int32_t channelCount, double sampleRate);
