/*
 * Creates the three-parameter low-pass kernel, owned by the caller through unique_ptr.
 */
#include "Sonorix/Nodes/Effects/Filters/SXKorgLowPassFilterDSP.hpp"

std::unique_ptr<SXDSPBase> createKorgLowPassFilterDSP(int32_t channelCount, double sampleRate)
{
    return makeInitializedKernel<SXKorgLowPassFilterDSP>(channelCount, sampleRate);
}
