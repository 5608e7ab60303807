/*
 * Wraps a plucked-string module as a generator kernel. init must have succeeded before
 * applyParameters or computeSample runs, since both use string_ unchecked. A trigger waits in
 * pluck_ until process takes it, and computeSample then reads it from pluckThisCall_.
 */
#include "Sonorix/Nodes/Generators/PhysicalModels/PluckedString/SXPluckedString.hpp"

#include "Sonorix/DSP/PhysicalModels.hpp"

#include <new>

SXPluckedStringDSP::~SXPluckedStringDSP()
{
    // The base destructor can no longer reach this override, so the string has to be released
    // here.
    SXPluckedStringDSP::deinit();
}

void SXPluckedStringDSP::init(int32_t channelCount, double rate)
{
    // Releases the string of an earlier init, which the create call below would otherwise leak.
    deinit();
    SXGeneratorDSP::init(channelCount, rate);
    if (sp_pluck_create(&string_) != SP_OK || string_ == nullptr) {
        throw std::bad_alloc();
    }
    sp_pluck_init(sp, string_, 110.0f);
    string_->amplitude = 0.5f;
    string_->freq = 110.0f;
}

void SXPluckedStringDSP::deinit()
{
    if (string_ != nullptr) {
        sp_pluck_destroy(&string_);
        string_ = nullptr;
    }
}

void SXPluckedStringDSP::triggerFrequencyAmplitude(float hertz, float level)
{
    setParameter(frequency, hertz, true);
    setParameter(amplitude, level, true);
    // Comes last: the release store in trigger makes the values written before it visible to the
    // render call that takes the pluck.
    trigger();
}

void SXPluckedStringDSP::process(uint32_t frameCount, uint32_t bufferOffset) noexcept
{
    pluckThisCall_ = pluck_.take();
    SXGeneratorDSP::process(frameCount, bufferOffset);
    pluckThisCall_ = 0.0f;
}

void SXPluckedStringDSP::applyParameters() noexcept
{
    string_->amplitude = parameters[amplitude];
    string_->freq = parameters[frequency];
}

float SXPluckedStringDSP::computeSample() noexcept
{
    float excite = pluckThisCall_;
    float out = 0.0f;
    sp_pluck_compute(sp, string_, &excite, &out);
    return out;
}

std::unique_ptr<SXDSPBase> createPluckedStringDSP(int32_t channelCount, double sampleRate)
{
    return makeInitializedKernel<SXPluckedStringDSP>(channelCount, sampleRate);
}
