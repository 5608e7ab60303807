/*
 * Builds an auto-wah kernel already initialised for the given channels and rate.
 */
#include "Sonorix/Nodes/Effects/SXAutoWahDSP.hpp"

std::unique_ptr<SXDSPBase> createAutoWahDSP(int32_t channelCount, double sampleRate)
{
    return makeInitializedKernel<SXAutoWahDSP>(channelCount, sampleRate);
}
