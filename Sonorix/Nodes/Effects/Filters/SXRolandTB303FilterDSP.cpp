/*
 * Provides this filter's kernel factory, which the audio unit names as a template argument.
 */
#include "Sonorix/Nodes/Effects/Filters/SXRolandTB303FilterDSP.hpp"

std::unique_ptr<SXDSPBase> createRolandTB303FilterDSP(int32_t channelCount, double sampleRate)
{
    return makeInitializedKernel<SXRolandTB303FilterDSP>(channelCount, sampleRate);
}
