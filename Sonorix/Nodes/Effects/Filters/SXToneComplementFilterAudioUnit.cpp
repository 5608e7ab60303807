/*
 * Supplies the high-pass unit's parameter table, borrowed from the tone filter, and its kernel.
 */
#include "Sonorix/Nodes/Effects/Filters/SXToneComplementFilterAudioUnit.hpp"

#include "Sonorix/Nodes/Effects/Filters/SXToneComplementFilterDSP.hpp"

std::span<const SXParameterInfo> SXToneComplementFilterAudioUnit::parameterTable() const
{
    return SXToneFilterParameters;
}

std::unique_ptr<SXDSPBase> SXToneComplementFilterAudioUnit::initDSP(double sampleRate, uint32_t channelCount)
{
    // The factory takes the channel count first, the reverse of initDSP.
    return createToneComplementFilterDSP(int32_t(channelCount), sampleRate);
}
