#include "Sonorix/DSP/WaveChunks.hpp"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>

namespace sp {
namespace {

constexpr std::uint64_t kAllOnes = 0xFFFFFFFF;

class ChunkReader {
  public:
    ChunkReader(const char *path, std::uint64_t bytes) : file_(path, std::ios::binary), bytes_(bytes) {}

    bool open() const { return bool(file_); }
    void setBigEndian(bool bigEndian) { bigEndian_ = bigEndian; }

    /// The `count` bytes at `at`, where the file holds them all.
    bool read(std::uint64_t at, unsigned char *out, std::size_t count)
    {
        if (at > bytes_ || count > bytes_ - at) {
            return false;
        }
        file_.clear();
        file_.seekg(std::streamoff(at));
        return bool(file_.read(reinterpret_cast<char *>(out), std::streamsize(count)));
    }
    /// A chunk's four-letter name at `at`; empty where the file ends first.
    std::string name(std::uint64_t at)
    {
        unsigned char id[4];
        return read(at, id, 4) ? std::string(reinterpret_cast<const char *>(id), 4) : std::string();
    }
    /// The unsigned number of `count` bytes at `at`, in the file's byte order.
    std::optional<std::uint64_t> number(std::uint64_t at, int count)
    {
        unsigned char b[8];
        if (count > 8 || !read(at, b, std::size_t(count))) {
            return std::nullopt;
        }
        std::uint64_t value = 0;
        for (int i = 0; i < count; ++i) {
            value |= std::uint64_t(b[bigEndian_ ? i : count - 1 - i]) << (8 * (count - 1 - i));
        }
        return value;
    }

  private:
    std::ifstream file_;
    std::uint64_t bytes_;
    bool bigEndian_ = false;
};

bool printable(const std::string &id)
{
    return std::all_of(id.begin(), id.end(), [](char c) { return c >= ' ' && c <= '~'; });
}

const std::string kZeroName(4, '\0');

/// Where the entries of a LIST chunk lead, read as the file library reads them: markers, each
/// but a list's type ("INFO", "adtl") followed by its size. A data chunk among them is the
/// file's sound (the library backs out to read it); four zero bytes or an EXIF block end the
/// list as far as the library is concerned.
struct ListEntries {
    bool overrun = false;
    std::optional<std::uint64_t> data;
};

ListEntries walkList(ChunkReader &file, std::uint64_t begin, std::uint64_t length)
{
    // The library takes a body this short for one marker and reads no entries.
    if (length <= 8) {
        return {};
    }
    const std::uint64_t end = begin + length;
    for (std::uint64_t at = begin; at < end;) {
        if (end - at < 4) {
            return {true, {}};
        }
        const std::string id = file.name(at);
        if (id == "INFO" || id == "adtl") {
            at += 4;
            continue;
        }
        if (id == "data") {
            return {false, at};
        }
        if (id == kZeroName || id == "exif") {
            return {};
        }
        const auto size = end - at >= 8 ? file.number(at + 4, 4) : std::nullopt;
        if (!size || *size + (*size & 1) > end - at - 8) {
            return {true, {}};
        }
        at += 8 + *size + (*size & 1);
    }
    return {};
}

} // namespace

std::optional<std::string> waveChunkFault(const char *path)
{
    std::error_code error;
    const std::uint64_t bytes = std::filesystem::file_size(path, error);
    if (error) {
        return std::nullopt;
    }
    ChunkReader file(path, bytes);
    const std::string form = file.name(0);
    const bool rf64 = form == "RF64";
    if (!file.open() || (form != "RIFF" && form != "RIFX" && !rf64) || file.name(8) != "WAVE") {
        return std::nullopt;
    }
    file.setBigEndian(form == "RIFX");
    const std::uint64_t formSize = *file.number(4, 4);
    // RF64 chunks carry no pad byte after an odd size.
    const auto padded = [rf64](std::uint64_t size) { return rf64 ? size : size + (size & 1); };
    std::optional<std::uint64_t> ds64Data;
    bool sound = false;
    std::uint64_t at = 12;
    while (at + 8 <= bytes) {
        const std::string id = file.name(at);
        const std::uint64_t size = *file.number(at + 4, 4);
        const std::uint64_t body = at + 8;
        if (id == kZeroName) {
            break;
        }
        if (id == "data") {
            std::uint64_t soundBytes = size;
            if (rf64) {
                soundBytes = ds64Data ? *ds64Data : size == kAllOnes ? 0 : size;
            }
            // A never-closed file's sound, or sound claiming more than the file holds, runs to
            // the end: nothing follows it.
            if ((size == 0 && formSize == 8) || soundBytes >= bytes - body) {
                return std::nullopt;
            }
            sound = true;
            at = body + padded(soundBytes);
            continue;
        }
        // A name that is no name ends the library's reading of a file under 500 MB: it stops
        // there, or steps a few bytes on to sizes that claim more than the file holds.
        if (!printable(id)) {
            break;
        }
        std::uint64_t next = body + padded(size);
        if (id == "LIST" || id == "INFO") {
            const ListEntries list = walkList(file, body, std::min(size, bytes - body));
            if (list.overrun) {
                return "its \"" + id + "\" chunk's entries run past its end";
            }
            // The library backs out to the sound, unless the LIST claims the whole file.
            if (list.data && size < bytes) {
                at = *list.data;
                continue;
            }
        } else if (id == "ds64" && rf64) {
            // The library reads the sizes and the table, then goes on where they end, unless
            // the chunk claims more and something other than the format follows them.
            if (ds64Data) {
                next = body;
            } else if (const auto table = file.number(body + 24, 4)) {
                ds64Data = file.number(body + 8, 8);
                const std::uint64_t read = 28 + *table;
                if (size < read + 4 || file.name(body + read) == "fmt ") {
                    next = body + read;
                }
            }
        }
        if (!sound && body + size > bytes) {
            return "its \"" + id + "\" chunk runs past the end of the file";
        }
        // The library stops at a chunk that claims the whole file.
        if (size >= bytes) {
            break;
        }
        at = next;
    }
    return std::nullopt;
}

} // namespace sp
