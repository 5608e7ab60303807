/*
 * Gives the audio unit class a plain function to take as its kernel factory.
 */
#include "Sonorix/Nodes/Effects/Filters/SXPeakingParametricEqualizerFilterDSP.hpp"

std::unique_ptr<SXDSPBase> createPeakingParametricEqualizerFilterDSP(int32_t channelCount, double sampleRate)
{
    return makeInitializedKernel<SXPeakingParametricEqualizerFilterDSP>(channelCount, sampleRate);
}
