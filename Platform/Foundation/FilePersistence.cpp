#include "Platform/Foundation/FilePersistence.hpp"

#include "Platform/Foundation/NSError.hpp"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace Foundation {

namespace {

NSError failure(std::int64_t code, const std::string &what, const fs::path &path, int error)
{
    return NSError(
        FilePersistence::errorDomain, code,
        {{NSLocalizedDescriptionKey, what + " \"" + path.string() + "\": " + std::strerror(error)}});
}

// Writes every byte, retrying short writes and interruptions.
bool writeAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

} // namespace

void FilePersistence::save(std::string_view bytes, const fs::path &base, const std::string &relativePath)
{
    const fs::path target = base / relativePath;
    std::error_code ec;
    fs::create_directories(target.parent_path(), ec);
    if (ec) {
        throw failure(FilePersistence::writeUnknownError, "cannot create the folder of", target, ec.value());
    }
    std::string temporary = (target.parent_path() / ("." + target.filename().string() + ".XXXXXX")).string();
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0) {
        throw failure(FilePersistence::writeUnknownError, "cannot create a temporary file for", target,
                      errno);
    }
    ::fchmod(fd, 0644);
    const bool written = writeAll(fd, bytes) && ::fsync(fd) == 0;
    const int writeError = errno;
    if (::close(fd) != 0 || !written) {
        ::unlink(temporary.c_str());
        throw failure(FilePersistence::writeUnknownError, "cannot write", target,
                      written ? errno : writeError);
    }
    if (::rename(temporary.c_str(), target.c_str()) != 0) {
        const int renameError = errno;
        ::unlink(temporary.c_str());
        throw failure(FilePersistence::writeUnknownError, "cannot replace", target, renameError);
    }
    // Make the rename itself durable.
    const int folder = ::open(target.parent_path().c_str(), O_RDONLY | O_DIRECTORY);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
}

std::string FilePersistence::retrieveBytes(const std::string &relativePath, const fs::path &base)
{
    const fs::path path = base / relativePath;
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) {
        throw failure(readNoSuchFileError, "no file at", path,
                      ec ? ec.value() : (fs::exists(path, ec) ? EISDIR : ENOENT));
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw failure(readUnknownError, "cannot open", path, errno);
    }
    std::ostringstream contents;
    contents << in.rdbuf();
    if (in.bad()) {
        throw failure(readUnknownError, "cannot read", path, EIO);
    }
    return contents.str();
}

fs::path FilePersistence::url(const std::string &relativePath, const fs::path &base)
{
    const fs::path path = base / relativePath;
    if (!exists(relativePath, base)) {
        throw failure(noSuchFileError, "no file at", path, ENOENT);
    }
    return path;
}

bool FilePersistence::exists(const std::string &relativePath, const fs::path &base)
{
    std::error_code ec;
    return fs::exists(base / relativePath, ec);
}

void FilePersistence::remove(const fs::path &url)
{
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(url, ec))) {
        throw failure(noSuchFileError, "nothing to remove at", url, ENOENT);
    }
    fs::remove_all(url, ec);
    if (ec) {
        throw failure(writeUnknownError, "cannot remove", url, ec.value());
    }
}

} // namespace Foundation
