/*
 * Creates the reverb's kernel through the shared helper for initialised kernels.
 */
#include "Sonorix/Nodes/Effects/SXZitaReverbDSP.hpp"

std::unique_ptr<SXDSPBase> createZitaReverbDSP(int32_t channelCount, double sampleRate)
{
    return makeInitializedKernel<SXZitaReverbDSP>(channelCount, sampleRate);
}
