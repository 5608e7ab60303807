/*
 * Keeps the concrete high-shelf kernel type behind a factory: callers receive a base pointer that
 * they own.
 */
#include "Sonorix/Nodes/Effects/Filters/SXHighShelfParametricEqualizerFilterDSP.hpp"

std::unique_ptr<SXDSPBase> createHighShelfParametricEqualizerFilterDSP(int32_t channelCount,
                                                                       double sampleRate)
{
    return makeInitializedKernel<SXHighShelfParametricEqualizerFilterDSP>(channelCount, sampleRate);
}
