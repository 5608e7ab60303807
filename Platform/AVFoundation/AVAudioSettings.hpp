#pragma once

#include "Platform/AVFoundation/AVAudioFormat.hpp"
#include "Platform/Foundation/PropertyList.hpp"

#include <optional>
#include <string>

/// What a file is written as: a map from these keys to numbers.
using AVAudioSettings = PropertyList::Dictionary;

inline const std::string AVFormatIDKey = "AVFormatIDKey";
inline const std::string AVSampleRateKey = "AVSampleRateKey";
inline const std::string AVNumberOfChannelsKey = "AVNumberOfChannelsKey";
inline const std::string AVLinearPCMBitDepthKey = "AVLinearPCMBitDepthKey";
inline const std::string AVLinearPCMIsBigEndianKey = "AVLinearPCMIsBigEndianKey";
inline const std::string AVLinearPCMIsFloatKey = "AVLinearPCMIsFloatKey";
inline const std::string AVLinearPCMIsNonInterleaved = "AVLinearPCMIsNonInterleaved";
/// The container a file is written in, an `AudioFileTypeID`, whatever its name.
inline const std::string AVAudioFileTypeKey = "AVAudioFileTypeKey";
inline const std::string AVEncoderBitRateKey = "AVEncoderBitRateKey";
inline const std::string AVEncoderBitRateStrategyKey = "AVEncoderBitRateStrategyKey";
inline const std::string AVAudioBitRateStrategy_Constant = "AVAudioBitRateStrategy_Constant";

/// The settings that describe a format (its `settings`): linear PCM at its rate, channel
/// count, bit depth, sample type and interleaving, little-endian.
AVAudioSettings audioSettings(const AVAudioFormat &format);
/// A setting as a number (true and false as 1 and 0); none when absent or not a number.
std::optional<double> settingNumber(const AVAudioSettings &settings, const std::string &key);
