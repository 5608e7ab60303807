/*
 * Wraps one sp_fosc object, which does the synthesis, in the kernel's life cycle. Init creates it,
 * bindTable and applyParameters feed it, computeSample draws one sample, and deinit frees it. The
 * last three of these steps before deinit's work need the object init made; only bindTable and
 * deinit check for it.
 */
#include "Sonorix/Nodes/Generators/Oscillators/SXFMOscillatorDSP.hpp"

#include "Sonorix/DSP/Oscillators.hpp"

#include <new>

SXFMOscillatorDSP::~SXFMOscillatorDSP()
{
    SXFMOscillatorDSP::deinit();
}

void SXFMOscillatorDSP::init(int32_t channelCount, double rate)
{
    // Frees the object of an earlier init, so initializing again does not leak it.
    deinit();
    SXTableGeneratorDSP::init(channelCount, rate);
    if (sp_fosc_create(&fosc_) != SP_OK || fosc_ == nullptr) {
        throw std::bad_alloc();
    }
    sp_fosc_init(sp, fosc_, waveform.get());
    fosc_->freq = 440.0f;
    fosc_->carrier = 1.0f;
    fosc_->modulator = 1.0f;
    fosc_->index = 1.0f;
    fosc_->amp = 1.0f;
}

void SXFMOscillatorDSP::deinit()
{
    // The check and the reset to null make repeated calls harmless: init, the destructor and an
    // owner may each call this.
    if (fosc_ != nullptr) {
        sp_fosc_destroy(&fosc_);
        fosc_ = nullptr;
    }
}

void SXFMOscillatorDSP::bindTable(sp_ftbl *table) noexcept
{
    if (fosc_ != nullptr) {
        // A table that fails the check unbinds the current one instead of leaving it in use.
        fosc_->ftbl = sp_ftbl_is_phase_readable(table) ? table : nullptr;
    }
}

void SXFMOscillatorDSP::applyParameters() noexcept
{
    fosc_->carrier = parameters[carrierMultiplier];
    fosc_->modulator = parameters[modulatingMultiplier];
    fosc_->index = parameters[modulationIndex];
    fosc_->amp = parameters[amplitude];
    fosc_->freq = parameters[baseFrequency];
}

float SXFMOscillatorDSP::computeSample() noexcept
{
    float out = 0.0f;
    sp_fosc_compute(sp, fosc_, nullptr, &out);
    return out;
}

std::unique_ptr<SXDSPBase> createFMOscillatorDSP(int32_t channelCount, double sampleRate)
{
    return makeInitializedKernel<SXFMOscillatorDSP>(channelCount, sampleRate);
}
