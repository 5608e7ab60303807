/*
 * Makes the comb-filter kernel, already initialised for the channel count and rate.
 */
#include "Sonorix/Nodes/Effects/SXCombFilterReverbDSP.hpp"

std::unique_ptr<SXDSPBase> createCombFilterReverbDSP(int32_t channelCount, double sampleRate)
{
    return makeInitializedKernel<SXCombFilterReverbDSP>(channelCount, sampleRate);
}
