/*
 * Owns one sp_blsquare from init to deinit and writes its frequency, amplitude and width through
 * pointers held in the module, so these are set only after sp_blsquare_init has succeeded.
 */
#include "Sonorix/Nodes/Generators/Oscillators/SXPWMOscillatorDSP.hpp"

#include "Sonorix/DSP/BandLimitedOscillators.hpp"

#include <new>

SXPWMOscillatorDSP::~SXPWMOscillatorDSP()
{
    SXPWMOscillatorDSP::deinit();
}

void SXPWMOscillatorDSP::init(int32_t channelCount, double rate)
{
    // Drops an earlier module first, so init can be repeated.
    deinit();
    SXGeneratorDSP::init(channelCount, rate);
    if (sp_blsquare_create(&square_) != SP_OK || square_ == nullptr) {
        throw std::bad_alloc();
    }
    if (sp_blsquare_init(sp, square_) != SP_OK) {
        // Destroyed and nulled before throwing, so that a later deinit finds nothing to free
        // twice.
        sp_blsquare_destroy(&square_);
        square_ = nullptr;
        throw std::bad_alloc();
    }
    *square_->freq = 440.0f;
    *square_->amp = 1.0f;
    *square_->width = 0.5f;
}

void SXPWMOscillatorDSP::deinit()
{
    if (square_ != nullptr) {
        sp_blsquare_destroy(&square_);
        square_ = nullptr;
    }
}

// Values go through unclamped, and square_ must exist, as no null check is made.
void SXPWMOscillatorDSP::applyParameters() noexcept
{
    *square_->freq = detuned(parameters[frequency], parameters[detuningMultiplier], parameters[detuningOffset]);
    *square_->amp = parameters[amplitude];
    *square_->width = parameters[pulseWidth];
}

float SXPWMOscillatorDSP::computeSample() noexcept
{
    float out = 0.0f;
    sp_blsquare_compute(sp, square_, nullptr, &out);
    return out;
}

std::unique_ptr<SXDSPBase> createPWMOscillatorDSP(int32_t channelCount, double sampleRate)
{
    return makeInitializedKernel<SXPWMOscillatorDSP>(channelCount, sampleRate);
}
