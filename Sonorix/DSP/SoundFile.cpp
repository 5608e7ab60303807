#include "Sonorix/DSP/SoundFile.hpp"

#include <fcntl.h>
#include <mpg123.h>
#define OV_EXCLUDE_STATIC_CALLBACKS
#include <vorbis/vorbisfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <system_error>
#include <type_traits>
#include <utility>
#include <vector>

namespace sp {
namespace {

constexpr std::uint64_t kAllOnes = 0xFFFFFFFF;
constexpr std::size_t kBlockBytes = 1 << 16;
constexpr std::uint64_t kLargestFormat = 1 << 16;
constexpr int kChunkSamples = 1024;
constexpr const char *kCutWhileOpen = "the file was cut short while it was read";
constexpr const char *kChangedWhileOpen = "the file has changed since it was opened";
constexpr const char *kLargeResourceFork = "its resource fork is larger than 16 MB";

/// The unsigned number of `count` bytes at `bytes`.
std::uint64_t number(const unsigned char *bytes, int count, bool bigEndian)
{
    std::uint64_t value = 0;
    for (int i = 0; i < count; ++i) {
        value |= std::uint64_t(bytes[bigEndian ? i : count - 1 - i]) << (8 * (count - 1 - i));
    }
    return value;
}

bool named(const unsigned char *bytes, const char *id)
{
    return std::memcmp(bytes, id, 4) == 0;
}

bool printable(const unsigned char *bytes)
{
    return std::all_of(bytes, bytes + 4, [](unsigned char c) { return c >= ' ' && c <= '~'; });
}

/// The file through a block of it at a time: walking many small chunks costs one read a block.
class Blocks {
  public:
    Blocks(const ReadAt &read, std::uint64_t fileBytes)
        : read_(read), fileBytes_(fileBytes), block_(kBlockBytes)
    {
    }

    std::uint64_t fileBytes() const { return fileBytes_; }
    /// Whether a read came back with less than the file's size promised: the file is being cut
    /// or rewritten, and nothing read past that is trusted.
    bool cut() const { return cut_; }

    /// The `count` bytes at `offset` (at most a block), or null where the file ends first.
    const unsigned char *at(std::uint64_t offset, std::size_t count)
    {
        if (offset > fileBytes_ || count > fileBytes_ - offset) {
            return nullptr;
        }
        if (offset < start_ || offset + count > start_ + held_) {
            // A little behind too: the walk looks a byte back for a chunk's name.
            start_ = offset - std::min<std::uint64_t>(offset, 16);
            held_ = read_(start_, block_.data(), block_.size());
            if (held_ < offset - start_ + count) {
                held_ = 0;
                cut_ = true;
                return nullptr;
            }
        }
        return block_.data() + (offset - start_);
    }

    /// The `count` bytes at `offset`, read whole, or none.
    std::optional<std::string> copy(std::uint64_t offset, std::size_t count)
    {
        std::string bytes(count, '\0');
        if (count > 0 && read_(offset, reinterpret_cast<unsigned char *>(bytes.data()), count) != count) {
            cut_ = offset + count <= fileBytes_;
            return std::nullopt;
        }
        return bytes;
    }

  private:
    const ReadAt &read_;
    std::uint64_t fileBytes_;
    std::vector<unsigned char> block_;
    std::uint64_t start_ = 0;
    std::size_t held_ = 0;
    bool cut_ = false;
};

/// The sizes an RF64 file's ds64 chunk gives: the form's, the sound's and those of the chunks
/// its table names.
struct Ds64 {
    std::uint64_t form = 0;
    std::uint64_t sound = 0;
    std::vector<std::pair<std::array<unsigned char, 4>, std::uint64_t>> table;
};

Ds64 readDs64(Blocks &file, std::uint64_t body, std::uint64_t size)
{
    Ds64 sizes;
    if (size < 16) {
        return sizes;
    }
    if (const unsigned char *head = file.at(body, 16)) {
        sizes.form = number(head, 8, false);
        sizes.sound = number(head + 8, 8, false);
    }
    const unsigned char *count = size >= 28 ? file.at(body + 24, 4) : nullptr;
    // Only what fits in the chunk, whatever the count says.
    const std::uint64_t entries =
        count ? std::min<std::uint64_t>(number(count, 4, false), (size - 28) / 12) : 0;
    for (std::uint64_t i = 0; i < std::min<std::uint64_t>(entries, 64); ++i) {
        if (const unsigned char *entry = file.at(body + 28 + 12 * i, 12)) {
            sizes.table.push_back({{entry[0], entry[1], entry[2], entry[3]}, number(entry + 4, 8, false)});
        }
    }
    return sizes;
}

/// The form of a file whose first 12 bytes are `head`, where it is a WAV.
std::optional<WaveForm> waveFormOf(const unsigned char *head)
{
    if (!named(head + 8, "WAVE")) {
        return std::nullopt;
    }
    if (named(head, "RIFF")) {
        return WaveForm::riff;
    }
    if (named(head, "RIFX")) {
        return WaveForm::rifx;
    }
    if (named(head, "RF64")) {
        return WaveForm::rf64;
    }
    return std::nullopt;
}

class Walk {
  public:
    Walk(const ReadAt &read, std::uint64_t fileBytes) : file_(read, fileBytes) {}

