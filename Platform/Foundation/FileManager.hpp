#pragma once

#include <filesystem>
#include <mutex>
#include <optional>
#include <string>

/// Where the process keeps files. Each place lies under a root that a program or a test can
/// move (a scratch folder, say); folders are created when first asked for.
class FileManager {
  public:
    static FileManager &defaultManager();

    /// The process's temporary folder; by default a folder of this user under the system's.
    std::filesystem::path temporaryDirectory() const;
    std::filesystem::path documentsDirectory() const;
    /// The container shared by the programs of one app group: `containerRoot/identifier`.
    /// No value for an identifier that is empty or would leave the root ("..", "/").
    std::optional<std::filesystem::path>
    containerURL(const std::string &securityApplicationGroupIdentifier) const;

    void setTemporaryDirectory(std::filesystem::path folder);
    void setDocumentsDirectory(std::filesystem::path folder);
    void setContainerRoot(std::filesystem::path folder);
    /// Back to the default places.
    void resetLocations();

    /// Creates the folder (and, when asked, the folders above it). An existing folder is
    /// fine; anything else that stops it throws NSError in the file error domain.
    void createDirectory(const std::filesystem::path &url, bool withIntermediateDirectories) const;
    bool fileExists(const std::filesystem::path &path) const;

  private:
    FileManager();
    static std::filesystem::path ensured(const std::filesystem::path &folder);

    mutable std::mutex mutex_;
    std::filesystem::path temporary_;
    std::filesystem::path documents_;
    std::filesystem::path containers_;
};

/// The temporary folder as text ending in "/".
std::string NSTemporaryDirectory();
