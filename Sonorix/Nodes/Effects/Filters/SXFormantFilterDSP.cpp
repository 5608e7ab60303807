/*
 * Builds the formant kernel through the shared helper, returned as SXDSPBase.
 */
#include "Sonorix/Nodes/Effects/Filters/SXFormantFilterDSP.hpp"

std::unique_ptr<SXDSPBase> createFormantFilterDSP(int32_t channelCount, double sampleRate)
{
    return makeInitializedKernel<SXFormantFilterDSP>(channelCount, sampleRate);
}
