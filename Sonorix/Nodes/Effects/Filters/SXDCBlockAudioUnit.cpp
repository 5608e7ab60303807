/*
 * Supplies the DC-blocking kernel; the factory takes the channel count first and as signed.
 */
#include "Sonorix/Nodes/Effects/Filters/SXDCBlockAudioUnit.hpp"

#include "Sonorix/Nodes/Effects/Filters/SXDCBlockDSP.hpp"

std::unique_ptr<SXDSPBase> SXDCBlockAudioUnit::initDSP(double sampleRate, uint32_t channelCount)
{
    return createDCBlockDSP(int32_t(channelCount), sampleRate);
}
