/*
 * Builds the band-pass kernel through the shared makeInitializedKernel helper, returned as
 * SXDSPBase.
 */
#include "Sonorix/Nodes/Effects/Filters/SXBandPassButterworthFilterDSP.hpp"

std::unique_ptr<SXDSPBase> createBandPassButterworthFilterDSP(int32_t channelCount, double sampleRate)
{
    return makeInitializedKernel<SXBandPassButterworthFilterDSP>(channelCount, sampleRate);
}
