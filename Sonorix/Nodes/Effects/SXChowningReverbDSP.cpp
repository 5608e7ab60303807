/*
 * Builds a Chowning reverb kernel already initialised for the given channels and rate.
 */
#include "Sonorix/Nodes/Effects/SXChowningReverbDSP.hpp"

std::unique_ptr<SXDSPBase> createChowningReverbDSP(int32_t channelCount, double sampleRate)
{
    return makeInitializedKernel<SXChowningReverbDSP>(channelCount, sampleRate);
}
