/*
 * Builds the high-pass kernel and passes its sole ownership to the caller.
 */
#include "Sonorix/Nodes/Effects/Filters/SXHighPassButterworthFilterDSP.hpp"

std::unique_ptr<SXDSPBase> createHighPassButterworthFilterDSP(int32_t channelCount, double sampleRate)
{
    return makeInitializedKernel<SXHighPassButterworthFilterDSP>(channelCount, sampleRate);
}
