/*
 * Drives one sp_osc module over a table: init makes it, bindTable swaps its table, and
 * applyParameters and computeSample require that init has succeeded.
 */
#include "Sonorix/Nodes/Generators/Oscillators/SXOscillatorDSP.hpp"

#include "Sonorix/DSP/Oscillators.hpp"

#include <new>

SXOscillatorDSP::~SXOscillatorDSP()
{
    SXOscillatorDSP::deinit();
}

void SXOscillatorDSP::init(int32_t channelCount, double rate)
{
    deinit();
    SXTableGeneratorDSP::init(channelCount, rate);
    if (sp_osc_create(&osc_) != SP_OK || osc_ == nullptr) {
        throw std::bad_alloc();
    }
    // Comes after the base init, which sets up sp, and starts on whatever table has already been
    // uploaded.
    sp_osc_init(sp, osc_, waveform.get(), 0.0f);
    osc_->freq = 440.0f;
    osc_->amp = 1.0f;
}

void SXOscillatorDSP::deinit()
{
    if (osc_ != nullptr) {
        sp_osc_destroy(&osc_);
        osc_ = nullptr;
    }
}

void SXOscillatorDSP::bindTable(sp_ftbl *table) noexcept
{
    if (osc_ != nullptr) {
        // A table that fails the phase test leaves the oscillator unbound; the previous table is
        // not kept.
        osc_->ftbl = sp_ftbl_is_phase_readable(table) ? table : nullptr;
    }
}

void SXOscillatorDSP::applyParameters() noexcept
{
    // 440 Hz with a multiplier of 1.01 and an offset of 2 gives 440 × 1.01 + 2 = 446.4 Hz.
    osc_->freq = detuned(parameters[frequency], parameters[detuningMultiplier], parameters[detuningOffset]);
    osc_->amp = parameters[amplitude];
}

float SXOscillatorDSP::computeSample() noexcept
{
    float out = 0.0f;
    sp_osc_compute(sp, osc_, nullptr, &out);
    return out;
}

std::unique_ptr<SXDSPBase> createOscillatorDSP(int32_t channelCount, double sampleRate)
{
    return makeInitializedKernel<SXOscillatorDSP>(channelCount, sampleRate);
}
