/*
 * Builds the equaliser kernel through the shared helper, returned as SXDSPBase.
 */
#include "Sonorix/Nodes/Effects/Filters/SXEqualizerFilterDSP.hpp"

std::unique_ptr<SXDSPBase> createEqualizerFilterDSP(int32_t channelCount, double sampleRate)
{
    return makeInitializedKernel<SXEqualizerFilterDSP>(channelCount, sampleRate);
}
