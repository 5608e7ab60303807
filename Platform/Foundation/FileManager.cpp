/*
 * Works out where the process keeps its temporary files, documents and group containers, and
 * creates those folders as they are asked for. The shared instance holds three paths guarded by a
 * mutex; getters pass the stored path through `ensured`, while setters replace it without touching
 * the disk. The environment is read when the locations are reset, so a later change to it has no
 * effect until the next reset.
 */
#include "Platform/Foundation/FileManager.hpp"

#include "Platform/Foundation/FilePersistence.hpp"
#include "Platform/Foundation/NSError.hpp"

#include <cstdlib>
#include <system_error>
#include <unistd.h>

namespace {

// An unset or empty variable falls through to the next choice. With XDG_DATA_HOME=/data the
// documents end up in /data/Sonorix/Documents. The user id in the last resort keeps users of one
// temporary folder apart.
std::filesystem::path dataRoot()
{
    if (const char *xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) {
        return std::filesystem::path(xdg) / "Sonorix";
    }
    if (const char *home = std::getenv("HOME"); home && *home) {
        return std::filesystem::path(home) / ".local" / "share" / "Sonorix";
    }
    return std::filesystem::temp_directory_path() / ("sonorix-data-" + std::to_string(getuid()));
}

} // namespace

FileManager::FileManager()
{
    resetLocations();
}

FileManager &FileManager::defaultManager()
{
    static FileManager manager;
    return manager;
}

void FileManager::resetLocations()
{
    // The framework clears audio files from its temporary folder, so it must never be the
    // shared system folder itself.
    std::error_code error;
    auto systemTemp = std::filesystem::temp_directory_path(error);
    if (error) {
        systemTemp = "/tmp";
    }
    const auto root = dataRoot();
    std::lock_guard guard(mutex_);
    temporary_ = systemTemp / ("sonorix-" + std::to_string(getuid()));
    documents_ = root / "Documents";
    containers_ = root / "AppGroups";
}

// Errors are dropped: the path comes back even when the folder could not be created, so a caller
// learns of it only on use.
std::filesystem::path FileManager::ensured(const std::filesystem::path &folder)
{
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    return folder;
}

std::filesystem::path FileManager::temporaryDirectory() const
{
    std::lock_guard guard(mutex_);
    return ensured(temporary_);
}

std::filesystem::path FileManager::documentsDirectory() const
{
    std::lock_guard guard(mutex_);
    return ensured(documents_);
}

std::optional<std::filesystem::path> FileManager::containerURL(const std::string &identifier) const
{
    // Joining a name that starts with "/" would discard the root, and a NUL would cut the path
    // short in system calls. Dots inside a name are fine: "group.a" gives AppGroups/group.a.
    if (identifier.empty() || identifier == "." || identifier == ".." ||
        identifier.find('/') != std::string::npos || identifier.find('\0') != std::string::npos) {
        return std::nullopt;
    }
    std::lock_guard guard(mutex_);
    return ensured(containers_ / identifier);
}

void FileManager::setTemporaryDirectory(std::filesystem::path folder)
{
    std::lock_guard guard(mutex_);
    temporary_ = std::move(folder);
}

void FileManager::setDocumentsDirectory(std::filesystem::path folder)
{
    std::lock_guard guard(mutex_);
    documents_ = std::move(folder);
}

void FileManager::setContainerRoot(std::filesystem::path folder)
{
    std::lock_guard guard(mutex_);
    containers_ = std::move(folder);
}

std::string NSTemporaryDirectory()
{
    std::string text = FileManager::defaultManager().temporaryDirectory().string();
    if (text.empty() || text.back() != '/') {
        text += '/';
    }
    return text;
}

void FileManager::createDirectory(const std::filesystem::path &url, bool withIntermediateDirectories) const
{
    std::error_code error;
    // Without intermediates, create_directory can return false with no error for an entry already
    // there, so is_directory tells a folder, which is accepted, from anything else, which becomes
    // file_exists.
    if (withIntermediateDirectories) {
        std::filesystem::create_directories(url, error);
    } else if (!std::filesystem::create_directory(url, error) && !error &&
               !std::filesystem::is_directory(url, error)) {
        error = std::make_error_code(std::errc::file_exists);
    }
    if (error) {
        throw NSError(Foundation::FilePersistence::errorDomain, Foundation::FilePersistence::writeUnknownError,
                      {{NSLocalizedDescriptionKey, "Could not create the folder " + url.string() + ": " +
                                                       error.message()}});
    }
}

bool FileManager::fileExists(const std::filesystem::path &path) const
{
    std::error_code error;
    return std::filesystem::exists(path, error);
}
