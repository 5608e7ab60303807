/*
 * Makes the three noise kernels, handing each over through the base pointer with its ownership.
 * These functions are what the audio units take as template arguments.
 */
#include "Sonorix/Nodes/Generators/Noise/SXNoiseDSP.hpp"

std::unique_ptr<SXDSPBase> createWhiteNoiseDSP(int32_t channelCount, double sampleRate)
{
    return makeInitializedKernel<SXWhiteNoiseDSP>(channelCount, sampleRate);
}

std::unique_ptr<SXDSPBase> createPinkNoiseDSP(int32_t channelCount, double sampleRate)
{
    return makeInitializedKernel<SXPinkNoiseDSP>(channelCount, sampleRate);
}

std::unique_ptr<SXDSPBase> createBrownianNoiseDSP(int32_t channelCount, double sampleRate)
{
    return makeInitializedKernel<SXBrownianNoiseDSP>(channelCount, sampleRate);
}
