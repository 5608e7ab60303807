/*
 * Creates the resonator kernel; the caller owns it through the base type.
 */
#include "Sonorix/Nodes/Effects/Filters/SXModalResonanceFilterDSP.hpp"

std::unique_ptr<SXDSPBase> createModalResonanceFilterDSP(int32_t channelCount, double sampleRate)
{
    return makeInitializedKernel<SXModalResonanceFilterDSP>(channelCount, sampleRate);
}
