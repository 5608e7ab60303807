/*
 * Provides the resonant kernel's factory, which the audio unit names as a template argument.
 */
#include "Sonorix/Nodes/Effects/Filters/SXResonantFilterDSP.hpp"

std::unique_ptr<SXDSPBase> createResonantFilterDSP(int32_t channelCount, double sampleRate)
{
    return makeInitializedKernel<SXResonantFilterDSP>(channelCount, sampleRate);
}
