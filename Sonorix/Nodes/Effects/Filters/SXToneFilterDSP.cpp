/*
 * Provides the low-pass kernel's factory, called from the unit's initDSP.
 */
#include "Sonorix/Nodes/Effects/Filters/SXToneFilterDSP.hpp"

std::unique_ptr<SXDSPBase> createToneFilterDSP(int32_t channelCount, double sampleRate)
{
    return makeInitializedKernel<SXToneFilterDSP>(channelCount, sampleRate);
}
