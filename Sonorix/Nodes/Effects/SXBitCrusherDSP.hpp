#pragma once

// The bit crusher's kernel: each sample quantised to 2^floor(bit depth) levels and held so
// that it steps at the set sample rate. Channel 0 has its own crusher; every other channel
// shares the second.

#include "Sonorix/Nodes/Effects/SXEffectDSP.hpp"

#include <array>
#include <memory>

struct sp_bitcrush;

inline constexpr std::array<SXParameterInfo, 2> SXBitCrusherParameters{{
    {"bitDepth", "Bit Depth", 0, 1.0f, 24.0f, 8.0f, AudioUnitParameterUnit::Generic},
    {"sampleRate", "Sample Rate (Hz)", 1, 0.0f, 20000.0f, 10000.0f, AudioUnitParameterUnit::Hertz},
}};

class SXBitCrusherDSP : public SXEffectDSP<SXBitCrusherDSP, 2> {
  public:
    enum Address : AUParameterAddress { bitDepth = 0, sampleRate = 1, rampDuration = 2 };

    SXBitCrusherDSP() : SXEffectDSP(SXBitCrusherParameters, true) {}
    ~SXBitCrusherDSP() override;

    void init(int32_t channelCount, double rate) override;
    void deinit() override;

    void applyParameters() noexcept;
    void processFrame(uint32_t frame) noexcept;
    /// Render thread: both sample holds back to their start, as after allocation.
    void clearHolds() noexcept;

  private:
    sp_bitcrush *left_ = nullptr;
    sp_bitcrush *right_ = nullptr;
};

std::unique_ptr<SXBitCrusherDSP> createBitCrusherDSP(int32_t channelCount, double sampleRate);
