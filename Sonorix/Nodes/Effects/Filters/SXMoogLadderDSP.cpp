/*
 * Creates the ladder kernel and returns it as an owned base pointer.
 */
#include "Sonorix/Nodes/Effects/Filters/SXMoogLadderDSP.hpp"

std::unique_ptr<SXDSPBase> createMoogLadderDSP(int32_t channelCount, double sampleRate)
{
    return makeInitializedKernel<SXMoogLadderDSP>(channelCount, sampleRate);
}
