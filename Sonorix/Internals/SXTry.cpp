/*
 * Turns a raised platform exception into a thrown error: SXTry runs the operation through
 * SXTryOperation, whose catch block stores an NSError that is thrown afterwards.
 */
#include "Sonorix/Internals/SXTry.hpp"

#include "Sonorix/Internals/SXError.hpp"

#include <optional>

void SXTryOperation(const std::function<void()> &tryBlock,
                    const std::function<void(const NSException &)> &catchBlock)
{
    try {
        tryBlock();
    } catch (const NSException &exception) {
        // An empty catch block is allowed; the exception is then dropped.
        if (catchBlock) {
            catchBlock(exception);
        }
    }
}

NSError SXErrorFromException(const NSException &exception)
{
    NSError::UserInfo info{{NSLocalizedDescriptionKey, exception.description()},
                           {"exception", PropertyList::object(exception)}};
    if (exception.reason()) {
        info[NSLocalizedFailureReasonErrorKey] = *exception.reason();
    }
    return NSError(SXErrorDomain(), 0, std::move(info));
}

void SXTry(const std::function<void()> &operation)
{
    std::optional<NSError> caught;
    SXTryOperation(operation,
                   [&](const NSException &exception) { caught = SXErrorFromException(exception); });
    // Thrown here, once the handler has finished, and not from inside the callback.
    if (caught) {
        throw *caught;
    }
}
