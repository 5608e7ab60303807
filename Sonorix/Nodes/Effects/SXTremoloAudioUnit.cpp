/*
 * Creates the tremolo's DSP object for the unit's channel count and rate.
 */
#include "Sonorix/Nodes/Effects/SXTremoloAudioUnit.hpp"

std::unique_ptr<SXDSPBase> SXTremoloAudioUnit::initDSP(double sampleRate, uint32_t channelCount)
{
    return createTremoloDSP(int32_t(channelCount), sampleRate);
}
