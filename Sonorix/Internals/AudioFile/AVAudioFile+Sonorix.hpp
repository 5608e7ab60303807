#pragma once

#include "Platform/AVFoundation/AVAudioFile.hpp"

#include <cstdint>
#include <optional>
#include <string>

// Values derived from any platform audio file, computed on each call.

/// Frames in the file.
std::int64_t samplesCount(const AVAudioFile &file);
/// Of the file format, in Hz.
double sampleRate(const AVAudioFile &file);
std::uint32_t channelCount(const AVAudioFile &file);
/// In seconds.
double duration(const AVAudioFile &file);
bool interleaved(const AVAudioFile &file);
/// Whether the file format is 32-bit float, deinterleaved.
bool standard(const AVAudioFile &file);
/// The name of the file format's sample type.
std::string commonFormatString(const AVAudioFile &file);
/// The folder that holds the file.
AVAudioFile::URL directoryPath(const AVAudioFile &file);
std::string fileNamePlusExtension(const AVAudioFile &file);
/// The name without its extension.
std::string fileName(const AVAudioFile &file);
/// The extension without its dot; empty when there is none.
std::string fileExt(const AVAudioFile &file);
/// By extension, in any case: "wav", "caf", "aif"/"aiff"/"aifc", "m4r", "m4a", "mp4", "m2a"/"mp2",
/// "aac", "mp3"; none for any other.
std::optional<std::string> mimeType(const AVAudioFile &file);
/// The object, a line break, then its file format.
std::string description(const AVAudioFile &file);
/// Deletes the audio files (.wav, .caf, .aif, .mp4, .m4a, in any case) of the temporary
/// directory, logging each one and the count. Never fails.
void cleanTempDirectory();

/// "OtherFormat", "PCMFormatFloat32", "PCMFormatFloat64", "PCMFormatInt16", "PCMFormatInt32".
std::string describe(AVAudioCommonFormat format);
