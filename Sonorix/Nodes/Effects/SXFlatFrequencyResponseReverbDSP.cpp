/*
 * Makes an initialised reverb kernel and hands it over by its base type.
 */
#include "Sonorix/Nodes/Effects/SXFlatFrequencyResponseReverbDSP.hpp"

std::unique_ptr<SXDSPBase> createFlatFrequencyResponseReverbDSP(int32_t channelCount, double sampleRate)
{
    return makeInitializedKernel<SXFlatFrequencyResponseReverbDSP>(channelCount, sampleRate);
}
