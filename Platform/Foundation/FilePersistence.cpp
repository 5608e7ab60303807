/*
 * Saves, reads, locates and deletes files under a base folder, turning failures into NSError. A
 * save writes to a locked temporary beside the target, flushes it, renames it into place and then
 * deletes abandoned temporaries in that folder. The lock connects writer and cleanup: a temporary
 * whose lock can be taken has no writer any more. It must therefore be held from before the first
 * byte until after the rename.
 */
#include "Platform/Foundation/FilePersistence.hpp"

#include "Platform/Foundation/NSError.hpp"

#include <cctype>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/file.h>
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
    // write may take only part of the buffer: if 4096 of 10000 bytes go through, the view shrinks
    // to the remaining 5904 and the loop goes on. Empty input succeeds without a call.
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

// A temporary file for the target, locked for as long as it is being written. A cleaner may
// have removed the name between creation and lock; then another one is made.
int lockedTemporary(const fs::path &target, std::string &temporary)
{
    for (int attempt = 0; attempt < 8; ++attempt) {
        // Rebuilt for each attempt because mkstemp overwrites the six X characters. The file lies
        // in the target's own folder since rename cannot cross file systems.
        temporary = (target.parent_path() / ("." + target.filename().string() + ".XXXXXX")).string();
        const int fd = ::mkstemp(temporary.data());
        if (fd < 0) {
            return -1;
        }
        struct stat info {};
        // A link count of zero means the file was unlinked before the lock was taken; bytes
        // written to it would have no name left to rename.
        if (::flock(fd, LOCK_EX) == 0 && ::fstat(fd, &info) == 0 && info.st_nlink > 0) {
            return fd;
        }
        ::close(fd);
    }
    errno = EAGAIN;
    return -1;
}

// Removes the temporaries that no writer holds: what an interrupted save left behind.
void removeStaleTemporaries(const fs::path &folder)
{
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (!FilePersistence::isTemporaryName(name)) {
            continue;
        }
        // O_NOFOLLOW refuses symbolic links, and O_NONBLOCK keeps a FIFO with a matching name from
        // hanging the save.
        const int fd = ::open(it->path().c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0) {
            continue;
        }
        struct stat held {}, named {};
        // LOCK_NB skips a file that is still being written. Device and inode are compared because
        // the name may have been renamed away or reused since the open; only the file locked here
        // may be unlinked.
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) &&
            ::lstat(it->path().c_str(), &named) == 0 && held.st_dev == named.st_dev &&
            held.st_ino == named.st_ino) {
            ::unlink(it->path().c_str());
        }
        ::close(fd);
    }
}

} // namespace

bool FilePersistence::isTemporaryName(std::string_view fileName)
{
    constexpr std::size_t tail = 7; // "." and the six characters mkstemp chose
    // The shortest match has nine characters, such as ".a.Ab12Cd". In ".a.json.Ab12Cd", size 14,
    // the dot is checked at index 7 and the six characters after it must be letters or digits. The
    // cleanup may delete any file whose name passes, so a record must not use one.
    if (fileName.size() < tail + 2 || fileName.front() != '.' || fileName[fileName.size() - tail] != '.') {
        return false;
    }
    for (const char c : fileName.substr(fileName.size() - tail + 1)) {
        if (!std::isalnum(static_cast<unsigned char>(c))) {
            return false;
        }
    }
    return true;
}

void FilePersistence::save(std::string_view bytes, const fs::path &base, const std::string &relativePath)
{
    const fs::path target = base / relativePath;
    std::error_code ec;
    fs::create_directories(target.parent_path(), ec);
    if (ec) {
        throw failure(FilePersistence::writeUnknownError, "cannot create the folder of", target, ec.value());
    }
    std::string temporary;
    const int fd = lockedTemporary(target, temporary);
    if (fd < 0) {
        throw failure(FilePersistence::writeUnknownError, "cannot create a temporary file for", target,
                      errno);
    }
    ::fchmod(fd, 0644);
    // Flushed before the rename; otherwise a crash could leave the final name on incomplete
    // contents.
    const bool written = writeAll(fd, bytes) && ::fsync(fd) == 0;
    // Kept at once, since unlink and close may overwrite errno.
    const int writeError = errno;
    if (!written) {
        ::unlink(temporary.c_str());
        ::close(fd);
        throw failure(FilePersistence::writeUnknownError, "cannot write", target, writeError);
    }
    // Renamed while still locked, so no cleaner takes it for a leftover.
    if (::rename(temporary.c_str(), target.c_str()) != 0) {
        const int renameError = errno;
        ::unlink(temporary.c_str());
        ::close(fd);
        throw failure(FilePersistence::writeUnknownError, "cannot replace", target, renameError);
    }
    ::close(fd); // the bytes are already flushed
    removeStaleTemporaries(target.parent_path());
    // Make the rename itself durable.
    const int folder = ::open(target.parent_path().c_str(), O_RDONLY | O_DIRECTORY);
    // A folder that cannot be opened only skips this flush; the new file is already in place.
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
        // A folder exists but is no regular file, so it reports EISDIR; a missing path reports
        // ENOENT. Both carry readNoSuchFileError.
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
    // symlink_status looks at the link itself, so a dangling link can be removed although `exists`
    // reports it as absent. remove_all deletes the link and not its target.
    if (!fs::exists(fs::symlink_status(url, ec))) {
        throw failure(noSuchFileError, "nothing to remove at", url, ENOENT);
    }
    fs::remove_all(url, ec);
    if (ec) {
        throw failure(writeUnknownError, "cannot remove", url, ec.value());
    }
}

} // namespace Foundation
