#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace Foundation {

/// Stores encoded records as files under a relative path in a base directory. Every write
/// replaces its file atomically: the bytes go to a temporary file in the same folder, which is
/// flushed and then renamed over the old one, so a crash leaves the old file or the new one.
/// A temporary that a crash left behind is removed by the next write into its folder.
///
/// Failures are thrown as NSError in the file error domain, the message under the localized
/// description.
class FilePersistence {
  public:
    static inline const std::string errorDomain = "NSCocoaErrorDomain";
    static constexpr std::int64_t noSuchFileError = 4;
    static constexpr std::int64_t readNoSuchFileError = 260;
    static constexpr std::int64_t readUnknownError = 256;
    static constexpr std::int64_t writeUnknownError = 512;

    /// Creates or replaces the file, creating missing folders. Throws NSError.
    static void save(std::string_view bytes, const std::filesystem::path &base,
                     const std::string &relativePath);
    /// The bytes of a regular file. Throws NSError for a missing file or a folder.
    static std::string retrieveBytes(const std::string &relativePath, const std::filesystem::path &base);
    /// The location of an existing file or folder. Throws NSError when there is none.
    static std::filesystem::path url(const std::string &relativePath, const std::filesystem::path &base);
    static bool exists(const std::string &relativePath, const std::filesystem::path &base);
    /// Removes a file or a whole folder. Throws NSError when there is nothing to remove.
    static void remove(const std::filesystem::path &url);
    /// True for the name of a temporary file a write uses (".<name>.XXXXXX"): never a record.
    static bool isTemporaryName(std::string_view fileName);
};

} // namespace Foundation
