/*
 * Builds the pitch shifter's kernel, already initialised for the given channels and rate.
 */
#include "Sonorix/Nodes/Effects/SXPitchShifterDSP.hpp"

std::unique_ptr<SXDSPBase> createPitchShifterDSP(int32_t channelCount, double sampleRate)
{
    return makeInitializedKernel<SXPitchShifterDSP>(channelCount, sampleRate);
}
