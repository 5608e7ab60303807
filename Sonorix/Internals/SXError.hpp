#pragma once

#include "Platform/Foundation/NSError.hpp"

#include <optional>
#include <string>

/// The framework's own errors. Thrown as `NSError` of domain `SXErrorDomain`, code the raw value.
enum class SXError : int { SonorixNotRunning = 0, CouldNotOpenFile = 1, DeviceNotFound = 2, Unexplained = 3 };

/// The framework's error domain: its reverse-DNS prefix, a dot and its name.
const std::string &SXErrorDomain();
/// The domain of errors that `SXError` values become.
const std::string &SXErrorTypeDomain();

std::string errorDescription(SXError error);
/// The error object carrying the case and its description.
NSError makeError(SXError error);
/// The case an error object carries, if it is one of ours.
std::optional<SXError> asSXError(const NSError &error);
