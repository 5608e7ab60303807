/*
 * Feeds five parameters to a vocal-tract module and returns its output one sample at a time. init
 * creates the module, applyParameters copies the current values into it, and deinit destroys it.
 * The two render methods use tract_ unchecked, so they may run only between a successful init and
 * deinit.
 */
#include "Sonorix/Nodes/Generators/PhysicalModels/VocalTract/SXVocalTract.hpp"

#include "Sonorix/DSP/VocalTract.hpp"

#include <new>

SXVocalTractDSP::~SXVocalTractDSP()
{
    SXVocalTractDSP::deinit();
}

void SXVocalTractDSP::init(int32_t channelCount, double rate)
{
    // Lets init be called again, for instance at a new rate, without leaking the earlier module.
    deinit();
    SXGeneratorDSP::init(channelCount, rate);
    if (sp_vocwrapper_create(&tract_) != SP_OK || tract_ == nullptr) {
        throw std::bad_alloc();
    }
    sp_vocwrapper_init(sp, tract_);
    tract_->freq = 160.0f;
    tract_->tongue_position = 0.5f;
    tract_->tongue_diameter = 1.0f;
    tract_->tenseness = 0.6f;
    tract_->nasality = 0.0f;
}

void SXVocalTractDSP::deinit()
{
    if (tract_ != nullptr) {
        sp_vocwrapper_destroy(&tract_);
        // Null marks the module as gone, so the destructor's call after an explicit deinit does
        // nothing.
        tract_ = nullptr;
    }
}

void SXVocalTractDSP::applyParameters() noexcept
{
    tract_->freq = parameters[frequency];
    tract_->tongue_position = parameters[tonguePosition];
    tract_->tongue_diameter = parameters[tongueDiameter];
    tract_->tenseness = parameters[tenseness];
    tract_->nasality = parameters[nasality];
}

float SXVocalTractDSP::computeSample() noexcept
{
    float out = 0.0f;
    sp_vocwrapper_compute(sp, tract_, nullptr, &out);
    return out;
}

std::unique_ptr<SXDSPBase> createVocalTractDSP(int32_t channelCount, double sampleRate)
{
    return makeInitializedKernel<SXVocalTractDSP>(channelCount, sampleRate);
}
