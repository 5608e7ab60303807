/*
 * Makes an initialised phaser kernel and returns it as SXDSPBase.
 */
#include "Sonorix/Nodes/Effects/SXPhaserDSP.hpp"

std::unique_ptr<SXDSPBase> createPhaserDSP(int32_t channelCount, double sampleRate)
{
    return makeInitializedKernel<SXPhaserDSP>(channelCount, sampleRate);
}
