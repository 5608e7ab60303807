/*
 * Owns one sp_drip module, copies the seven parameters into it and renders it a sample at a time.
 * A trigger reaches the module through its input signal, not as a direct call.
 */
#include "Sonorix/Nodes/Generators/PhysicalModels/Drip/SXDrip.hpp"

#include "Sonorix/DSP/PhysicalModels.hpp"

#include <new>

SXDripDSP::~SXDripDSP()
{
    SXDripDSP::deinit();
}

void SXDripDSP::init(int32_t channelCount, double rate)
{
    deinit();
    SXGeneratorDSP::init(channelCount, rate);
    if (sp_drip_create(&drip_) != SP_OK || drip_ == nullptr) {
        throw std::bad_alloc();
    }
    sp_drip_init(sp, drip_, 0.9f);
    // Comes after sp_drip_init, so the parameter values are the ones left in the module when init
    // returns.
    applyParameters();
}

void SXDripDSP::deinit()
{
    if (drip_ != nullptr) {
        sp_drip_destroy(&drip_);
        drip_ = nullptr;
    }
}

void SXDripDSP::applyParameters() noexcept
{
    drip_->intensity = parameters[intensity];
    drip_->damping_factor = parameters[dampingFactor];
    drip_->energy_return = parameters[energyReturn];
    drip_->main_freq = parameters[mainResonantFrequency];
    drip_->first_freq = parameters[firstResonantFrequency];
    drip_->second_freq = parameters[secondResonantFrequency];
    drip_->amplitude = parameters[amplitude];
}

float SXDripDSP::computeSample() noexcept
{
    // Takes what trigger() left pending; the module sees it as this one sample's input.
    float burst = burst_.take();
    float out = 0.0f;
    sp_drip_compute(sp, drip_, &burst, &out);
    return out;
}

std::unique_ptr<SXDSPBase> createDripDSP(int32_t channelCount, double sampleRate)
{
    return makeInitializedKernel<SXDripDSP>(channelCount, sampleRate);
}
