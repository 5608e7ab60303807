/*
 * Starts kernels on the settings' format and ties a DSP context to the kernel's lifetime.
 */
#include "Sonorix/Core/SXDSPKernel.hpp"

#include "Sonorix/Core/ModuleContext.hpp"
#include "Sonorix/Internals/SXSettings.hpp"

SXDSPKernel::SXDSPKernel()
    : channels(int32_t(SXSettings::channelCount())), sampleRate(float(SXSettings::sampleRate()))
{
}

SXModuleKernel::~SXModuleKernel()
{
    // Subclass destructors have already run, so they can still use the context.
    destroyModuleContext(sp);
}

void SXModuleKernel::init(int32_t channelCount, double rate)
{
    SXDSPKernel::init(channelCount, rate);
    prepareModuleContext(sp, channelCount, rate);
}
