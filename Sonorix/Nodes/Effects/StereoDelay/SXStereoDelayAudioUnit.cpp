/*
 * Creates the stereo delay's kernel, narrowing the channel count to signed.
 */
#include "Sonorix/Nodes/Effects/StereoDelay/SXStereoDelayAudioUnit.hpp"

std::unique_ptr<SXDSPBase> SXStereoDelayAudioUnit::initDSP(double sampleRate, uint32_t channelCount)
{
    return createStereoDelayDSP(int32_t(channelCount), sampleRate);
}