    std::optional<std::variant<WaveLayout, std::string>> run()
    {
        const unsigned char *head = file_.at(0, 12);
        const auto form = head ? waveFormOf(head) : std::nullopt;
        if (!form) {
            return std::nullopt;
        }
        layout_.form = *form;
        bigEndian_ = layout_.form == WaveForm::rifx;
        // A form of no size, all ones or a writer's first 8 tells nothing of where the file ends.
        if (const std::uint64_t size = number(head + 4, 4, bigEndian_);
            size != 0 && size != 8 && size != kAllOnes) {
            formEnd_ = 8 + size;
        }
        std::uint64_t at = 12;
        while (!(format_ && sound_)) {
            const auto chunk = chunkNear(at);
            if (!chunk) {
                break;
            }
            const auto next = step(*chunk);
            if (std::holds_alternative<std::string>(next)) {
                return std::get<std::string>(next);
            }
            if (!std::get<std::optional<std::uint64_t>>(next)) {
                break;
            }
            at = *std::get<std::optional<std::uint64_t>>(next);
        }
        if (file_.cut()) {
            return std::string(sound_ ? "it is cut short: it ends before its format chunk"
                                      : "it is cut short: it ends before its sound begins");
        }
        if (!sound_) {
            if (endsEarly_ || !formEnd_ || *formEnd_ > file_.fileBytes()) {
                return "it is cut short: it ends before its sound begins";
            }
            return astray_ ? "its chunks do not lead to its sound" : "it has no sound chunk";
        }
        if (!format_) {
            return "it has no format chunk";
        }
        layout_.format = std::move(*format_);
        return layout_;
    }

  private:
    /// The chunk at `at`, or one a byte before or after it where a writer left out a pad byte or
    /// counted one twice; none where the chunks end.
    std::optional<std::uint64_t> chunkNear(std::uint64_t at)
    {
        if (at + 8 > file_.fileBytes()) {
            endsEarly_ = at < file_.fileBytes();
            return std::nullopt;
        }
        const std::uint64_t candidates[] = {at, at - 1, at + 1};
        for (const std::uint64_t c : candidates) {
            const unsigned char *id = c >= 12 ? file_.at(c, 8) : nullptr;
            if (id && (named(id, "fmt ") || named(id, "data"))) {
                return c;
            }
        }
        const unsigned char *here = file_.at(at, 8);
        if (!here) {
            return std::nullopt; // a short read: the file is cut under us
        }
        if (printable(here)) {
            return at;
        }
        // Off by a byte only where a whole chunk stands there.
        for (const std::uint64_t c : {at - 1, at + 1}) {
            if (c >= 12 && chunkAt(c)) {
                return c;
            }
        }
        astray_ = true;
        return std::nullopt;
    }

    /// Whether a whole chunk stands at `at`: a printable name and a size the file holds.
    bool chunkAt(std::uint64_t at)
    {
        const unsigned char *id = at + 8 <= file_.fileBytes() ? file_.at(at, 8) : nullptr;
        // Against what the file holds past the name: a size from ds64 may be near 2^64.
        return id && printable(id) && sizeOf(id) <= file_.fileBytes() - at - 8;
    }

    /// A chunk's size: in RF64, ds64 gives the sound's, and those of other chunks whose size is
    /// all ones.
    std::uint64_t sizeOf(const unsigned char *chunk) const
    {
        const std::uint64_t size = number(chunk + 4, 4, bigEndian_);
        if (layout_.form != WaveForm::rf64 || !ds64_) {
            return size;
        }
        if (named(chunk, "data")) {
            return ds64_->sound;
        }
        if (size != kAllOnes) {
            return size;
        }
        for (const auto &[id, bytes] : ds64_->table) {
            if (std::memcmp(id.data(), chunk, 4) == 0) {
                return bytes;
            }
        }
        return size;
    }

    /// Takes in the chunk at `at`; where the walk goes on, or none where it ends, or what is wrong.
    std::variant<std::optional<std::uint64_t>, std::string> step(std::uint64_t at)
    {
        const unsigned char *chunk = file_.at(at, 8);
        if (!chunk) {
            return std::nullopt;
        }
        const std::uint64_t body = at + 8, size = sizeOf(chunk), held = file_.fileBytes() - body;
        if (named(chunk, "data")) {
            if (!sound_) {
                // A sound of no size runs to the end only in a file its writer never closed: the
                // form's size tells nothing, or no chunk follows. A closed file's empty sound is empty.
                const bool toTheEnd = size == kAllOnes || (size == 0 && (!formEnd_ || !chunkAt(body)));
                layout_.soundOffset = body;
                layout_.claimedBytes = toTheEnd ? std::nullopt : std::optional(size);
                layout_.soundBytes = toTheEnd ? held : std::min(size, held);
                sound_ = true;
                // Nothing after a sound that runs to the end is walked.
                if (layout_.soundBytes == held) {
                    return std::nullopt;
                }
            }
            return body + size + (size & 1);
        }
        if (size > held) {
            endsEarly_ = true;
            return std::nullopt;
        }
        if (named(chunk, "fmt ") && !format_) {
            if (size > kLargestFormat) {
                return std::string("its format chunk is larger than 64 KB");
            }
            format_ = file_.copy(body, std::size_t(size));
            if (!format_) {
                endsEarly_ = true;
                return std::nullopt;
            }
        } else if (named(chunk, "ds64") && layout_.form == WaveForm::rf64 && !ds64_) {
            ds64_ = readDs64(file_, body, size);
            formEnd_ = ds64_->form != 0 ? std::optional(8 + ds64_->form) : std::nullopt;
        }
        return body + size + (size & 1);
    }

