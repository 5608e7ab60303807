#pragma once

#include "Platform/AudioToolbox/OSStatus.hpp"

// Failures of the audio file services, reported as errors of the status domain.
inline constexpr OSStatus kAudioFileUnspecifiedError = 0x7768743F;           // 'wht?'
inline constexpr OSStatus kAudioFileUnsupportedFileTypeError = 0x7479703F;   // 'typ?'
inline constexpr OSStatus kAudioFileUnsupportedDataFormatError = 0x666D743F; // 'fmt?'
inline constexpr OSStatus kAudioFileInvalidFileError = 0x6474613F;           // 'dta?'
inline constexpr OSStatus kAudioFileNotOpenError = -38;
inline constexpr OSStatus kAudioFileFileNotFoundError = -43;
