#pragma once

// Failures of the audio-unit services, as errors of the OSStatus domain.

#include "Platform/AudioToolbox/OSStatus.hpp"

#include <stdexcept>
#include <string>

inline constexpr const char *NSOSStatusErrorDomain = "NSOSStatusErrorDomain";
inline constexpr OSStatus kAudioComponentErr_InstanceInvalidated = -66749;
inline constexpr OSStatus kAudioComponentErr_InvalidComponent = -3000;

// Stand-in until the Foundation error arrives.
struct AUError : std::runtime_error {
    AUError(std::string domain, long code, std::string reason)
        : std::runtime_error(reason), domain(std::move(domain)), code(code)
    {
    }
    std::string domain;
    long code;
};

/// Throws the error of an OSStatus, with a reason for the log.
[[noreturn]] void throwOSStatusError(OSStatus status, const std::string &reason = {});
