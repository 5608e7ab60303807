#pragma once

// Sound files opened for reading through the file library. A WAV file (RIFF, RIFX or RF64, known
// by its first bytes) is walked here for its format and its sound alone, and the library reads a
// file made of a header written here and that sound: no other chunk of an outside file reaches
// the library's header parser, some of whose paths never return on damaged chunks.

#include <sndfile.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>

namespace sp {

enum class WaveForm { riff, rifx, rf64 };

/// Where a WAV file's format and sound lie.
struct WaveLayout {
    WaveForm form = WaveForm::riff;
    std::string format; ///< the first format chunk's body, as found
    std::uint64_t soundOffset = 0;
    std::uint64_t soundBytes = 0; ///< what the file holds of the sound
    /// What the header claims of the sound; none where its size says it runs to the end (0, or
    /// all ones as a streaming writer leaves it).
    std::optional<std::uint64_t> claimedBytes;
};

/// Reads up to `count` bytes at `offset` into `out`; returns how many it read.
using ReadAt = std::function<std::size_t(std::uint64_t offset, unsigned char *out, std::size_t count)>;

/// The layout of the WAV file of `fileBytes` bytes that `read` reads, or what is wrong with it;
/// none where the file is no WAV. The walk reads ahead in large blocks and looks inside no chunk
/// but the format and ds64: chunks step by their size and pad byte, or a byte less or more where
/// a chunk's name stands there instead; a sound that claims nothing, all ones or more than the
/// file holds runs to the end of the file.
std::optional<std::variant<WaveLayout, std::string>> walkWave(const ReadAt &read, std::uint64_t fileBytes);

/// Whether the file at `path` is a WAV by its first bytes, whatever its name: what only the walk
/// above may hand to a library.
bool isWaveFile(const char *path);

/// A sound file open for reading: a WAV through a file of our own (see above), any other format
/// as the file library opens it.
class SoundFile {
  public:
    /// The file at `path`, its format in `info`; null where it cannot be read, `error` saying why.
    static std::unique_ptr<SoundFile> open(const char *path, SF_INFO &info, std::string &error);
    ~SoundFile();
    SoundFile(const SoundFile &) = delete;
    SoundFile &operator=(const SoundFile &) = delete;

    /// Null only after a rewind that failed.
    SNDFILE *get() const noexcept { return file_; }
    /// Reading from the first frame again, for encodings the library cannot seek in (GSM 6.10):
    /// such a file is opened afresh. False where that fails; `get()` is then null.
    bool rewind();
    /// Where a WAV file's sound lies; none for other formats.
    const std::optional<WaveLayout> &wave() const noexcept { return wave_; }

  private:
    SoundFile() = default;
    SNDFILE *openThroughLibrary(SF_INFO &info);
    static sf_count_t length(void *self);
    static sf_count_t seek(sf_count_t offset, int whence, void *self);
    static sf_count_t read(void *out, sf_count_t count, void *self);
    static sf_count_t write(const void *, sf_count_t, void *);
    static sf_count_t tell(void *self);

    SNDFILE *file_ = nullptr;
    std::string path_;
    int descriptor_ = -1;
    std::optional<WaveLayout> wave_;
    std::string header_; ///< what the library reads before the sound
    /// The bytes the library reads of the file from the sound on: an odd sound's pad byte too, as
    /// a decoder that reads whole blocks reads it in the file itself.
    std::uint64_t region_ = 0;
    sf_count_t position_ = 0;
};

} // namespace sp
