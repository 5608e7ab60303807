/*
 * Returns a new flanger kernel, handing over the channel count before the sample rate.
 */
#include "Sonorix/Nodes/Effects/ModulatedDelay/SXFlangerAudioUnit.hpp"

std::unique_ptr<SXDSPBase> SXFlangerAudioUnit::initDSP(double sampleRate, uint32_t channelCount)
{
    return createFlangerDSP(int32_t(channelCount), sampleRate);
}
