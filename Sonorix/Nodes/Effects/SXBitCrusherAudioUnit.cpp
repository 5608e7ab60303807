/*
 * Creates the bit crusher's kernel, with the channel count passed first.
 */
#include "Sonorix/Nodes/Effects/SXBitCrusherAudioUnit.hpp"

std::unique_ptr<SXDSPBase> SXBitCrusherAudioUnit::initDSP(double sampleRate, uint32_t channelCount)
{
    return createBitCrusherDSP(int32_t(channelCount), sampleRate);
}
