#include "Platform/AVFoundation/AVAudioSettings.hpp"

#include "Platform/AudioToolbox/AudioStreamBasicDescription.hpp"

AVAudioSettings audioSettings(const AVAudioFormat &format)
{
    const bool isFloat = format.commonFormat() == AVAudioCommonFormat::pcmFormatFloat32 ||
                         format.commonFormat() == AVAudioCommonFormat::pcmFormatFloat64;
    return {
        {AVFormatIDKey, static_cast<std::int64_t>(kAudioFormatLinearPCM)},
        {AVSampleRateKey, format.sampleRate()},
        {AVNumberOfChannelsKey, static_cast<std::int64_t>(format.channelCount())},
        {AVLinearPCMBitDepthKey, static_cast<std::int64_t>(format.bytesPerSample() * 8)},
        {AVLinearPCMIsFloatKey, isFloat},
        {AVLinearPCMIsBigEndianKey, false},
        {AVLinearPCMIsNonInterleaved, !format.isInterleaved()},
    };
}
