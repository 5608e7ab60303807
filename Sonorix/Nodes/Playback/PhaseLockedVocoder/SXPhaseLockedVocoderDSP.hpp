#pragma once

// Plays a table held in memory at a free time position, amplitude and pitch ratio, each
// independent of the others, through the phase-locked vocoder (FFT 2048). Moving the
// position scrubs, holding it freezes the sound, the pitch ratio transposes.
//
// start() builds the vocoder over the table on the caller's thread and hands it to the
// render thread whole, so a restart or a new table never changes state a render is reading.

#include "Sonorix/Core/SXKernelParameter.hpp"
#include "Sonorix/Core/SXModuleDSPBase.hpp"
#include "Sonorix/Core/SXRenderHandover.hpp"

#include <array>
#include <cstdint>
#include <memory>

struct sp_ftbl;
struct sp_mincer;

class SXPhaseLockedVocoderDSP final : public SXModuleDSPBase {
  public:
    enum Address : AUParameterAddress { position = 0, amplitude, pitchRatio, rampDuration };
    static constexpr std::array<float, 3> minimum{0.0f, 0.0f, 0.0f};
    static constexpr std::array<float, 3> maximum{1000.0f, 1.0f, 1000.0f};
    static constexpr std::array<float, 3> startValue{0.0f, 1.0f, 1.0f};

    SXPhaseLockedVocoderDSP();
    ~SXPhaseLockedVocoderDSP() override;

    void init(int32_t channelCount, double rate) override;
    /// `size` points and a guard point from std::malloc; the kernel frees them.
    void setUpTable(float *table, uint32_t size) override;
    /// Builds the vocoder over the table set up last; without one, stays silent.
    void start() override;
    void deinit() override;

    /// 0 … 2 clamped to the bounds; 3 the ramp duration in seconds, for all three.
    void setParameter(uint64_t address, float value, bool immediate) override;
    float getParameter(uint64_t address) override;

    void process(uint32_t frameCount, uint32_t bufferOffset) noexcept override;

    uint32_t tableSize() const noexcept { return tableSize_; }

  private:
    struct Vocoder;
    struct TableRelease {
        void operator()(sp_ftbl *table) const noexcept;
    };

    std::shared_ptr<sp_ftbl> table_;
    uint32_t tableSize_ = 4096;
    SXRenderHandover<Vocoder> vocoder_;
    std::array<SXRampedParameter<>, 3> ramps_;
};

std::unique_ptr<SXDSPBase> createPhaseLockedVocoderDSP(int32_t channelCount, double sampleRate);
