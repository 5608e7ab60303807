/*
 * Makes the unit's kernel through the Costello factory, which takes the channel count first.
 */
#include "Sonorix/Nodes/Effects/SXCostelloReverbAudioUnit.hpp"

std::unique_ptr<SXDSPBase> SXCostelloReverbAudioUnit::initDSP(double sampleRate, uint32_t channelCount)
{
    return createCostelloReverbDSP(int32_t(channelCount), sampleRate);
}