    Blocks file_;
    WaveLayout layout_;
    bool bigEndian_ = false;
    std::optional<std::uint64_t> formEnd_;
    std::optional<Ds64> ds64_;
    std::optional<std::string> format_;
    bool sound_ = false;
    bool endsEarly_ = false;
    bool astray_ = false;
};

void put(std::string &bytes, std::uint64_t value, int count, bool bigEndian)
{
    for (int i = 0; i < count; ++i) {
        const int shift = 8 * (bigEndian ? count - 1 - i : i);
        bytes += char((value >> shift) & 0xFF);
    }
}

/// The header the library reads: the form, a ds64 where the sound needs one, the format chunk
/// as found and the sound chunk of `soundBytes` (fewer where the form cannot say so many), which
/// the sound's own bytes follow.
/// The sound's length in whole blocks, where the format decodes blocks and the library counts a
/// short last block as a whole one (IMA ADPCM, GSM 6.10, NMS ADPCM): handed whole, zeros after the
/// sound, its count of frames stays the file's. A short block is never handed over: the library's
/// NMS ADPCM decoder zero-fills it past its buffer, and its GSM decoder decodes what the block
/// before left there. (MS ADPCM and G.721 leave a short block out of their count, so they keep
/// theirs: padded, they would count more frames.)
std::uint64_t inWholeBlocks(const WaveLayout &wave)
{
    const bool bigEndian = wave.form == WaveForm::rifx;
    if (wave.format.size() < 14) {
        return wave.soundBytes;
    }
    const auto *format = reinterpret_cast<const unsigned char *>(wave.format.data());
    const std::uint64_t tag = number(format, 2, bigEndian), block = number(format + 12, 2, bigEndian);
    constexpr std::uint64_t kImaAdpcm = 0x11, kGsm610 = 0x31, kNmsAdpcm = 0x38;
    if ((tag != kImaAdpcm && tag != kGsm610 && tag != kNmsAdpcm) || block == 0) {
        return wave.soundBytes;
    }
    return (wave.soundBytes + block - 1) / block * block;
}

std::string headerFor(const WaveLayout &wave, std::uint64_t &soundBytes)
{
    const bool bigEndian = wave.form == WaveForm::rifx;
    const std::string &format = wave.format;
    const std::uint64_t formatChunk = 8 + format.size() + (format.size() & 1);
    const std::uint64_t riffBytes = 4 + formatChunk + 8; // form type, format and sound headers
    const bool rf64 = wave.form == WaveForm::rf64 || (!bigEndian && riffBytes + soundBytes > kAllOnes - 1);
    if (bigEndian) {
        soundBytes = std::min(soundBytes, kAllOnes - 1 - riffBytes);
    }
    std::string bytes;
    if (rf64) {
        bytes += "RF64";
        put(bytes, kAllOnes, 4, false);
        bytes += "WAVEds64";
        put(bytes, 28, 4, false);
        put(bytes, riffBytes + 8 + 28 + soundBytes, 8, false);
        put(bytes, soundBytes, 8, false);
        put(bytes, 0, 8, false); // the sample count, which the sound's length gives
        put(bytes, 0, 4, false); // no table
    } else {
        bytes += bigEndian ? "RIFX" : "RIFF";
        put(bytes, riffBytes + soundBytes + (soundBytes & 1), 4, bigEndian);
        bytes += "WAVE";
    }
    bytes += "fmt ";
    put(bytes, format.size(), 4, bigEndian);
    bytes += format;
    if (format.size() & 1) {
        bytes += '\0';
    }
    bytes += "data";
    put(bytes, rf64 ? kAllOnes : soundBytes, 4, bigEndian);
    return bytes;
}

std::size_t readFully(int descriptor, std::uint64_t offset, unsigned char *out, std::size_t count)
{
    std::size_t done = 0;
    while (done < count) {
        const ssize_t got = ::pread(descriptor, out + done, count - done, off_t(offset + done));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            break;
        }
        done += std::size_t(got);
    }
    return done;
}

ReadAt readerOf(int descriptor)
{
    return [descriptor](std::uint64_t offset, unsigned char *out, std::size_t count) {
        return readFully(descriptor, offset, out, count);
    };
}

/// In an encoding of a fixed rate, the most samples a byte holds, block headers counted as
/// sound; 0 for the others.
int mostSamplesPerByte(int format)
{
    switch ((format & SF_FORMAT_TYPEMASK) == SF_FORMAT_FLAC ? 0 : format & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_PCM_S8:
    case SF_FORMAT_PCM_U8:
    case SF_FORMAT_PCM_16:
    case SF_FORMAT_PCM_24:
    case SF_FORMAT_PCM_32:
    case SF_FORMAT_FLOAT:
    case SF_FORMAT_DOUBLE:
    case SF_FORMAT_ULAW:
    case SF_FORMAT_ALAW:
    case SF_FORMAT_DPCM_8:
    case SF_FORMAT_DPCM_16:
        return 1;
    case SF_FORMAT_IMA_ADPCM:
    case SF_FORMAT_MS_ADPCM:
    case SF_FORMAT_VOX_ADPCM:
    case SF_FORMAT_G721_32:
    case SF_FORMAT_G723_40:
        return 2;
    case SF_FORMAT_G723_24:
        return 3;
    case SF_FORMAT_NMS_ADPCM_16:
    case SF_FORMAT_NMS_ADPCM_24:
    case SF_FORMAT_NMS_ADPCM_32:
        return 4;
    case SF_FORMAT_GSM610: // 320 in a block of 65 bytes
        return 5;
    case SF_FORMAT_DWVW_12:
    case SF_FORMAT_DWVW_16:
    case SF_FORMAT_DWVW_24:
    case SF_FORMAT_DWVW_N: // a bit a sample
        return 8;
    default:
        return 0;
    }
}

/// The most frames `bytes` of sound can hold in the encoding of `format`, and a few blocks more
/// (the library decodes a block the file ends in, or only its header names, as whole). A
/// library's count past that is a damaged header's, whose decoder would go on decoding nothing.
sf_count_t mostFrames(int format, int channels, std::uint64_t bytes)
{
    // Of the encodings of no fixed rate, none packs more frames in a byte than FLAC: a frame of
    // 65535 equal samples in 12 bytes (8 of header, 2 of constant subframe, 2 of check), 5461.25
    // a byte. The next is Ogg Opus, 255 empty packets of 120 ms each on a page of 282 bytes
    // (5209 a byte).
    constexpr sf_count_t kMostFramesPerByte = 5462, kFewBlocks = 8192;
    const auto held = sf_count_t(std::min<std::uint64_t>(bytes, INT64_MAX / kMostFramesPerByte));
    const int samplesPerByte = mostSamplesPerByte(format);
    return samplesPerByte > 0 ? held * samplesPerByte / std::max(channels, 1) + kFewBlocks
                              : held * kMostFramesPerByte;
}


bool decodesToFloats(int subtype)
{
    switch (subtype) {
    case SF_FORMAT_FLOAT:
    case SF_FORMAT_VORBIS:
    case SF_FORMAT_OPUS:
    case SF_FORMAT_MPEG_LAYER_I:
    case SF_FORMAT_MPEG_LAYER_II:
    case SF_FORMAT_MPEG_LAYER_III:
        return true;
    default:
        return false;
    }
}

/// The read-ahead of `samples` in the one type that holds the encoding's samples exactly:
/// doubles, floats for the decoders whose samples are floats, else 32-bit integers.
SoundFile::Ahead readAheadFor(int subtype, std::size_t samples)
{
    if (subtype == SF_FORMAT_DOUBLE) {
        return std::vector<double>(samples);
    }
    if (decodesToFloats(subtype)) {
        return std::vector<float>(samples);
    }
    return std::vector<int>(samples);
}

/// An MPEG file's frames as the decoding library counts them from its frames' headers, the
/// encoder's delay and padding taken off, without decoding them; none where it finds no stream.
std::optional<sf_count_t> mpegFrames(int descriptor)
{
    struct Source {
        int descriptor;
        off_t at;
    } source{descriptor, 0};
    const auto read = [](void *self, void *out, std::size_t count) -> ssize_t {
        auto &from = *static_cast<Source *>(self);
        const std::size_t got = readFully(from.descriptor, std::uint64_t(from.at), static_cast<unsigned char *>(out), count);
        from.at += off_t(got);
        return ssize_t(got);
    };
    const auto seek = [](void *self, off_t offset, int whence) -> off_t {
        auto &from = *static_cast<Source *>(self);
        struct stat status {};
        const off_t base = whence == SEEK_SET   ? 0
                           : whence == SEEK_CUR ? from.at
                           : whence == SEEK_END && ::fstat(from.descriptor, &status) == 0 ? status.st_size
                                                                                          : -1;
        // Offsets come of the file's own bytes: neither sum may wrap.
        if (base < 0 || offset < -base || offset > std::numeric_limits<off_t>::max() - base) {
            return -1;
        }
        from.at = base + offset;
        return from.at;
    };
    std::unique_ptr<mpg123_handle, decltype(&mpg123_delete)> handle(mpg123_new(nullptr, nullptr), mpg123_delete);
    if (!handle) {
        return std::nullopt;
    }
    // As the file library decodes it: gapless, at the stream's own rate.
    mpg123_param(handle.get(), MPG123_ADD_FLAGS, MPG123_GAPLESS | MPG123_QUIET, 0.0);
    mpg123_param(handle.get(), MPG123_REMOVE_FLAGS, MPG123_AUTO_RESAMPLE, 0.0);
    if (mpg123_replace_reader_handle(handle.get(), read, seek, nullptr) != MPG123_OK ||
        mpg123_open_handle(handle.get(), &source) != MPG123_OK) {
        return std::nullopt;
    }
    const off_t length = mpg123_scan(handle.get()) == MPG123_OK ? mpg123_length(handle.get()) : off_t(-1);
    mpg123_close(handle.get());
    return length >= 0 ? std::optional<sf_count_t>(length) : std::nullopt;
}

/// The Vorbis decoding library's callbacks, whose user data is a virtual file.
ov_callbacks vorbisCallbacks() noexcept
{
    return {
        [](void *out, std::size_t size, std::size_t count, void *self) -> std::size_t {
            if (size == 0 || count > std::size_t(INT64_MAX) / size) {
                return 0;
            }
            return std::size_t(static_cast<VirtualFile *>(self)->read(out, sf_count_t(size * count))) / size;
        },
        [](void *self, ogg_int64_t offset, int whence) {
            return static_cast<VirtualFile *>(self)->seek(offset, whence) < 0 ? -1 : 0;
        },
        nullptr,
        [](void *self) { return long(static_cast<VirtualFile *>(self)->tell()); },
    };
}

} // namespace

