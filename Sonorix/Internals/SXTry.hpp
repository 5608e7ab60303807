#pragma once

#include "Platform/Foundation/NSError.hpp"

#include <functional>

/// Runs the try block; a platform exception (`NSException`) raised in it goes to the catch block
/// instead of unwinding further. Every other exception passes through unchanged.
void SXTryOperation(const std::function<void()> &tryBlock,
                    const std::function<void(const NSException &)> &catchBlock);

/// Runs the operation once. Its own thrown error reaches the caller unchanged; a raised
/// platform exception becomes an `NSError` of the framework's domain, code 0, whose user info
/// holds the exception's description, its reason (when it has one) and, under "exception",
/// the exception itself.
void SXTry(const std::function<void()> &operation);

/// The error `SXTry` makes of a raised exception.
NSError SXErrorFromException(const NSException &exception);
