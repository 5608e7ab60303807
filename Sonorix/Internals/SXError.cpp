/*
 * Turns the framework's error cases into error objects and back: the raw value becomes the code,
 * the text becomes the localized description, and the type domain marks the object so that
 * asSXError can recognise it.
 */
#include "Sonorix/Internals/SXError.hpp"

#include "Sonorix/Internals/SXLog.hpp"

const std::string &SXErrorDomain()
{
    static const std::string domain = std::string(SXReverseDNSPrefix) + ".Sonorix";
    return domain;
}

const std::string &SXErrorTypeDomain()
{
    static const std::string domain = "Sonorix.SXError";
    return domain;
}

std::string errorDescription(SXError error)
{
    switch (error) {
    case SXError::SonorixNotRunning:
        return "Sonorix is not currently running";
    case SXError::CouldNotOpenFile:
        return "Can't open file";
    case SXError::DeviceNotFound:
        return "Could not find the requested device";
    case SXError::Unexplained:
        return "An unexplained error occurred";
    }
    return "An unexplained error occurred";
}

NSError makeError(SXError error)
{
    return NSError(SXErrorTypeDomain(), static_cast<int>(error),
                   {{NSLocalizedDescriptionKey, errorDescription(error)}});
}

std::optional<SXError> asSXError(const NSError &error)
{
    // The limit 3 is the raw value of the last case, so a case added after it comes back as
    // nullopt until the limit is raised.
    if (error.domain() != SXErrorTypeDomain() || error.code() < 0 || error.code() > 3) {
        return std::nullopt;
    }
    return static_cast<SXError>(error.code());
}
