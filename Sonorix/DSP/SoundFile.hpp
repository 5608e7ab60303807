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
#include <utility>
#include <variant>
#include <vector>

struct OggVorbis_File;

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

/// The bytes the file library reads through a descriptor: a header of our own (none for other
/// formats), then `held` bytes of the file from `base` on, then zeros to `region` (the padding of
/// a short last block). Every move is checked: a seek by any 64-bit value from any origin lands
/// inside 0...length() (past the end, at the end) or fails and stays put. A read of the file that
/// finds fewer bytes than it held at open (it was cut, or shrank) ends where they end, and the
/// file is cut from then on: nothing more of it is read.
class VirtualFile {
  public:
    VirtualFile() = default;
    VirtualFile(int descriptor, std::string header, std::uint64_t base, std::uint64_t held,
                std::uint64_t region)
        : descriptor_(descriptor), header_(std::move(header)), base_(base), held_(held), region_(region)
    {
    }

    sf_count_t length() const noexcept;
    /// The new position: the end where it would pass it; -1, not moving, where it would fall
    /// before the start (or `whence` is unknown).
    sf_count_t seek(sf_count_t offset, int whence) noexcept;
    /// Up to `count` bytes from the position on; how many it copied.
    sf_count_t read(void *out, sf_count_t count) noexcept;
    sf_count_t tell() const noexcept { return position_; }
    /// Whether a read found the file shorter than it was at open.
    bool cut() const noexcept { return cut_; }

    /// The library's callbacks, whose user data is the virtual file.
    static SF_VIRTUAL_IO callbacks() noexcept;

  private:
    int descriptor_ = -1; ///< not owned
    std::string header_;
    std::uint64_t base_ = 0;
    std::uint64_t held_ = 0;
    std::uint64_t region_ = 0;
    sf_count_t position_ = 0;
    bool cut_ = false;
};

/// A sound file open for reading: a WAV through a file of our own (see above), any other format
/// as the file library opens it. Either way the library reads through the descriptor opened
/// here, never the path again: a rewind reads the file that was opened, whatever has since been
/// removed or renamed over it. (Sound Designer II, which the library opens only by its path, is
/// opened so where the path still names the file the descriptor holds.)
class SoundFile {
  public:
    /// The file at `path`, its format in `info` (its frames counted true); null where it cannot be
    /// read, `error` saying why. Opening decodes nothing: an MPEG file's count comes from its
    /// frames' headers. Only a FLAC or Ogg stream written to a pipe, which has no count at all,
    /// is counted once by decoding.
    static std::unique_ptr<SoundFile> open(const char *path, SF_INFO &info, std::string &error);
    ~SoundFile();
    SoundFile(const SoundFile &) = delete;
    SoundFile &operator=(const SoundFile &) = delete;

    /// Null only after a rewind that failed.
    SNDFILE *get() const noexcept { return file_; }
    /// The frames the file holds: no more than the sound's bytes can encode. Reads stop there.
    sf_count_t frames() const noexcept { return frames_; }
    /// The frame read next.
    sf_count_t frame() const noexcept { return frame_; }
    /// Moves to `frame` (at most `frames()`), where a read then gives what reading in order gives
    /// there: by the library's own seek where it lands right (in Vorbis, its decoding library's);
    /// a stretch before the frame, read on from there, where its decoder needs the frames before
    /// (Opus, MPEG) or it lands astray near the end (SDS, 24-bit PAF); by reading on where it
    /// cannot seek (GSM 6.10, G.72x, NMS ADPCM, VOX, DWVW, DPCM), from the first frame again only
    /// where the frame lies behind. False where the file ends first or cannot be read again.
    bool seek(sf_count_t frame);
    /// Reads up to `count` frames from `frame()` on, never more; how many it read. Fewer than
    /// asked before `frames()` means the read failed: `failure()` says why where the file was cut
    /// or changed while open, after which nothing more is read (of a file cut short, the frames
    /// before the cut where each frame is its own bytes). The library reads each file in the one
    /// type that holds its samples exactly; an integer encoding reads in every type as the
    /// library reads it in that type, and floats read as integers keep their level: 1.0 is full
    /// scale, beyond it clipped, NaN silence.
    sf_count_t read(float *out, sf_count_t count);
    sf_count_t read(double *out, sf_count_t count);
    sf_count_t read(short *out, sf_count_t count);
    sf_count_t read(int *out, sf_count_t count);
    /// Why reading stopped early: the file cut or changed while open, or the library's error;
    /// empty where nothing failed.
    std::string failure() const;
    /// Whether the file was cut or changed while open: nothing more is read from it.
    bool failed() const noexcept { return !failure_.empty(); }
    /// Where a WAV file's sound lies; none for other formats.
    const std::optional<WaveLayout> &wave() const noexcept { return wave_; }
    /// How often any sound file has been opened afresh to go back: what tests count.
    static std::uint64_t reopened() noexcept { return reopened_.load(); }
    /// How many frames any sound file has had the library decode: what tests count of a seek's
    /// cost and of an opening's.
    static std::uint64_t decoded() noexcept { return decoded_.load(); }

