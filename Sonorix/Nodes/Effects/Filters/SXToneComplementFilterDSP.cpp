/*
 * Provides the high-pass kernel's factory, which the audio unit calls from its initDSP.
 */
#include "Sonorix/Nodes/Effects/Filters/SXToneComplementFilterDSP.hpp"

std::unique_ptr<SXDSPBase> createToneComplementFilterDSP(int32_t channelCount, double sampleRate)
{
    return makeInitializedKernel<SXToneComplementFilterDSP>(channelCount, sampleRate);
}
