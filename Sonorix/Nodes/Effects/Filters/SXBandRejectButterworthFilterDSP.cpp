/*
 * Builds the band-reject kernel through the shared makeInitializedKernel helper, returned as
 * SXDSPBase.
 */
#include "Sonorix/Nodes/Effects/Filters/SXBandRejectButterworthFilterDSP.hpp"

std::unique_ptr<SXDSPBase> createBandRejectButterworthFilterDSP(int32_t channelCount, double sampleRate)
{
    return makeInitializedKernel<SXBandRejectButterworthFilterDSP>(channelCount, sampleRate);
}
