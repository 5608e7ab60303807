#pragma once

// Failures of the audio-unit services, as errors of the OSStatus domain.

#include "Platform/AudioToolbox/OSStatus.hpp"
#include "Platform/Foundation/NSError.hpp"

#include <string>

inline constexpr OSStatus kAudioComponentErr_InvalidComponent = -3000;

/// An OSStatus error; the reason, when given, is its localized failure reason.
NSError osStatusError(OSStatus status, const std::string &reason = {});
[[noreturn]] void throwOSStatusError(OSStatus status, const std::string &reason = {});