std::optional<std::variant<WaveLayout, std::string>> walkWave(const ReadAt &read, std::uint64_t fileBytes)
{
    return Walk(read, fileBytes).run();
}

bool isWaveFile(const char *path)
{
    unsigned char head[12];
    const int descriptor = ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (descriptor < 0) {
        return false;
    }
    const bool wave = readFully(descriptor, 0, head, sizeof head) == sizeof head && waveFormOf(head);
    ::close(descriptor);
    return wave;
}

std::unique_ptr<SoundFile> SoundFile::open(const char *path, SF_INFO &info, std::string &error)
{
    std::unique_ptr<SoundFile> sound(new SoundFile);
    // Not blocking: a path to a pipe must not hold the caller.
    sound->descriptor_ = ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    struct stat status {};
    if (sound->descriptor_ < 0 || ::fstat(sound->descriptor_, &status) != 0) {
        error = std::generic_category().message(errno);
        return nullptr;
    }
    if (!S_ISREG(status.st_mode)) {
        error = "it is not a regular file";
        return nullptr;
    }
    sound->device_ = std::uint64_t(status.st_dev);
    sound->inode_ = std::uint64_t(status.st_ino);
    const int descriptor = sound->descriptor_;
    const auto fileBytes = std::uint64_t(status.st_size);
    const auto walked = walkWave(readerOf(descriptor), fileBytes);
    sound->path_ = path;
    std::uint64_t region = fileBytes;
    if (!walked) {
        // Another format: the library reads the file itself, through the descriptor.
        sound->bytes_ = VirtualFile(descriptor, {}, 0, fileBytes, fileBytes);
    } else if (const auto *fault = std::get_if<std::string>(&*walked)) {
        error = *fault;
        return nullptr;
    } else {
        auto &wave = sound->wave_.emplace(std::get<WaveLayout>(*walked));
        std::uint64_t presented = inWholeBlocks(wave);
        std::string header = headerFor(wave, presented);
        wave.soundBytes = std::min(wave.soundBytes, presented);
        std::uint64_t held = wave.soundBytes;
        region = presented;
        // An odd sound's pad byte too, where the file has one or the sound was padded: a decoder
        // that reads whole blocks reads it in the file itself.
        if (presented & 1) {
            const bool padByte = presented == wave.soundBytes && wave.soundOffset + presented < fileBytes;
            held += padByte ? 1 : 0;
            region += padByte || presented > wave.soundBytes ? 1 : 0;
        }
        sound->bytes_ = VirtualFile(descriptor, std::move(header), wave.soundOffset, held, region);
    }
    sound->file_ = sound->openThroughLibrary(info);
    if (!sound->file_) {
        error = sound->bytes_.cut()           ? kCutWhileOpen
                : !sound->failure_.empty() ? sound->failure_
                                           : sf_strerror(nullptr);
        return nullptr;
    }
    sound->opened_ = info;
    sound->seekable_ = info.seekable != 0;
    const int major = info.format & SF_FORMAT_TYPEMASK, subtype = info.format & SF_FORMAT_SUBMASK;
    if (subtype == SF_FORMAT_VORBIS && !sound->byPath_) {
        auto vorbis = std::unique_ptr<OggVorbis_File, VorbisDeleter>(new OggVorbis_File{});
        sound->bytes_.seek(0, SEEK_SET);
        if (ov_open_callbacks(&sound->bytes_, vorbis.get(), nullptr, 0, vorbisCallbacks()) != 0) {
            vorbis.release(); // a failed open leaves nothing to clear
            error = sound->bytes_.cut() ? kCutWhileOpen : "its Vorbis stream cannot be decoded";
            return nullptr;
        }
        const vorbis_info *stream = ov_info(vorbis.get(), -1);
        if (!stream || stream->channels != info.channels) {
            error = "its Vorbis stream cannot be decoded";
            return nullptr;
        }
        sound->vorbis_ = std::move(vorbis);
    }
    // An even number of frames, for VOX's pairs.
    sound->chunk_ = std::max(2, kChunkSamples / std::max(info.channels, 1) / 2 * 2);
    sound->ahead_ = readAheadFor(subtype, std::size_t(sound->chunk_) * std::size_t(std::max(info.channels, 1)));
    // Each frame its own bytes: PCM, floats, G.711; not SDS and 24-bit PAF, decoded in blocks.
    sound->framesAreBytes_ = mostSamplesPerByte(info.format) == 1 && major != SF_FORMAT_SDS &&
                             !(major == SF_FORMAT_PAF && subtype == SF_FORMAT_PCM_24);
    const sf_count_t most = mostFrames(info.format, info.channels, region);
    // MPEG's count is the library's estimate, but its frames' headers tell; a FLAC or Ogg
    // stream written to a pipe has none.
    const auto counted = major == SF_FORMAT_MPEG ? mpegFrames(descriptor) : std::nullopt;
    if (counted) {
        sound->frames_ = std::clamp<sf_count_t>(*counted, 0, most);
    } else if (major == SF_FORMAT_MPEG || info.frames == SF_COUNT_MAX) {
        if (!sound->countFrames(most)) {
            error = sound->failure();
            return nullptr;
        }
    } else {
        sound->frames_ = std::clamp<sf_count_t>(info.frames, 0, most);
    }
    sound->planSeeks();
    info.frames = sound->frames_;
    return sound;
}

