/*
 * Supplies the shared kernel unit with what is particular to the booster: its parameter table and
 * its rendering kernel.
 */
#include "Sonorix/Nodes/Mixing/SXBoosterAudioUnit.hpp"

#include "Sonorix/Nodes/Mixing/SXBoosterDSP.hpp"

std::span<const SXParameterInfo> SXBoosterAudioUnit::parameterTable() const
{
    return SXBoosterParameters;
}

std::unique_ptr<SXDSPBase> SXBoosterAudioUnit::initDSP(double sampleRate, uint32_t channelCount)
{
    return createBoosterDSP(int32_t(channelCount), sampleRate);
}
