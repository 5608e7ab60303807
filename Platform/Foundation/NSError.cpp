/*
 * Builds the texts of the two exception types from their domain, code, name, reason and user info.
 * Each constructor stores the finished text in `description_`, because what() is noexcept and
 * returns a pointer that must outlive the call.
 */
#include "Platform/Foundation/NSError.hpp"

NSError::NSError(std::string domain, std::int64_t code, UserInfo userInfo)
    : domain_(std::move(domain)), code_(code), userInfo_(std::move(userInfo))
{
    // Has to follow the initializers, since description() reads the members they set.
    description_ = description();
}

std::string NSError::localizedDescription() const
{
    if (const PropertyList *text = find(userInfo_, NSLocalizedDescriptionKey); text && text->string()) {
        return *text->string();
    }
    // Also used when the key holds something other than a string. Domain "Demo" with code 7 ends
    // in "(Demo error 7.)".
    return "The operation couldn\u2019t be completed. (" + domain_ + " error " + std::to_string(code_) + ".)";
}

std::optional<std::string> NSError::localizedFailureReason() const
{
    if (const PropertyList *text = find(userInfo_, NSLocalizedFailureReasonErrorKey);
        text && text->string()) {
        return *text->string();
    }
    return std::nullopt;
}

std::string NSError::description() const
{
    std::string text =
        "Error Domain=" + domain_ + " Code=" + std::to_string(code_) + " \"" + localizedDescription() + "\"";
    if (!userInfo_.empty()) {
        text += " UserInfo=" + PropertyList(userInfo_).description();
    }
    return text;
}

NSException::NSException(std::string name, std::optional<std::string> reason,
                         PropertyList::Dictionary userInfo)
    : name_(std::move(name)), reason_(std::move(reason)), userInfo_(std::move(userInfo))
{
    description_ = description();
}

// The exception thrown here carries an empty user info.
void NSException::raise(std::string name, std::optional<std::string> reason)
{
    throw NSException(std::move(name), std::move(reason));
}