namespace {

/// The raw sound the library takes a file for by its name alone, where no header says what it
/// holds: as mono at the rate it assumes.
std::optional<SF_INFO> rawByName(const std::string &path)
{
    const std::size_t dot = path.rfind('.');
    std::string name = dot == std::string::npos ? "" : path.substr(dot + 1);
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    const struct {
        const char *name;
        int rate;
        int format;
    } raws[] = {
        {"au", 8000, SF_FORMAT_RAW | SF_FORMAT_ULAW},       {"snd", 8000, SF_FORMAT_RAW | SF_FORMAT_ULAW},
        {"vox", 8000, SF_FORMAT_RAW | SF_FORMAT_VOX_ADPCM}, {"vox8", 8000, SF_FORMAT_RAW | SF_FORMAT_VOX_ADPCM},
        {"vox6", 6000, SF_FORMAT_RAW | SF_FORMAT_VOX_ADPCM}, {"gsm", 8000, SF_FORMAT_RAW | SF_FORMAT_GSM610},
    };
    for (const auto &raw : raws) {
        if (name == raw.name) {
            return SF_INFO{0, raw.rate, 1, raw.format, 0, 0};
        }
    }
    return std::nullopt;
}

} // namespace

SNDFILE *SoundFile::openThroughLibrary(SF_INFO &info)
{
    frame_ = 0;
    aheadFrom_ = aheadTo_ = 0;
    SF_VIRTUAL_IO io = VirtualFile::callbacks();
    bytes_.seek(0, SEEK_SET);
    SNDFILE *file = byPath_ ? nullptr : sf_open_virtual(&io, SFM_READ, &info, &bytes_);
    if (!file && !wave_ && !bytes_.cut()) {
        // The raw formats the library knows by their name: their bytes still come through here.
        if (auto raw = rawByName(path_); raw && !byPath_) {
            info = *raw;
            bytes_.seek(0, SEEK_SET);
            file = sf_open_virtual(&io, SFM_READ, &info, &bytes_);
        } else {
            file = openByPath(info);
        }
    }
    return file;
}

