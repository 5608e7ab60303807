/*
 * Converts between an audio format and a settings dictionary: one function writes a format out as
 * linear PCM entries, the other reads any single entry back as a number.
 */
#include "Platform/AVFoundation/AVAudioSettings.hpp"

#include "Platform/AudioToolbox/AudioStreamBasicDescription.hpp"

std::optional<double> settingNumber(const AVAudioSettings &settings, const std::string &key)
{
    const PropertyList *value = find(settings, key);
    if (!value) {
        return std::nullopt;
    }
    // Tried before the numeric reading, so a flag such as AVLinearPCMIsFloatKey yields 1 or 0.
    if (auto b = value->boolean()) {
        return *b ? 1.0 : 0.0;
    }
    return value->real();
}

AVAudioSettings audioSettings(const AVAudioFormat &format)
{
    const bool isFloat = format.commonFormat() == AVAudioCommonFormat::pcmFormatFloat32 ||
                         format.commonFormat() == AVAudioCommonFormat::pcmFormatFloat64;
    // Bit depth is derived from the sample size: 4 bytes per sample give 32.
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
