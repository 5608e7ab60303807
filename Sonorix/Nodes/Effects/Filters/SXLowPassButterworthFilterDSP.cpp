/*
 * Returns the low-pass kernel as a base pointer, hiding its concrete type.
 */
#include "Sonorix/Nodes/Effects/Filters/SXLowPassButterworthFilterDSP.hpp"

std::unique_ptr<SXDSPBase> createLowPassButterworthFilterDSP(int32_t channelCount, double sampleRate)
{
    return makeInitializedKernel<SXLowPassButterworthFilterDSP>(channelCount, sampleRate);
}