namespace {

/// The sizes of the resource forks beside the file, where the library looks for one: as
/// AppleDouble writes it, "._name" or ".AppleDouble/name".
std::vector<std::uintmax_t> resourceForks(const std::string &path)
{
    const std::filesystem::path file(path), folder = file.parent_path(), name = file.filename();
    std::vector<std::uintmax_t> sizes;
    for (const auto &fork : {folder / ("._" + name.string()), folder / ".AppleDouble" / name}) {
        std::error_code error;
        if (std::filesystem::is_regular_file(fork, error)) {
            sizes.push_back(std::filesystem::file_size(fork, error));
        }
    }
    return sizes;
}

} // namespace

/// Only Sound Designer II, whose description lies in a resource fork beside the file that the
/// library finds by the file's path: opened so only while the path names the file opened, and
/// nothing else (any other format the library would parse twice). The library reads a fork
/// whole, so one larger than any description needs is refused.
SNDFILE *SoundFile::openByPath(SF_INFO &info)
{
    constexpr std::uintmax_t kLargestFork = 16 << 20;
    const auto forks = resourceForks(path_);
    if (forks.empty() || !isTheFileOpened(path_.c_str())) {
        return nullptr;
    }
    if (std::any_of(forks.begin(), forks.end(), [](std::uintmax_t bytes) { return bytes > kLargestFork; })) {
        failure_ = kLargeResourceFork;
        return nullptr;
    }
    SF_INFO found{};
    SNDFILE *file = sf_open(path_.c_str(), SFM_READ, &found);
    if (file && ((found.format & SF_FORMAT_TYPEMASK) != SF_FORMAT_SD2 || !isTheFileOpened(path_.c_str()))) {
        sf_close(std::exchange(file, nullptr));
    }
    if (file) {
        byPath_ = true;
        info = found;
    }
    return file;
}

bool SoundFile::isTheFileOpened(const char *path) const
{
    struct stat status {};
    return ::stat(path, &status) == 0 && std::uint64_t(status.st_dev) == device_ &&
           std::uint64_t(status.st_ino) == inode_;
}

/// How a seek goes to its frame: by the library's own seek where it lands right, a stretch
/// before the frame where its decoder needs the frames before (Opus, MPEG) or where it lands
/// astray near the end (SDS and 24-bit PAF, in their last blocks), and by reading on where it
/// cannot seek.
void SoundFile::planSeeks()
{
    constexpr sf_count_t kOpusPreroll = 4096, kMpegPreroll = 9216, kLastBlocks = 256;
    const int major = opened_.format & SF_FORMAT_TYPEMASK, subtype = opened_.format & SF_FORMAT_SUBMASK;
    preroll_ = 0;
    settledEnd_ = frames_;
    onChunks_ = false;
    seeking_ = Seeking::settling;
    if (vorbis_) {
        seeking_ = Seeking::exact;
    } else if (!seekable_) {
        seeking_ = Seeking::fromStart;
    } else if (subtype == SF_FORMAT_OPUS) {
        // Its decoder's state settles to the sample within 4,096 frames at every rate, as
        // measured: at 8 kHz far more than its own pre-roll of 80 ms.
        preroll_ = kOpusPreroll;
    } else if (subtype == SF_FORMAT_MPEG_LAYER_I || subtype == SF_FORMAT_MPEG_LAYER_II ||
               subtype == SF_FORMAT_MPEG_LAYER_III) {
        // MPEG: the bit reservoir and the filter banks need the frames before, as measured 4,608
        // frames in MPEG-1 (32 kHz and above), 0.576 s but no more than 9,216 frames below. The
        // library's seek goes no further than its own estimate of the count.
        preroll_ = opened_.samplerate >= 32000
                       ? kMpegPreroll / 2
                       : std::min<sf_count_t>(kMpegPreroll, sf_count_t(opened_.samplerate) * 576 / 1000);
        settledEnd_ = std::min(frames_, opened_.frames) - 1;
    } else if (major == SF_FORMAT_SDS || (major == SF_FORMAT_PAF && subtype == SF_FORMAT_PCM_24)) {
        settledEnd_ = frames_ - kLastBlocks;
        // From a chunk's first frame, the reads on to the end ask what reading in order asks:
        // these decode their last short block right only so.
        onChunks_ = true;
    } else {
        seeking_ = Seeking::exact;
    }
}

