#pragma once

// The tremolo's kernel: multiplies its input by 1 − m, where m is a low-frequency oscillator
// reading the node's waveform table with the depth as its amplitude.

#include "Sonorix/Nodes/Effects/SXEffectDSP.hpp"

#include <array>
#include <memory>

struct sp_osc;
struct sp_ftbl;

inline constexpr std::array<SXParameterInfo, 2> SXTremoloParameters{{
    {"frequency", "Frequency (Hz)", 0, 0.0f, 100.0f, 10.0f, AudioUnitParameterUnit::Hertz},
    {"depth", "Depth", 1, 0.0f, 1.0f, 1.0f, AudioUnitParameterUnit::Generic},
}};

class SXTremoloDSP : public SXEffectDSP<SXTremoloDSP, 2> {
  public:
    enum Address : AUParameterAddress { frequency = 0, depth = 1, rampDuration = 2 };

    SXTremoloDSP() : SXEffectDSP(SXTremoloParameters, false) {}
    ~SXTremoloDSP() override;

    /// Binds a new oscillator to the table there is now (none yet: the oscillator reads 0).
    void init(int32_t channelCount, double rate) override;
    void deinit() override;
    /// A zeroed table of `size` points; set up before rendering, as the node does.
    void setupWaveform(uint32_t size) override;
    /// Indices past the table are ignored.
    void setWaveformValue(uint32_t index, float value) override;

    void applyParameters() noexcept;
    void processFrame(uint32_t frame) noexcept;
    /// At depth 0, copies the input and moves the phase on at once.
    void processFrames(uint32_t first, uint32_t count) noexcept;

  private:
    sp_osc *osc_ = nullptr;
    sp_ftbl *table_ = nullptr;
    int32_t tableSize_ = 4096;
};

std::unique_ptr<SXTremoloDSP> createTremoloDSP(int32_t channelCount, double sampleRate);
