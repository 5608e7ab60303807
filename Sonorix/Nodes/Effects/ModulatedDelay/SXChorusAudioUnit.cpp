/*
 * Returns a chorus kernel, swapping initDSP's arguments into the order createChorusDSP expects.
 */
#include "Sonorix/Nodes/Effects/ModulatedDelay/SXChorusAudioUnit.hpp"

std::unique_ptr<SXDSPBase> SXChorusAudioUnit::initDSP(double sampleRate, uint32_t channelCount)
{
    return createChorusDSP(int32_t(channelCount), sampleRate);
}