bool SoundFile::rewind()
{
    aheadFrom_ = aheadTo_ = 0;
    if (file_ && (vorbis_ || seekable_) && seekLibrary(0)) {
        frame_ = 0;
        return true;
    }
    if (vorbis_) {
        failure_ = bytes_.cut() ? kCutWhileOpen : kChangedWhileOpen;
        return false;
    }
    if (file_) {
        sf_close(std::exchange(file_, nullptr));
    }
    ++reopened_;
    // A WAV's header is ours: the file is walked again, to be the one that was opened.
    if (wave_) {
        struct stat status {};
        const auto walked = ::fstat(descriptor_, &status) == 0
                                ? walkWave(readerOf(descriptor_), std::uint64_t(status.st_size))
                                : std::nullopt;
        const auto *layout = walked ? std::get_if<WaveLayout>(&*walked) : nullptr;
        // The sound may have grown since (a file still being written), not moved or shrunk.
        if (!layout || layout->format != wave_->format || layout->soundOffset != wave_->soundOffset ||
            layout->soundBytes < wave_->soundBytes) {
            failure_ = kChangedWhileOpen;
            return false;
        }
    }
    SF_INFO info{};
    file_ = openThroughLibrary(info);
    if (file_ && (info.format != opened_.format || info.channels != opened_.channels ||
                  info.samplerate != opened_.samplerate || info.frames != opened_.frames)) {
        sf_close(std::exchange(file_, nullptr));
        failure_ = kChangedWhileOpen;
    }
    if (!file_ && failure_.empty()) {
        failure_ = bytes_.cut() ? kCutWhileOpen : kChangedWhileOpen;
    }
    return file_ != nullptr;
}

bool SoundFile::countFrames(sf_count_t most)
{
    frames_ = most;
    sf_count_t counted = 0;
    while (fill()) {
        counted += aheadTo_;
        frame_ += aheadTo_;
        aheadFrom_ = aheadTo_ = 0;
    }
    if (!failure_.empty()) {
        return false;
    }
    frames_ = counted;
    return rewind();
}

bool SoundFile::fill()
{
    aheadFrom_ = aheadTo_ = 0;
    const sf_count_t ask = std::min(chunk_, frames_ - frame_);
    if (!file_ || !failure_.empty() || ask <= 0) {
        return false;
    }
    const sf_count_t got = std::visit(
        [&](auto &samples) -> sf_count_t {
            using Sample = typename std::decay_t<decltype(samples)>::value_type;
            if constexpr (std::is_same_v<Sample, float>) {
                if (vorbis_) {
                    return readVorbis(samples.data(), ask);
                }
            }
            if constexpr (std::is_same_v<Sample, int>) {
                return sf_readf_int(file_, samples.data(), ask);
            } else if constexpr (std::is_same_v<Sample, float>) {
                return sf_readf_float(file_, samples.data(), ask);
            } else {
                return sf_readf_double(file_, samples.data(), ask);
            }
        },
        ahead_);
    aheadTo_ = std::clamp<sf_count_t>(got, 0, ask);
    decoded_.fetch_add(std::uint64_t(aheadTo_), std::memory_order_relaxed);
    // A file cut under us: where each frame is its own bytes, those before the cut are the
    // file's; a block decoder's others may come of what its last whole block left behind.
    if (bytes_.cut()) {
        failure_ = kCutWhileOpen;
        if (!framesAreBytes_) {
            aheadTo_ = 0;
        }
    }
    return aheadTo_ > 0;
}

sf_count_t SoundFile::readVorbis(float *out, sf_count_t count)
{
    constexpr int kMostHoles = 64; // a gap in the pages, said once each: read on past it
    const int channels = opened_.channels;
    sf_count_t done = 0;
    for (int holes = 0; done < count && holes < kMostHoles;) {
        float **pcm = nullptr;
        int section = 0;
        const long got = ov_read_float(vorbis_.get(), &pcm, int(std::min<sf_count_t>(count - done, 1 << 20)), &section);
        if (got == OV_HOLE) {
            ++holes;
            continue;
        }
        const vorbis_info *stream = got > 0 && got <= count - done ? ov_info(vorbis_.get(), section) : nullptr;
        if (!stream || stream->channels != channels) {
            break; // the end, an error, or a chained stream of another shape
        }
        for (long i = 0; i < got; ++i) {
            for (int c = 0; c < channels; ++c) {
                out[std::size_t(done + i) * std::size_t(channels) + std::size_t(c)] = pcm[c][i];
            }
        }
        done += got;
    }
    return done;
}

bool SoundFile::seekLibrary(sf_count_t frame)
{
    if (vorbis_) {
        return ov_pcm_seek(vorbis_.get(), frame) == 0;
    }
    return sf_seek(file_, frame, SEEK_SET) == frame;
}

void SoundFile::VorbisDeleter::operator()(OggVorbis_File *file) const noexcept
{
    ov_clear(file);
    delete file;
}

sf_count_t SoundFile::landingFor(sf_count_t frame) const noexcept
{
    switch (seeking_) {
    case Seeking::exact:
        return frame;
    case Seeking::settling: {
        const sf_count_t landing = std::clamp<sf_count_t>(std::min(frame - preroll_, settledEnd_), 0, frame);
        return onChunks_ ? landing / chunk_ * chunk_ : landing;
    }
    case Seeking::fromStart:
        break;
    }
    return 0;
}

bool SoundFile::seek(sf_count_t frame)
{
    frame = std::clamp<sf_count_t>(frame, 0, frames_);
    if (!file_) {
        return false;
    }
    // Within what was read ahead, even of a file found cut since.
    const sf_count_t libraryAt = frame_ + aheadTo_ - aheadFrom_;
    if (frame >= frame_ && frame < libraryAt) {
        aheadFrom_ += frame - frame_;
        frame_ = frame;
        return true;
    }
    if (frame == frame_) {
        return true;
    }
    if (!failure_.empty()) {
        return false;
    }
    aheadFrom_ = aheadTo_ = 0;
    frame_ = libraryAt;
    if (frame == frame_) {
        return true;
    }
    // Where the library's own seek lands right, at or a stretch before the frame; reading on
    // from where it stands is as good where that lies between.
    const sf_count_t landing = landingFor(frame);
    if (frame < frame_ || landing > frame_) {
        if (landing == 0) {
            if (!rewind()) {
                return false;
            }
        } else if (seekLibrary(landing)) {
            frame_ = landing;
        } else if (!rewind()) { // where a failed seek leaves the library is not told
            return false;
        }
    }
    while (frame_ < frame) {
        if (!fill()) {
            return false;
        }
        const sf_count_t step = std::min(aheadTo_, frame - frame_);
        aheadFrom_ = step;
        frame_ += step;
    }
    return true;
}

