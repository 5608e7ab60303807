/*
 * Provides the three-pole low-pass kernel's factory, which the audio unit names as a template
 * argument.
 */
#include "Sonorix/Nodes/Effects/Filters/SXThreePoleLowpassFilterDSP.hpp"

std::unique_ptr<SXDSPBase> createThreePoleLowpassFilterDSP(int32_t channelCount, double sampleRate)
{
    return makeInitializedKernel<SXThreePoleLowpassFilterDSP>(channelCount, sampleRate);
}
