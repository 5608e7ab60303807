/*
 * Builds the tanh kernel already initialized for the given channels and rate.
 */
#include "Sonorix/Nodes/Effects/Distortion/SXTanhDistortionDSP.hpp"

std::unique_ptr<SXDSPBase> createTanhDistortionDSP(int32_t channelCount, double sampleRate)
{
    return makeInitializedKernel<SXTanhDistortionDSP>(channelCount, sampleRate);
}
