/*
 * Provides the string resonator's kernel factory, which the audio unit names as a template
 * argument.
 */
#include "Sonorix/Nodes/Effects/Filters/SXStringResonatorDSP.hpp"

std::unique_ptr<SXDSPBase> createStringResonatorDSP(int32_t channelCount, double sampleRate)
{
    return makeInitializedKernel<SXStringResonatorDSP>(channelCount, sampleRate);
}
