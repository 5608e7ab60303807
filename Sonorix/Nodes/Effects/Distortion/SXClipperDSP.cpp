/*
 * Creates the clipper's kernel and hands it out as the base type.
 */
#include "Sonorix/Nodes/Effects/Distortion/SXClipperDSP.hpp"

std::unique_ptr<SXDSPBase> createClipperDSP(int32_t channelCount, double sampleRate)
{
    return makeInitializedKernel<SXClipperDSP>(channelCount, sampleRate);
}
