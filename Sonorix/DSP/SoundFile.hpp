#pragma once

// Sound files opened for reading through the file library. A WAV file (RIFF, RIFX or RF64, known
// by its first bytes) is walked here for its format and its sound alone, and the library reads a
// file made of a header written here and that sound: no other chunk of an outside file reaches
// the library's header parser, some of whose paths never return on damaged chunks.

#include <sndfile.h>

#include <array>
#include <atomic>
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
/// as the file library opens it. Either way the library reads through the descriptor opened
/// here, never the path again: a rewind reads the file that was opened, whatever has since been
/// removed or renamed over it.
class SoundFile {
  public:
    /// The file at `path`, its format in `info` (its frames no more than its bytes can hold);
    /// null where it cannot be read, `error` saying why.
    static std::unique_ptr<SoundFile> open(const char *path, SF_INFO &info, std::string &error);
    ~SoundFile();
    SoundFile(const SoundFile &) = delete;
    SoundFile &operator=(const SoundFile &) = delete;

    /// Null only after a rewind that failed.
    SNDFILE *get() const noexcept { return file_; }
    /// The frames the file holds: the library's count, but no more than the sound's bytes can
    /// encode. Reads stop there.
    sf_count_t frames() const noexcept { return frames_; }
    /// The frame the library reads next.
    sf_count_t frame() const noexcept { return frame_; }
    /// Moves to `frame` (at most `frames()`): by the library's seek, or, in an encoding it cannot
    /// seek in (GSM 6.10, G.721, NMS ADPCM), by reading on to it, from the first frame again
    /// only where it lies behind. False where the file ends first or cannot be read again.
    bool seek(sf_count_t frame);
    /// Reads up to `count` frames from `frame()` on; how many it read.
    sf_count_t read(float *out, sf_count_t count);
    sf_count_t read(double *out, sf_count_t count);
    sf_count_t read(short *out, sf_count_t count);
    sf_count_t read(int *out, sf_count_t count);
    /// Floats read as integers keep their level instead of truncating to 0, through a rewind too.
    void scaleFloatsReadAsIntegers();
    /// Where a WAV file's sound lies; none for other formats.
    const std::optional<WaveLayout> &wave() const noexcept { return wave_; }
    /// How often any sound file has been opened afresh to go back: what tests count.
    static std::uint64_t reopened() noexcept { return reopened_.load(); }

  private:
    SoundFile() = default;
    SNDFILE *openThroughLibrary(SF_INFO &info);
    bool rewind();
    template <class Sample> sf_count_t readFrames(Sample *out, sf_count_t count);
    static sf_count_t ioLength(void *self);
    static sf_count_t ioSeek(sf_count_t offset, int whence, void *self);
    static sf_count_t ioRead(void *out, sf_count_t count, void *self);
    static sf_count_t ioWrite(const void *, sf_count_t, void *);
    static sf_count_t ioTell(void *self);

    static inline std::atomic<std::uint64_t> reopened_{0};

    SNDFILE *file_ = nullptr;
    int descriptor_ = -1;
    std::string path_; ///< for the raw formats the library knows by their name alone
    SF_INFO opened_{};  ///< the format the file was opened in, which a reopening must find again
    std::optional<WaveLayout> wave_;
    std::string header_; ///< what the library reads before the sound: none for other formats
    std::uint64_t base_ = 0;  ///< where in the file the bytes after the header begin
    std::uint64_t held_ = 0;  ///< how many of those the library reads from the file
    std::uint64_t region_ = 0; ///< how many it reads in all: past `held_`, zeros
    sf_count_t position_ = 0;
    sf_count_t frames_ = 0;
    sf_count_t frame_ = 0;
    bool seekable_ = false;
    bool scaleFloats_ = false;
    std::array<float, 4096> scratch_{}; ///< frames read on to a later one
};

} // namespace sp
