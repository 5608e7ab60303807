/*
 * Makes the low-shelf kernel for the given channel count and rate, transferring ownership to the
 * caller.
 */
#include "Sonorix/Nodes/Effects/Filters/SXLowShelfParametricEqualizerFilterDSP.hpp"

std::unique_ptr<SXDSPBase> createLowShelfParametricEqualizerFilterDSP(int32_t channelCount, double sampleRate)
{
    return makeInitializedKernel<SXLowShelfParametricEqualizerFilterDSP>(channelCount, sampleRate);
}
