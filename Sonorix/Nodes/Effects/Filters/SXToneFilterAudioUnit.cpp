/*
 * Supplies the tone filter unit's parameter table and its kernel.
 */
#include "Sonorix/Nodes/Effects/Filters/SXToneFilterAudioUnit.hpp"

#include "Sonorix/Nodes/Effects/Filters/SXToneFilterDSP.hpp"

std::span<const SXParameterInfo> SXToneFilterAudioUnit::parameterTable() const
{
    return SXToneFilterParameters;
}

std::unique_ptr<SXDSPBase> SXToneFilterAudioUnit::initDSP(double sampleRate, uint32_t channelCount)
{
    // The factory takes the channel count first, as a signed integer, hence the swap and cast.
    return createToneFilterDSP(int32_t(channelCount), sampleRate);
}