    /// What was read from the library and not handed over yet, in the one type the file is
    /// read in.
    using Ahead = std::variant<std::vector<int>, std::vector<float>, std::vector<double>>;

  private:
    enum class Seeking { exact, settling, fromStart };

    SoundFile() = default;
    SNDFILE *openThroughLibrary(SF_INFO &info);
    SNDFILE *openByPath(SF_INFO &info);
    bool isTheFileOpened(const char *path) const;
    void planSeeks();
    bool rewind();
    bool countFrames(sf_count_t most);
    /// A chunk from the library into the read-ahead, which must be spent; false where none came.
    bool fill();
    sf_count_t readVorbis(float *out, sf_count_t count);
    /// The library's own seek (in Vorbis, its decoding library's): whether it landed.
    bool seekLibrary(sf_count_t frame);
    sf_count_t landingFor(sf_count_t frame) const noexcept;
    template <class Sample> sf_count_t readFrames(Sample *out, sf_count_t count);

    static inline std::atomic<std::uint64_t> reopened_{0};
    static inline std::atomic<std::uint64_t> decoded_{0};

    SNDFILE *file_ = nullptr;
    int descriptor_ = -1;
    std::uint64_t device_ = 0, inode_ = 0; ///< of the file the descriptor holds
    std::string path_;                     ///< for the formats the library knows by their name or path alone
    bool byPath_ = false;
    SF_INFO opened_{}; ///< what the library found at the first open, which a reopening must find again
    std::optional<WaveLayout> wave_;
    VirtualFile bytes_;
    sf_count_t frames_ = 0;
    sf_count_t frame_ = 0; ///< the frame handed over next; the library stands at the read-ahead's end
    bool seekable_ = false;
    Seeking seeking_ = Seeking::fromStart;
    sf_count_t preroll_ = 0;    ///< frames a seek lands before its frame
    sf_count_t settledEnd_ = 0; ///< the last frame the library's own seek lands right on
    bool onChunks_ = false;     ///< a seek lands on a chunk's first frame
    /// A frame a byte or more, decoded alone (PCM, floats, G.711): the frames before a cut read right.
    bool framesAreBytes_ = false;
    /// The library is asked for whole chunks only: some decoders miscount short reads (VOX hands
    /// over two frames for one; PAF and SDS stop early, a frame at a time).
    Ahead ahead_;
    /// Vorbis is decoded by its own library, whose seek lands on its frame (the file library's
    /// lands astray near the end, and where depends on where it stood): it reads `bytes_`
    /// once the file library has opened the file, and the file library reads them no more.
    struct VorbisDeleter {
        void operator()(OggVorbis_File *file) const noexcept;
    };
    std::unique_ptr<OggVorbis_File, VorbisDeleter> vorbis_;
    sf_count_t chunk_ = 1;
    sf_count_t aheadFrom_ = 0, aheadTo_ = 0; ///< the frames of `ahead_` not handed over yet
    std::string failure_;
};

} // namespace sp