namespace {

/// Integers as the library reads them in each type: a 32-bit integer's top 16 bits as a short,
/// and 1.0 full scale (2^31) as a float or double, rounded as the library rounds it.
template <class To> To fromInteger(int value)
{
    if constexpr (std::is_same_v<To, int>) {
        return value;
    } else if constexpr (std::is_same_v<To, short>) {
        return short(value >> 16);
    } else {
        return To(value) * To(0x1p-31);
    }
}

/// Floats at their level: 1.0 full scale, beyond it clipped, NaN silence.
template <class To, class From> To fromFloat(From value)
{
    if constexpr (std::is_floating_point_v<To>) {
        return To(value);
    } else {
        constexpr double kFullScale = double(std::numeric_limits<To>::max()) + 1.0;
        if (std::isnan(value)) {
            return 0;
        }
        const double scaled = std::nearbyint(double(value) * kFullScale);
        return To(std::clamp(scaled, double(std::numeric_limits<To>::min()),
                             double(std::numeric_limits<To>::max())));
    }
}

} // namespace

template <class Sample> sf_count_t SoundFile::readFrames(Sample *out, sf_count_t count)
{
    count = std::min(count, frames_ - frame_);
    const auto channels = std::size_t(opened_.channels);
    sf_count_t done = 0;
    while (done < count && (aheadFrom_ < aheadTo_ || fill())) {
        const sf_count_t taken = std::min(count - done, aheadTo_ - aheadFrom_);
        std::visit(
            [&](const auto &samples) {
                using From = typename std::decay_t<decltype(samples)>::value_type;
                const From *from = samples.data() + std::size_t(aheadFrom_) * channels;
                Sample *to = out + std::size_t(done) * channels;
                const auto n = std::size_t(taken) * channels;
                if constexpr (std::is_same_v<From, int>) {
                    std::transform(from, from + n, to, fromInteger<Sample>);
                } else {
                    std::transform(from, from + n, to, fromFloat<Sample, From>);
                }
            },
            ahead_);
        aheadFrom_ += taken;
        done += taken;
        frame_ += taken;
    }
    return done;
}

sf_count_t SoundFile::read(float *out, sf_count_t count)
{
    return readFrames(out, count);
}

sf_count_t SoundFile::read(double *out, sf_count_t count)
{
    return readFrames(out, count);
}

sf_count_t SoundFile::read(short *out, sf_count_t count)
{
    return readFrames(out, count);
}

sf_count_t SoundFile::read(int *out, sf_count_t count)
{
    return readFrames(out, count);
}

std::string SoundFile::failure() const
{
    if (!failure_.empty()) {
        return failure_;
    }
    return file_ && sf_error(file_) != SF_ERR_NO_ERROR ? sf_strerror(file_) : "";
}

SoundFile::~SoundFile()
{
    if (file_) {
        sf_close(file_);
    }
    if (descriptor_ >= 0) {
        ::close(descriptor_);
    }
}

sf_count_t VirtualFile::length() const noexcept
{
    return sf_count_t(header_.size() + region_);
}

sf_count_t VirtualFile::seek(sf_count_t offset, int whence) noexcept
{
    sf_count_t from = 0;
    if (whence == SEEK_CUR) {
        from = position_;
    } else if (whence == SEEK_END) {
        from = length();
    } else if (whence != SEEK_SET) {
        return -1;
    }
    // 0 <= from <= length: neither comparison can overflow. Past the end lands at the end, where
    // a read finds nothing, as it would past the end of the file itself; before the start fails.
    if (offset < -from) {
        return -1;
    }
    position_ = offset > length() - from ? length() : from + offset;
    return position_;
}

sf_count_t VirtualFile::read(void *out, sf_count_t count) noexcept
{
    auto *bytes = static_cast<unsigned char *>(out);
    const auto header = sf_count_t(header_.size());
    count = std::min(count, length() - position_);
    if (count <= 0) {
        return 0;
    }
    sf_count_t done = 0;
    if (position_ < header) {
        done = std::min(count, header - position_);
        std::memcpy(bytes, header_.data() + position_, std::size_t(done));
    }
    const sf_count_t at = position_ + done - header;
    const auto held = sf_count_t(held_);
    if (done < count && at < held) {
        const auto wanted = std::size_t(std::min(count - done, held - at));
        const std::size_t got =
            cut_ ? 0 : readFully(descriptor_, base_ + std::uint64_t(at), bytes + done, wanted);
        if (got < wanted) {
            // Shorter now than when it was opened: the bytes end here, and nothing more is read.
            cut_ = true;
            position_ += done + sf_count_t(got);
            return done + sf_count_t(got);
        }
        done += sf_count_t(wanted);
    }
    // Past the file's own bytes, the zeros that make the last block whole.
    if (done < count) {
        std::memset(bytes + done, 0, std::size_t(count - done));
        done = count;
    }
    position_ += done;
    return done;
}

SF_VIRTUAL_IO VirtualFile::callbacks() noexcept
{
    return {
        [](void *self) { return static_cast<VirtualFile *>(self)->length(); },
        [](sf_count_t offset, int whence, void *self) {
            return static_cast<VirtualFile *>(self)->seek(offset, whence);
        },
        [](void *out, sf_count_t count, void *self) {
            return static_cast<VirtualFile *>(self)->read(out, count);
        },
        [](const void *, sf_count_t, void *) { return sf_count_t(0); },
        [](void *self) { return static_cast<VirtualFile *>(self)->tell(); },
    };
}

} // namespace sp
