#pragma once

#include "Platform/Foundation/PropertyList.hpp"

#include <cstdint>
#include <exception>
#include <optional>
#include <string>

inline const std::string NSLocalizedDescriptionKey = "NSLocalizedDescription";
inline const std::string NSLocalizedFailureReasonErrorKey = "NSLocalizedFailureReason";
inline const std::string NSOSStatusErrorDomain = "NSOSStatusErrorDomain";
inline const std::string NSURLErrorDomain = "NSURLErrorDomain";

/// The platform's error object: a domain, a code and user info. Operations that "throw"
/// throw it as a C++ exception.
class NSError : public std::exception {
  public:
    using UserInfo = PropertyList::Dictionary;

    NSError(std::string domain, std::int64_t code, UserInfo userInfo = {});

    const std::string &domain() const { return domain_; }
    std::int64_t code() const { return code_; }
    const UserInfo &userInfo() const { return userInfo_; }

    /// The user info's description, else the platform's generic sentence.
    std::string localizedDescription() const;
    std::optional<std::string> localizedFailureReason() const;
    /// The default textual form: Error Domain=… Code=… "…" UserInfo={…}.
    std::string description() const;

    const char *what() const noexcept override { return description_.c_str(); }

    friend bool operator==(const NSError &a, const NSError &b)
    {
        return a.domain_ == b.domain_ && a.code_ == b.code_ && a.userInfo_ == b.userInfo_;
    }

  private:
    std::string domain_;
    std::int64_t code_;
    UserInfo userInfo_;
    std::string description_;
};

/// What the platform "raises" rather than throws. Distinct from `NSError` so that a guard
/// can turn exactly these into errors and let everything else pass.
class NSException : public std::exception {
  public:
    NSException(std::string name, std::optional<std::string> reason = std::nullopt,
                PropertyList::Dictionary userInfo = {});

    [[noreturn]] static void raise(std::string name, std::optional<std::string> reason = std::nullopt);

    const std::string &name() const { return name_; }
    const std::optional<std::string> &reason() const { return reason_; }
    const PropertyList::Dictionary &userInfo() const { return userInfo_; }
    /// The reason, or the name when there is none.
    std::string description() const { return reason_ ? *reason_ : name_; }

    const char *what() const noexcept override { return description_.c_str(); }

  private:
    std::string name_;
    std::optional<std::string> reason_;
    PropertyList::Dictionary userInfo_;
    std::string description_;
};

inline const std::string NSInternalInconsistencyException = "NSInternalInconsistencyException";
inline const std::string NSInvalidArgumentException = "NSInvalidArgumentException";
inline const std::string NSGenericException = "NSGenericException";
