#pragma once

// The dynamic range compressor's kernel: a feed-forward compressor per side (channel 0,
// and every other channel on the second) with ramped ratio, threshold, attack and release,
// and a measure of how much it changes the signal.

#include "Sonorix/DSP/Dynamics.hpp"
#include "Sonorix/Nodes/Effects/SXModuleEffectDSP.hpp"

#include <array>
#include <memory>

inline constexpr std::array<SXParameterInfo, 4> SXDynamicRangeCompressorParameters{{
    {"ratio", "Ratio to compress with, a value > 1 will compress", 0, 0.01, 100, 1,
     AudioUnitParameterUnit::Hertz},
    {"threshold", "Threshold (in dB) 0 = max", 1, -100, 0, 0, AudioUnitParameterUnit::Generic},
    {"attackDuration", "Attack duration", 2, 0, 1, 0.1, AudioUnitParameterUnit::Seconds},
    {"releaseDuration", "Release duration", 3, 0, 1, 0.1, AudioUnitParameterUnit::Seconds},
}};

struct SXCompressorModule {
    using Record = sp_compressor;
    static constexpr auto create = sp_compressor_create;
    static constexpr auto destroy = sp_compressor_destroy;
    static constexpr auto compute = sp_compressor_compute;
    static int init(sp_data *sp, Record *module, float) { return sp_compressor_init(sp, module); }
    static void apply(Record &module, const float *values) noexcept
    {
        if (module.ratio == nullptr) {
            return;
        }
        *module.ratio = values[0];
        *module.threshold = values[1];
        *module.attack = values[2];
        *module.release = values[3];
    }
};

class SXDynamicRangeCompressorDSP final
    : public SXDualModuleDSP<SXDynamicRangeCompressorDSP, SXCompressorModule, 4> {
  public:
    enum Address : AUParameterAddress {
        ratio = 0,
        threshold = 1,
        attackDuration = 2,
        releaseDuration = 3,
        rampDuration = 4
    };
    SXDynamicRangeCompressorDSP() : SXDualModuleDSP(SXDynamicRangeCompressorParameters, true) {}
    /// Read only: the mean |input − output| of the last rendered segment.
    static constexpr AUParameterAddress compressionAmount = 5;

    void init(int32_t channelCount, double rate) override;
    float getParameter(uint64_t address) override;
    void process(uint32_t frameCount, uint32_t bufferOffset) noexcept override;
    void processFrame(uint32_t frame) noexcept;

  private:
    double difference_ = 0.0;
    std::atomic<float> compressionAmount_{0.0f};
};

std::unique_ptr<SXDSPBase> createDynamicRangeCompressorDSP(int32_t channelCount, double sampleRate);
