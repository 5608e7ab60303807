/*
 * Builds the DC-blocking kernel through the shared helper, returned as SXDSPBase.
 */
#include "Sonorix/Nodes/Effects/Filters/SXDCBlockDSP.hpp"

std::unique_ptr<SXDSPBase> createDCBlockDSP(int32_t channelCount, double sampleRate)
{
    return makeInitializedKernel<SXDCBlockDSP>(channelCount, sampleRate);
}
