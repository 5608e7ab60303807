/*
 * Connects the panner's parameter table and kernel to the generic kernel unit. The channel check
 * runs before the base allocation, so a mono output format throws before this call has allocated
 * anything.
 */
#include "Sonorix/Nodes/Mixing/SXPannerAudioUnit.hpp"

#include "Platform/AudioToolbox/AudioUnitError.hpp"
#include "Sonorix/Nodes/Mixing/SXPannerDSP.hpp"

void SXPannerAudioUnit::allocateRenderResources()
{
    if ((*outputBusses())[0]->format().channelCount() < 2) {
        throwOSStatusError(kAudioUnitErr_FormatNotSupported,
                           "SXPanner needs a stream of at least two channels");
    }
    SXKernelAudioUnit::allocateRenderResources();
}

std::span<const SXParameterInfo> SXPannerAudioUnit::parameterTable() const
{
    return SXPannerParameters;
}

std::unique_ptr<SXDSPBase> SXPannerAudioUnit::initDSP(double sampleRate, uint32_t channelCount)
{
    return createPannerDSP(int32_t(channelCount), sampleRate);
}
