#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

namespace Foundation {

/// A file the persistence facility could not write, read, find or remove.
class FilePersistenceError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

/// Stores encoded records as files under a relative path in a base directory. Every write
/// replaces its file atomically: the bytes go to a temporary file in the same folder, which is
/// flushed and then renamed over the old one, so a crash leaves the old file or the new one.
class FilePersistence {
  public:
    /// Creates or replaces the file, creating missing folders. Throws FilePersistenceError.
    static void save(std::string_view bytes, const std::filesystem::path &base, const std::string &relativePath);
    /// The bytes of a regular file. Throws FilePersistenceError for a missing file or a folder.
    static std::string retrieveBytes(const std::string &relativePath, const std::filesystem::path &base);
    /// The location of an existing file or folder. Throws FilePersistenceError when there is none.
    static std::filesystem::path url(const std::string &relativePath, const std::filesystem::path &base);
    static bool exists(const std::string &relativePath, const std::filesystem::path &base);
    /// Removes a file or a whole folder. Throws FilePersistenceError when there is nothing to remove.
    static void remove(const std::filesystem::path &url);
};

} // namespace Foundation
