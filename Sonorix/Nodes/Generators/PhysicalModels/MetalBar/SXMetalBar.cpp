/*
 * Runs a Soundpipe bar: `init` creates it, the parameters are copied into its fields, and each
 * sample passes it the pending strike.
 */
#include "Sonorix/Nodes/Generators/PhysicalModels/MetalBar/SXMetalBar.hpp"

#include "Sonorix/DSP/PhysicalModels.hpp"

#include <new>

SXMetalBarDSP::~SXMetalBarDSP()
{
    SXMetalBarDSP::deinit();
}

void SXMetalBarDSP::init(int32_t channelCount, double rate)
{
    // Frees an earlier bar, so `init` can be called again without leaking one.
    deinit();
    SXGeneratorDSP::init(channelCount, rate);
    if (sp_bar_create(&bar_) != SP_OK || bar_ == nullptr) {
        throw std::bad_alloc();
    }
    sp_bar_init(sp, bar_, 3.0f, 0.0001f);
    // Comes after `sp_bar_init`, which writes its own defaults into these fields.
    applyParameters();
}

// Clearing the pointer makes a repeated call harmless, as when the destructor follows an explicit
// `deinit`.
void SXMetalBarDSP::deinit()
{
    if (bar_ != nullptr) {
        sp_bar_destroy(&bar_);
        bar_ = nullptr;
    }
}

void SXMetalBarDSP::applyParameters() noexcept
{
    bar_->end_left = parameters[leftBoundaryCondition];
    bar_->end_right = parameters[rightBoundaryCondition];
    bar_->t30 = parameters[decayDuration];
    bar_->scan_speed = parameters[scanSpeed];
    bar_->strike_pos = parameters[position];
    bar_->strike_vel = parameters[strikeVelocity];
    bar_->strike_width = parameters[strikeWidth];
}

float SXMetalBarDSP::computeSample() noexcept
{
    float strike = strike_.take();
    float out = 0.0f;
    sp_bar_compute(sp, bar_, &strike, &out);
    return out;
}

std::unique_ptr<SXDSPBase> createMetalBarDSP(int32_t channelCount, double sampleRate)
{
    return makeInitializedKernel<SXMetalBarDSP>(channelCount, sampleRate);
}
