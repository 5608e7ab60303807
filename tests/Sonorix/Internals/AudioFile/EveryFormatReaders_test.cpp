// Every format and encoding the file library writes, mono and stereo, through every reader of
// the framework that takes it: in order with buffers of 1, 1,023 and 4,096 frames and with seeks
// back and forth, sample for sample as the library itself reads the file by its path, in every
// sample type (an integer encoding as the library reads it in that type, floats at their level,
// clipped), and cut while it is read. A longer, loud table does the same for the encodings of a
// fixed rate (past the slack of their bound on the count) and the formats whose seeks land a
// stretch before their frame. A reader
// that refuses a file by design (the media decoder by its name, the sampler's loader all but
// linear PCM in WAV or AIFF) must refuse it, not misread it; a file the library itself does not
// read (headerless PCM) every reader must refuse.

#include "Platform/AVFoundation/AVAudioFile.hpp"
#include "Platform/AudioToolbox/AudioFile.hpp"
#include "Platform/AudioToolbox/MediaDecoder.hpp"
#include "Platform/Foundation/NSError.hpp"
#include "Sonorix/DSP/Base.hpp"
#include "Sonorix/DSP/SampleReaders.hpp"
#include "Sonorix/DSP/SoundFile.hpp"
#include "Sonorix/Nodes/Playback/Samplers/Sampler/SXSamplerDSP.hpp"

#include "Sonorix/Nodes/Playback/Samplers/Sampler/SamplerTestSupport.hpp"
#include "support/TestSupport.hpp"

#include <gtest/gtest.h>
#include <sndfile.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <iomanip>
#include <iostream>
#include <numbers>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

/// Odd: a last frame alone, and blocks of every encoding left part full.
constexpr sf_count_t kWritten = 5001;
constexpr sf_count_t kBufferFrames[] = {1, 1023, 4096};
/// Back and forth, odd and even, on both sides of the readers' and the encodings' block sizes.
constexpr sf_count_t kSeeks[] = {2501, 7, 4096, 1024, 1023, 3, 4999, 0, 4095, 1, 2500};
/// Frames read after each seek.
constexpr sf_count_t kSeekSpan = 100;
/// What no reader writes: a sample that reads as this was left alone.
constexpr float kUntouched = -1234.5f;
/// Frames past a buffer that a read must leave alone.
constexpr sf_count_t kGuardFrames = 4;

/// A file the library writes: a sine at each channel, of its own pitch and level so that a swap
/// of channels shows.
struct Row {
    int format = 0;
    std::string name; ///< the container's and the encoding's names, as the library gives them
    int channels = 0;
    int rate = 0;
    fs::path path;
    std::string unwritten; ///< why the library cannot write it, where it cannot
    sf_count_t frames = kWritten;
    /// A square wave at full scale, sweeping in pitch, instead of the sines: lossy decoders
    /// overshoot it, and no stretch of it repeats another.
    bool loud = false;
};

/// The file as the library reads it by its path: what every reader is held to.
struct Decoded {
    std::optional<std::string> refused; ///< why the library does not read it
    int channels = 0;
    int rate = 0;
    sf_count_t frames = 0;                   ///< what it decodes, not what its header says
    std::vector<float> samples;              ///< interleaved
    std::vector<short> shorts;               ///< as the library reads integers, or floats at their level
    std::vector<int> ints;
    std::vector<double> doubles;
    std::vector<sf_count_t> ownReadMisreads; ///< buffer sizes at which the library's own reads differ
    std::vector<sf_count_t> ownSeekMisreads; ///< where the library's own seek lands on other samples
};

template <class T> const std::vector<T> &samplesOf(const Decoded &library)
{
    if constexpr (std::is_same_v<T, float>) {
        return library.samples;
    } else if constexpr (std::is_same_v<T, double>) {
        return library.doubles;
    } else if constexpr (std::is_same_v<T, short>) {
        return library.shorts;
    } else {
        return library.ints;
    }
}

/// Why a reader refuses a file: by its own design, or because the library does not read it.
struct Refusal {
    std::string why;
    bool byDesign = false;
};

std::string extensionOf(const SF_FORMAT_INFO &major, const SF_FORMAT_INFO &subtype)
{
    // The encoding's own name where the library gives one (VOX, MPEG), else the container's.
    return subtype.extension && *subtype.extension ? subtype.extension : major.extension;
}

std::string fileNamePart(const char *name)
{
    std::string part;
    for (const char *c = name; *c; ++c) {
        part += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '-';
    }
    return part;
}

/// The rates to try, the encoding's usual one first: telephone codecs and headerless files
/// (which the library takes by name as 8 kHz) at 8 kHz, Opus at one of its own.
std::vector<int> ratesFor(int format)
{
    switch (format & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_GSM610:
    case SF_FORMAT_VOX_ADPCM:
    case SF_FORMAT_G721_32:
    case SF_FORMAT_G723_24:
    case SF_FORMAT_G723_40:
    case SF_FORMAT_NMS_ADPCM_16:
    case SF_FORMAT_NMS_ADPCM_24:
    case SF_FORMAT_NMS_ADPCM_32:
        return {8000, 16000, 44100};
    case SF_FORMAT_OPUS:
        return {48000, 16000, 8000};
    default:
        break;
    }
    if ((format & SF_FORMAT_TYPEMASK) == SF_FORMAT_RAW) {
        return {8000, 44100};
    }
    return {44100, 48000, 22050, 16000, 8000};
}

float sineAt(sf_count_t frame, int channel, int rate)
{
    const double hz = channel == 0 ? 440.0 : 660.0, level = channel == 0 ? 0.5 : 0.3;
    return float(level * std::sin(2 * std::numbers::pi * hz * double(frame) / rate));
}

/// The loud wave: ±1.0, its pitch sweeping from 50 Hz to a quarter of the rate over the file.
float squareAt(sf_count_t frame, sf_count_t frames, int rate)
{
    const double t = double(frame) / rate, span = double(frames) / rate, top = rate / 4.0;
    const double phase = 2 * std::numbers::pi * (50.0 * t + (top - 50.0) * t * t / (2 * span));
    return std::sin(phase) >= 0 ? 1.0f : -1.0f;
}

/// Writes the row's file at the first rate the library writes it at.
void write(Row &row)
{
    std::string error = "the library takes its format but writes no rate of it";
    for (const int rate : ratesFor(row.format)) {
        SF_INFO info{0, rate, row.channels, row.format, 0, 0};
        if (!sf_format_check(&info)) {
            continue;
        }
        SNDFILE *file = sf_open(row.path.c_str(), SFM_WRITE, &info);
        if (!file) {
            error = sf_strerror(nullptr);
            continue;
        }
        std::vector<float> frames(std::size_t(row.frames * row.channels));
        for (sf_count_t i = 0; i < row.frames; ++i) {
            for (int c = 0; c < row.channels; ++c) {
                frames[std::size_t(i * row.channels + c)] =
                    row.loud ? squareAt(i, row.frames, rate) : sineAt(i, c, rate);
            }
        }
        // In parts: some encoders keep a whole write on the stack.
        for (sf_count_t i = 0; i < row.frames; i += 4096) {
            sf_writef_float(file, frames.data() + i * row.channels, std::min<sf_count_t>(4096, row.frames - i));
        }
        sf_close(file);
        row.rate = rate;
        row.unwritten.clear();
        return;
    }
    row.unwritten = error;
}

/// Every (container, encoding) pair the library writes with `channels` channels, or of those
/// only the first container of each encoding `taken` takes, `frames` long and loud.
std::vector<Row> everyFormat(const fs::path &folder, int channels,
                             const std::function<bool(int format)> &taken = nullptr, sf_count_t frames = kWritten)
{
    std::vector<int> encodings;
    int majors = 0, subtypes = 0;
    sf_command(nullptr, SFC_GET_FORMAT_MAJOR_COUNT, &majors, sizeof majors);
    sf_command(nullptr, SFC_GET_FORMAT_SUBTYPE_COUNT, &subtypes, sizeof subtypes);
    std::vector<Row> rows;
    for (int m = 0; m < majors; ++m) {
        SF_FORMAT_INFO major{};
        major.format = m;
        sf_command(nullptr, SFC_GET_FORMAT_MAJOR, &major, sizeof major);
        for (int s = 0; s < subtypes; ++s) {
            SF_FORMAT_INFO subtype{};
            subtype.format = s;
            sf_command(nullptr, SFC_GET_FORMAT_SUBTYPE, &subtype, sizeof subtype);
            Row row;
            row.format = major.format | subtype.format;
            row.channels = channels;
            const auto rates = ratesFor(row.format);
            if (std::none_of(rates.begin(), rates.end(), [&](int rate) {
                    SF_INFO info{0, rate, channels, row.format, 0, 0};
                    return sf_format_check(&info) != 0;
                })) {
                continue;
            }
            if (taken) {
                const int encoding = row.format & SF_FORMAT_SUBMASK;
                const bool whole = (row.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_SDS ||
                                   (row.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_PAF;
                if (!taken(row.format) ||
                    (!whole && std::find(encodings.begin(), encodings.end(), encoding) != encodings.end())) {
                    continue;
                }
                encodings.push_back(encoding);
                row.frames = frames;
                row.loud = true;
            }
            row.name = std::string(major.name) + " / " + subtype.name;
            row.path = folder / (fileNamePart(major.name) + "_" + fileNamePart(subtype.name) + "_" +
                                 std::to_string(channels) + "ch." + extensionOf(major, subtype));
            write(row);
            rows.push_back(row);
        }
    }
    return rows;
}

/// Where seeks go: the table's targets within the file, and its last frame.
std::vector<sf_count_t> seekTargets(const Decoded &library)
{
    std::vector<sf_count_t> targets;
    for (const sf_count_t target : kSeeks) {
        if (target < library.frames) {
            targets.push_back(target);
        }
    }
    // Through the file and near its end, where blocks and pages end short.
    for (const sf_count_t back : {sf_count_t(0), library.frames / 3, library.frames / 2 + 1}) {
        if (back > 0 && back < library.frames && std::find(targets.begin(), targets.end(), back) == targets.end()) {
            targets.push_back(back);
        }
    }
    for (const sf_count_t fromEnd : {sf_count_t(20000), sf_count_t(1025), sf_count_t(257), sf_count_t(11), sf_count_t(1)}) {
        if (fromEnd <= library.frames &&
            std::find(targets.begin(), targets.end(), library.frames - fromEnd) == targets.end()) {
            targets.push_back(library.frames - fromEnd);
        }
    }
    return targets;
}

/// The file's frames as the library reads them in order with reads of `size` frames (all of
/// them where none is given) from `file` just opened, to the last frame it decodes.
std::vector<float> readInOrder(SNDFILE *file, const SF_INFO &info, std::optional<sf_count_t> size)
{
    const auto ch = std::size_t(info.channels);
    const sf_count_t chunk = size.value_or(std::max<sf_count_t>(info.frames, 0) + 4096);
    std::vector<float> samples;
    for (sf_count_t frames = 0;;) {
        // Room past the chunk: an encoding that decodes in pairs may hand over a frame more.
        samples.resize((std::size_t(frames + chunk) + 2) * ch);
        const sf_count_t got = sf_readf_float(file, samples.data() + std::size_t(frames) * ch, chunk);
        if (got <= 0) {
            samples.resize(std::size_t(frames) * ch);
            return samples;
        }
        frames += got;
    }
}

sf_count_t libraryRead(SNDFILE *file, short *out, sf_count_t frames)
{
    return sf_readf_short(file, out, frames);
}
sf_count_t libraryRead(SNDFILE *file, int *out, sf_count_t frames)
{
    return sf_readf_int(file, out, frames);
}
sf_count_t libraryRead(SNDFILE *file, double *out, sf_count_t frames)
{
    return sf_readf_double(file, out, frames);
}

/// The file's samples as the library reads them by its path in type `T`, all in one read.
template <class T> std::vector<T> readAllAs(const fs::path &path)
{
    SF_INFO info{};
    SNDFILE *file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file) {
        return {};
    }
    const auto ch = std::size_t(info.channels);
    std::vector<T> samples((std::size_t(std::max<sf_count_t>(info.frames, 0)) + 4098) * ch);
    sf_count_t frames = 0;
    for (sf_count_t got; (got = libraryRead(file, samples.data() + std::size_t(frames) * ch, 4096)) > 0;) {
        frames += got;
        samples.resize(std::max(samples.size(), (std::size_t(frames) + 4098) * ch));
    }
    sf_close(file);
    samples.resize(std::size_t(frames) * ch);
    return samples;
}

/// Whether the encoding's samples are floats, which integer reads take at their level.
bool decodesToFloats(int format)
{
    switch (format & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_FLOAT:
    case SF_FORMAT_DOUBLE:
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

/// A float as an integer at its level: 1.0 full scale, beyond it clipped, NaN silence.
template <class T> T atLevel(double value)
{
    constexpr double kFullScale = double(std::numeric_limits<T>::max()) + 1.0;
    if (std::isnan(value)) {
        return 0;
    }
    return T(std::clamp(std::nearbyint(value * kFullScale), -kFullScale, kFullScale - 1));
}

/// Reads the file by its path as a user of the library would: all its frames in one read, to
/// the last frame it decodes.
Decoded decodeByTheLibrary(const Row &row)
{
    Decoded decoded;
    SF_INFO info{};
    SNDFILE *file = sf_open(row.path.c_str(), SFM_READ, &info);
    if (!file) {
        decoded.refused = sf_strerror(nullptr);
        return decoded;
    }
    decoded.channels = info.channels;
    decoded.rate = info.samplerate;
    decoded.samples = readInOrder(file, info, std::nullopt);
    const auto ch = std::size_t(info.channels);
    decoded.frames = sf_count_t(decoded.samples.size() / ch);
    decoded.doubles = readAllAs<double>(row.path);
    if (decodesToFloats(row.format)) {
        for (const double sample : decoded.doubles) {
            decoded.shorts.push_back(atLevel<short>(sample));
            decoded.ints.push_back(atLevel<int>(sample));
        }
    } else {
        decoded.shorts = readAllAs<short>(row.path);
        decoded.ints = readAllAs<int>(row.path);
    }
    // Where the library's own smaller reads and seeks part from that: said beside a reader's
    // misread, which it may only pass on.
    for (const sf_count_t size : kBufferFrames) {
        SF_INFO again{};
        SNDFILE *other = sf_open(row.path.c_str(), SFM_READ, &again);
        if (!other || readInOrder(other, again, size) != decoded.samples) {
            decoded.ownReadMisreads.push_back(size);
        }
        if (other) {
            sf_close(other);
        }
    }
    for (const sf_count_t target : seekTargets(decoded)) {
        std::vector<float> span(std::size_t(kSeekSpan + 2) * ch);
        const sf_count_t wanted = std::min(kSeekSpan, decoded.frames - target);
        if (sf_seek(file, target, SEEK_SET) != target ||
            sf_readf_float(file, span.data(), wanted) != wanted ||
            !std::equal(span.begin(), span.begin() + std::ptrdiff_t(std::size_t(wanted) * ch),
                        decoded.samples.begin() + std::ptrdiff_t(std::size_t(target) * ch))) {
            decoded.ownSeekMisreads.push_back(target);
        }
    }
    sf_close(file);
    return decoded;
}

/// How far a sample read after a seek may lie from the same sample read in order, of full
/// scale: not at all, but in MPEG audio, whose filter banks round their sums as the phase they
/// started decoding in leaves them: a few units of a float's last place at full scale.
float seekTolerance(const Row &row)
{
    return (row.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_MPEG ? 0x1p-20f : 0.0f;
}

template <class T> constexpr const char *kTypeName = std::is_same_v<T, float>    ? "float"
                                                     : std::is_same_v<T, double> ? "double"
                                                     : std::is_same_v<T, short>  ? "short"
                                                                                 : "int";

/// Where `got`, read from sample `from` on, first parts from the library's samples of its type
/// by more than `tolerance` of full scale (and an integer's rounding).
template <class T>
std::string compareAs(const std::vector<T> &got, const Decoded &library, std::size_t from, float tolerance)
{
    const std::vector<T> &want = samplesOf<T>(library);
    const double most = std::is_floating_point_v<T>
                            ? double(tolerance)
                            : double(tolerance) * (double(std::numeric_limits<T>::max()) + 1.0) + (tolerance > 0);
    const auto ch = std::size_t(library.channels);
    for (std::size_t i = 0; i < got.size(); ++i) {
        if (from + i >= want.size()) {
            return "reads past the end as " + std::string(kTypeName<T>);
        }
        if (!(std::fabs(double(got[i]) - double(want[from + i])) <= most)) {
            return "frame " + std::to_string((from + i) / ch) + " channel " + std::to_string((from + i) % ch) +
                   " reads as " + kTypeName<T> + " " + std::to_string(got[i]) + " where the library gives " +
                   std::to_string(want[from + i]);
        }
    }
    return "";
}

/// Calls `check` with a sample of each type a reader hands over.
template <class Check> std::string forEachType(Check &&check)
{
    for (auto wrong : {check(float{}), check(double{}), check(short{}), check(int{})}) {
        if (!wrong.empty()) {
            return wrong;
        }
    }
    return "";
}

std::string number(double value)
{
    std::ostringstream text;
    text << std::setprecision(9) << value;
    return text.str();
}

/// Where interleaved samples read from sample `from` on first part from the library's: empty
/// where they never do; `toTheEnd` says whether they must run to the end of the file.
std::string compare(const std::vector<float> &got, const Decoded &library, std::size_t from, bool toTheEnd,
                    float tolerance = 0)
{
    const std::size_t ch = std::size_t(library.channels);
    const std::size_t held = library.samples.size() - std::min(from, library.samples.size());
    for (std::size_t i = 0; i < std::min(got.size(), held); ++i) {
        const float want = library.samples[from + i];
        if (!(std::fabs(got[i] - want) <= tolerance)) {
            const std::size_t k = from + i;
            return "frame " + std::to_string(k / ch) + " channel " + std::to_string(k % ch) + " reads " +
                   number(got[i]) + " where the library decodes " + number(want);
        }
    }
    if (got.size() > held || (toTheEnd && got.size() < held)) {
        return "reads " + std::to_string(got.size() / ch) + " frames where the library decodes " +
               std::to_string(held / ch);
    }
    return "";
}

std::string shapeOf(int channels, double rate, sf_count_t frames, const Decoded &library)
{
    if (channels != library.channels || rate != library.rate || frames != library.frames) {
        return "opens as " + std::to_string(channels) + " channels at " + number(rate) + " Hz, " +
               std::to_string(frames) + " frames, where the library reads " +
               std::to_string(library.channels) + " at " + std::to_string(library.rate) + " Hz, " +
               std::to_string(library.frames) + " frames";
    }
    return "";
}

std::string seekNote(const Decoded &library, sf_count_t target)
{
    const auto &own = library.ownSeekMisreads;
    return std::find(own.begin(), own.end(), target) != own.end()
               ? " (the library's own seek there misreads too)"
               : "";
}

std::string inOrder(const Decoded &library, sf_count_t size)
{
    const auto &own = library.ownReadMisreads;
    return "in order with buffers of " + std::to_string(size) + " frames" +
           (std::find(own.begin(), own.end(), size) != own.end()
                ? " (the library's own reads of " + std::to_string(size) + " differ too)"
                : "");
}

/// Frames a reader may hand over in all before it is said to read on past the end.
std::size_t mostSamples(const Decoded &library, sf_count_t buffer)
{
    return std::size_t(library.frames + buffer + kGuardFrames) * std::size_t(library.channels);
}

bool guardTouched(const std::vector<float> &buffer, std::size_t asked)
{
    return std::any_of(buffer.begin() + std::ptrdiff_t(asked), buffer.end(),
                       [](float v) { return v != kUntouched; });
}

// MARK: - The readers

/// Reads `frames` from where `file` stands in type `T`: what differs from the library's there.
template <class T>
std::string readAs(sp::SoundFile &file, const Decoded &library, sf_count_t frames, float tolerance)
{
    const auto ch = std::size_t(library.channels);
    const sf_count_t at = file.frame(), expected = std::min(frames, library.frames - at);
    std::vector<T> got(std::size_t(frames) * ch);
    const sf_count_t read = file.read(got.data(), frames);
    if (read != expected) {
        return "reads " + std::to_string(read) + " frames as " + kTypeName<T> + " of " + std::to_string(expected);
    }
    got.resize(std::size_t(read) * ch);
    return compareAs(got, library, std::size_t(at) * ch, tolerance);
}

/// In order in each type alone, then with buffers of every type in turn, then after each seek
/// in every type.
std::string readsInEveryType(const Row &row, const Decoded &library)
{
    SF_INFO info{};
    std::string error;
    auto alone = forEachType([&](auto sample) -> std::string {
        using T = decltype(sample);
        auto file = sp::SoundFile::open(row.path.c_str(), info, error);
        std::string wrong = file ? "" : "refuses it when opened again: " + error;
        while (file && wrong.empty() && file->frame() < library.frames) {
            wrong = readAs<T>(*file, library, 4096, 0);
        }
        return wrong.empty() ? "" : std::string("in order as ") + kTypeName<T> + ": " + wrong;
    });
    if (!alone.empty()) {
        return alone;
    }
    auto file = sp::SoundFile::open(row.path.c_str(), info, error);
    if (!file) {
        return "refuses it when opened again: " + error;
    }
    constexpr sf_count_t kTurns[] = {3, 100, 1023, 1, 4096, 2, 777};
    for (std::size_t turn = 0; file->frame() < library.frames; ++turn) {
        const sf_count_t at = file->frame(), size = kTurns[turn % std::size(kTurns)];
        std::string wrong;
        switch (turn % 4) {
        case 0: wrong = readAs<float>(*file, library, size, 0); break;
        case 1: wrong = readAs<short>(*file, library, size, 0); break;
        case 2: wrong = readAs<int>(*file, library, size, 0); break;
        default: wrong = readAs<double>(*file, library, size, 0); break;
        }
        if (!wrong.empty()) {
            return "in order in buffers of every type, at frame " + std::to_string(at) + ": " + wrong;
        }
    }
    for (const sf_count_t target : seekTargets(library)) {
        auto wrong = forEachType([&](auto sample) -> std::string {
            using T = decltype(sample);
            if (!file->seek(target)) {
                return "it fails";
            }
            return readAs<T>(*file, library, kSeekSpan, seekTolerance(row));
        });
        if (!wrong.empty()) {
            return "after seek(" + std::to_string(target) + ")" + seekNote(library, target) + ": " + wrong;
        }
    }
    return "";
}

/// Cut to nothing once two fifths are read: what is handed over after must be the file's own
/// frames, and a read that ends early says the file was cut.
std::string cutWhileRead(const Row &row, const Decoded &library)
{
    if ((row.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_SD2) {
        return ""; // its description lies beside it, by its name
    }
    const fs::path copy = row.path.parent_path() / ("cut-" + row.path.filename().string());
    fs::copy_file(row.path, copy, fs::copy_options::overwrite_existing);
    SF_INFO info{};
    std::string error;
    auto file = sp::SoundFile::open(copy.c_str(), info, error);
    const auto ch = std::size_t(library.channels);
    std::vector<float> all;
    std::string wrong = file ? "" : "refuses a copy of it: " + error;
    for (bool cut = false; file;) {
        if (!cut && sf_count_t(all.size() / ch) >= library.frames * 2 / 5) {
            fs::resize_file(copy, 0);
            cut = true;
        }
        std::vector<float> buffer(1000 * ch);
        const sf_count_t got = file->read(buffer.data(), 1000);
        all.insert(all.end(), buffer.begin(), buffer.begin() + std::ptrdiff_t(std::size_t(std::max<sf_count_t>(got, 0)) * ch));
        if (got <= 0) {
            break;
        }
    }
    if (file && wrong.empty()) {
        wrong = compare(all, library, 0, false);
        if (wrong.empty() && sf_count_t(all.size() / ch) < library.frames && !file->failed()) {
            wrong = "reads " + std::to_string(all.size() / ch) + " frames of " + std::to_string(library.frames) +
                    " and says nothing failed";
        }
    }
    fs::remove(copy);
    return wrong.empty() ? "" : "cut to nothing while it is read: " + wrong;
}

std::string throughSoundFile(const Row &row, const Decoded &library, const std::optional<Refusal> &refusal)
{
    const auto open = [&](SF_INFO &info, std::string &error) {
        return sp::SoundFile::open(row.path.c_str(), info, error);
    };
    SF_INFO info{};
    std::string error;
    auto file = open(info, error);
    if (refusal) {
        return file ? "opens a file it should refuse (" + refusal->why + ")" : "";
    }
    if (!file) {
        return "refuses it: " + error;
    }
    if (auto wrong = shapeOf(info.channels, info.samplerate, file->frames(), library); !wrong.empty()) {
        return wrong;
    }
    const std::size_t ch = std::size_t(info.channels);
    for (const sf_count_t size : kBufferFrames) {
        if (!(file = open(info, error))) {
            return "refuses it when opened again: " + error;
        }
        std::vector<float> all, buffer(std::size_t(size + kGuardFrames) * ch);
        for (;;) {
            std::fill(buffer.begin(), buffer.end(), kUntouched);
            const sf_count_t got = file->read(buffer.data(), size);
            // Said only on a failure: saying it on every read of a frame costs more than the read.
            const auto where = [&] {
                return inOrder(library, size) + ", at frame " + std::to_string(all.size() / ch) + ": ";
            };
            if (got < 0 || got > size || guardTouched(buffer, std::size_t(size) * ch)) {
                return where() + "read(" + std::to_string(size) + ") returns " + std::to_string(got) +
                       (got > size ? "" : " and writes past the frames it was asked for");
            }
            all.insert(all.end(), buffer.begin(), buffer.begin() + std::ptrdiff_t(std::size_t(got) * ch));
            if (file->frame() != sf_count_t(all.size() / ch)) {
                return where() + "frame() says " + std::to_string(file->frame()) + " after " +
                       std::to_string(all.size() / ch) + " frames read";
            }
            if (got == 0 || all.size() > mostSamples(library, size)) {
                break;
            }
        }
        if (auto wrong = compare(all, library, 0, true); !wrong.empty()) {
            return inOrder(library, size) + ": " + wrong;
        }
    }
    if (!(file = open(info, error))) {
        return "refuses it when opened again: " + error;
    }
    for (const sf_count_t target : seekTargets(library)) {
        const std::string where =
            "after seek(" + std::to_string(target) + ")" + seekNote(library, target) + ": ";
        if (!file->seek(target)) {
            return where + "it fails";
        }
        if (file->frame() != target) {
            return where + "frame() says " + std::to_string(file->frame());
        }
        std::vector<float> buffer(std::size_t(kSeekSpan + kGuardFrames) * ch, kUntouched);
        const sf_count_t got = file->read(buffer.data(), kSeekSpan);
        if (got < 0 || got > kSeekSpan || guardTouched(buffer, std::size_t(kSeekSpan) * ch)) {
            return where + "read(" + std::to_string(kSeekSpan) + ") returns " + std::to_string(got) +
                   (got > kSeekSpan ? "" : " and writes past the frames it was asked for");
        }
        buffer.resize(std::size_t(got) * ch);
        if (got != std::min(kSeekSpan, library.frames - target)) {
            return where + "reads " + std::to_string(got) + " frames of " +
                   std::to_string(std::min(kSeekSpan, library.frames - target));
        }
        if (auto wrong = compare(buffer, library, std::size_t(target) * ch, false, seekTolerance(row));
            !wrong.empty()) {
            return where + wrong;
        }
    }
    return readsInEveryType(row, library) + cutWhileRead(row, library);
}

/// Where a reader was when it threw. Worded only then: wording it on every read of a frame
/// costs more than the read.
struct Place {
    const Decoded &library;
    std::string phase = "opening it";
    sf_count_t buffer = 0; ///< reading in order with buffers of this many frames
    std::size_t frame = 0;
    std::string text() const
    {
        return buffer > 0 ? "reading " + inOrder(library, buffer) + ", at frame " + std::to_string(frame)
                          : phase;
    }
    void is(std::string now)
    {
        phase = std::move(now);
        buffer = 0;
    }
};

std::string describe(const NSError &error)
{
    return "NSError " + std::to_string(error.code()) + " \"" + error.localizedDescription() + "\"";
}

/// The buffer's frames, interleaved.
void append(std::vector<float> &all, const AVAudioPCMBuffer &buffer)
{
    const auto ch = buffer.format().channelCount();
    for (AVAudioFrameCount i = 0; i < buffer.frameLength(); ++i) {
        for (AVAudioChannelCount c = 0; c < ch; ++c) {
            all.push_back(buffer.floatChannelData()[c][i]);
        }
    }
}

/// After each seek, in each processing format but floats.
std::string seeksInOtherFormats(const Row &row, const Decoded &library, Place &step)
{
    const auto inFormat = [&](auto sample, AVAudioCommonFormat common) -> std::string {
        using T = decltype(sample);
        step.is(std::string("opening it as ") + kTypeName<T>);
        AVAudioFile file(forReading, row.path, common, false);
        auto buffer = AVAudioPCMBuffer::make(file.processingFormat(), AVAudioFrameCount(kSeekSpan));
        const auto ch = std::size_t(library.channels);
        for (const sf_count_t target : seekTargets(library)) {
            step.is(std::string("as ") + kTypeName<T> + " after setFramePosition(" + std::to_string(target) + ")" +
                    seekNote(library, target));
            file.setFramePosition(target);
            file.read(*buffer);
            std::vector<T> got;
            for (AVAudioFrameCount i = 0; i < buffer->frameLength(); ++i) {
                for (std::size_t c = 0; c < ch; ++c) {
                    got.push_back(static_cast<const T *>(buffer->audioBufferList()->mBuffers[c].mData)[i]);
                }
            }
            if (sf_count_t(buffer->frameLength()) != std::min(kSeekSpan, library.frames - target)) {
                return step.text() + ": reads " + std::to_string(buffer->frameLength()) + " frames";
            }
            if (auto wrong = compareAs(got, library, std::size_t(target) * ch, seekTolerance(row)); !wrong.empty()) {
                return step.text() + ": " + wrong;
            }
        }
        return "";
    };
    for (auto wrong : {inFormat(short{}, AVAudioCommonFormat::pcmFormatInt16),
                       inFormat(int{}, AVAudioCommonFormat::pcmFormatInt32),
                       inFormat(double{}, AVAudioCommonFormat::pcmFormatFloat64)}) {
        if (!wrong.empty()) {
            return wrong;
        }
    }
    return "";
}

std::string throughAVAudioFile(const Row &row, const Decoded &library, const std::optional<Refusal> &refusal)
{
    Place step{library};
    try {
        auto file = std::make_unique<AVAudioFile>(forReading, row.path);
        if (refusal) {
            return "opens a file it should refuse (" + refusal->why + ")";
        }
        const AVAudioFormat &format = file->processingFormat();
        if (format.commonFormat() != AVAudioCommonFormat::pcmFormatFloat32 || format.isInterleaved()) {
            return "its processing format is not 32-bit float deinterleaved";
        }
        if (auto wrong = shapeOf(int(format.channelCount()), format.sampleRate(), file->length(), library);
            !wrong.empty()) {
            return wrong;
        }
        const std::size_t ch = format.channelCount();
        for (const sf_count_t capacity : kBufferFrames) {
            step.is("opening it again");
            file = std::make_unique<AVAudioFile>(forReading, row.path);
            auto buffer = AVAudioPCMBuffer::make(file->processingFormat(), AVAudioFrameCount(capacity));
            std::vector<float> all;
            for (;;) {
                step.buffer = capacity;
                step.frame = all.size() / ch;
                file->read(*buffer);
                if (buffer->frameLength() > buffer->frameCapacity()) {
                    return step.text() + ": reads " + std::to_string(buffer->frameLength()) + " frames";
                }
                append(all, *buffer);
                if (file->framePosition() != AVAudioFramePosition(all.size() / ch)) {
                    return step.text() + ": framePosition() says " + std::to_string(file->framePosition()) +
                           " after " + std::to_string(all.size() / ch) + " frames read";
                }
                if (buffer->frameLength() == 0 || all.size() > mostSamples(library, capacity)) {
                    break;
                }
            }
            if (auto wrong = compare(all, library, 0, true); !wrong.empty()) {
                return inOrder(library, capacity) + ": " + wrong;
            }
        }
        step.is("opening it again");
        file = std::make_unique<AVAudioFile>(forReading, row.path);
        auto buffer = AVAudioPCMBuffer::make(file->processingFormat(), AVAudioFrameCount(kSeekSpan));
        for (const sf_count_t target : seekTargets(library)) {
            step.is("after setFramePosition(" + std::to_string(target) + ")" + seekNote(library, target));
            file->setFramePosition(target);
            if (file->framePosition() != target) {
                return step.text() + ": framePosition() says " + std::to_string(file->framePosition());
            }
            file->read(*buffer);
            std::vector<float> got;
            append(got, *buffer);
            if (sf_count_t(buffer->frameLength()) != std::min(kSeekSpan, library.frames - target)) {
                return step.text() + ": reads " + std::to_string(buffer->frameLength()) + " frames of " +
                       std::to_string(std::min(kSeekSpan, library.frames - target));
            }
            if (auto wrong = compare(got, library, std::size_t(target) * ch, false, seekTolerance(row));
                !wrong.empty()) {
                return step.text() + ": " + wrong;
            }
        }
        return seeksInOtherFormats(row, library, step);
    } catch (const NSError &error) {
        // Any error will do for a file the library does not read; the refusal is the reader's.
        return refusal ? "" : describe(error) + " " + step.text();
    } catch (const std::exception &error) {
        return std::string("throws an exception that is no NSError, \"") + error.what() + "\", " +
               step.text();
    }
}

/// What the media decoder takes by its name, or a WAV whatever its name.
bool decoderTakesByName(const fs::path &path)
{
    std::string extension = path.extension().string();
    extension = extension.empty() ? extension : extension.substr(1);
    for (const char *known : {"wav", "aif", "aiff", "aifc", "caf", "au", "snd", "mp3", ""}) {
        if (extension == known) {
            return true;
        }
    }
    char head[12] = {};
    std::ifstream(path, std::ios::binary).read(head, sizeof head);
    const bool form = std::memcmp(head, "RIFF", 4) == 0 || std::memcmp(head, "RIFX", 4) == 0 ||
                      std::memcmp(head, "RF64", 4) == 0;
    return form && std::memcmp(head + 8, "WAVE", 4) == 0;
}

std::string throughMediaDecoder(const Row &row, const Decoded &library, const std::optional<Refusal> &refusal)
{
    Place step{library};
    try {
        auto decoder = MediaDecoder::open(row.path);
        if (refusal) {
            return "opens a file it should refuse (" + refusal->why + ")";
        }
        if (auto wrong =
                shapeOf(int(decoder->channels()), decoder->sampleRate(), decoder->frameCount(), library);
            !wrong.empty()) {
            return wrong;
        }
        const std::size_t ch = decoder->channels();
        for (const sf_count_t size : kBufferFrames) {
            step.is("opening it again");
            decoder = MediaDecoder::open(row.path);
            std::vector<float> all, buffer(std::size_t(size + kGuardFrames) * ch);
            for (;;) {
                step.buffer = size;
                step.frame = all.size() / ch;
                std::fill(buffer.begin(), buffer.end(), kUntouched);
                const std::size_t got = decoder->read(buffer.data(), std::size_t(size));
                if (got > std::size_t(size) || guardTouched(buffer, std::size_t(size) * ch)) {
                    return step.text() + ": read(" + std::to_string(size) + ") returns " +
                           std::to_string(got) +
                           (got > std::size_t(size) ? "" : " and writes past the frames it was asked for");
                }
                all.insert(all.end(), buffer.begin(), buffer.begin() + std::ptrdiff_t(got * ch));
                if (got == 0 || all.size() > mostSamples(library, size)) {
                    break;
                }
            }
            if (auto wrong = compare(all, library, 0, true); !wrong.empty()) {
                return inOrder(library, size) + ": " + wrong;
            }
        }
        return "";
    } catch (const NSError &error) {
        if (!refusal) {
            return describe(error) + " " + step.text();
        }
        const std::string extension = row.path.extension().string().erase(0, 1);
        if (refusal->byDesign &&
            (error.code() != kAudioFileUnsupportedFileTypeError ||
             error.localizedDescription().find('"' + extension + '"') == std::string::npos)) {
            return "refuses it with " + describe(error) + ", not as a type it does not read";
        }
        return "";
    } catch (const std::exception &error) {
        return std::string("throws an exception that is no NSError, \"") + error.what() + "\", " +
               step.text();
    }
}

std::string throughStreamingReader(const Row &row, const Decoded &library,
                                   const std::optional<Refusal> &refusal)
{
    sp_data *sp = nullptr;
    sp_create(&sp);
    sp_wavin *reader = nullptr;
    sp_wavin_create(&reader);
    const auto result = [&]() -> std::string {
        const bool opened = sp_wavin_init(sp, reader, row.path.c_str()) == SP_OK;
        if (refusal) {
            return opened ? "opens a file it should refuse (" + refusal->why + ")" : "";
        }
        if (!opened) {
            return "sp_wavin_init refuses it";
        }
        const auto ch = std::size_t(std::max<uint16_t>(reader->channels, 1));
        if (auto wrong = shapeOf(reader->channels, reader->sample_rate,
                                 sf_count_t(reader->total_samples / ch), library);
            !wrong.empty() || reader->total_samples % ch != 0) {
            return wrong.empty() ? "its count of samples is no whole number of frames" : wrong;
        }
        std::vector<float> all(reader->total_samples);
        for (std::size_t i = 0; i < all.size(); ++i) {
            sp_wavin_get_sample(sp, reader, &all[i], float(i));
        }
        if (auto wrong = compare(all, library, 0, true); !wrong.empty()) {
            return "in order: " + wrong;
        }
        // Jumps land on an odd frame's last channel, so that a fill starts inside a frame.
        for (const sf_count_t target : seekTargets(library)) {
            const std::size_t from = std::size_t(target) * ch + (target % 2 == 1 ? ch - 1 : 0);
            sp_wavin_seek(sp, reader, from);
            std::vector<float> got(std::min(std::size_t(kSeekSpan) * ch, all.size() - from));
            for (std::size_t i = 0; i < got.size(); ++i) {
                sp_wavin_get_sample(sp, reader, &got[i], float(from + i));
            }
            if (auto wrong = compare(got, library, from, false, seekTolerance(row)); !wrong.empty()) {
                return "after a jump to sample " + std::to_string(from) + seekNote(library, target) + ": " +
                       wrong;
            }
        }
        return "";
    }();
    sp_wavin_destroy(&reader);
    sp_destroy(&sp);
    return result;
}

struct KernelDeleter {
    void operator()(void *kernel) const { delete static_cast<SXDSPBase *>(kernel); }
};

std::string throughSamplerLoader(const Row &row, const Decoded &library,
                                 const std::optional<Refusal> &refusal)
{
    std::unique_ptr<void, KernelDeleter> dsp{createSXSamplerDSP(2, 44100)};
    SXSampleFileDescriptor file{samplertest::wholeKeyboard(60, 261.6f, false), row.path.c_str(), 0};
    std::string failure;
    const bool loaded = doSXSamplerLoadPCMFile(dsp.get(), &file, &failure);
    if (refusal) {
        if (loaded) {
            return "loads a file it should refuse (" + refusal->why + ")";
        }
        return failure.empty() ? "refuses it without saying why" : "";
    }
    if (!loaded) {
        return "refuses it: " + failure;
    }
    doSXSamplerBuildKeyMap(dsp.get());
    auto &kernel = *static_cast<SXSamplerDSP *>(static_cast<SXDSPBase *>(dsp.get()));
    const SonorixCore::SampleBuffer *sample = kernel.lookupSample(60, 100);
    if (!sample) {
        return "loads no sample";
    }
    if (auto wrong = shapeOf(sample->channelCount, sample->sampleRate, sample->sampleCount, library);
        !wrong.empty()) {
        return wrong;
    }
    std::vector<float> all;
    for (int i = 0; i < sample->sampleCount; ++i) {
        for (int c = 0; c < sample->channelCount; ++c) {
            all.push_back(sample->frame(c, i));
        }
    }
    return compare(all, library, 0, true);
}

// MARK: - What each reader takes

bool isLinearPCMInWavOrAiff(int format)
{
    const int major = format & SF_FORMAT_TYPEMASK, subtype = format & SF_FORMAT_SUBMASK;
    const bool container = major == SF_FORMAT_WAV || major == SF_FORMAT_WAVEX || major == SF_FORMAT_RF64 ||
                           major == SF_FORMAT_AIFF;
    const bool pcm = subtype == SF_FORMAT_PCM_S8 || subtype == SF_FORMAT_PCM_U8 ||
                     subtype == SF_FORMAT_PCM_16 || subtype == SF_FORMAT_PCM_24 ||
                     subtype == SF_FORMAT_PCM_32 || subtype == SF_FORMAT_FLOAT || subtype == SF_FORMAT_DOUBLE;
    return container && pcm;
}

struct Reader {
    const char *name;
    /// Why it refuses a file the library reads, by its design; none where it must read it.
    std::function<std::optional<std::string>(const Row &)> refusesByDesign;
    /// What went wrong reading it, or refusing it; empty where nothing did.
    std::function<std::string(const Row &, const Decoded &, const std::optional<Refusal> &)> check;
};

const Reader kReaders[] = {
    {"SoundFile", [](const Row &) { return std::optional<std::string>(); }, throughSoundFile},
    {"AVAudioFile", [](const Row &) { return std::optional<std::string>(); }, throughAVAudioFile},
    {"MediaDecoder",
     [](const Row &row) {
         return decoderTakesByName(row.path) ? std::nullopt
                                             : std::optional<std::string>("it knows no such name");
     },
     throughMediaDecoder},
    {"sp_wavin", [](const Row &) { return std::optional<std::string>(); }, throughStreamingReader},
    {"sampler",
     [](const Row &row) {
         return isLinearPCMInWavOrAiff(row.format)
                    ? std::nullopt
                    : std::optional<std::string>("not linear PCM in WAV or AIFF");
     },
     throughSamplerLoader},
};
constexpr std::size_t kReaderCount = std::size(kReaders);

std::optional<Refusal> refusalOf(const Reader &reader, const Row &row, const Decoded &library)
{
    if (library.refused) {
        return Refusal{"the library does not read it: " + *library.refused, false};
    }
    if (auto why = reader.refusesByDesign(row)) {
        return Refusal{*why, true};
    }
    return std::nullopt;
}

std::string describeEnd(int status)
{
    if (WIFSIGNALED(status)) {
        const int signal = WTERMSIG(status);
        return signal == SIGALRM ? "hangs" : std::string("crashes: ") + strsignal(signal);
    }
    return "ends the program with status " + std::to_string(WEXITSTATUS(status)) + " (see the report above)";
}

/// A row of the table, written and read by the library.
struct Case {
    Row row;
    Decoded library;
};

/// What each reader made of each row (cell row × readers + reader), empty where it did as it
/// should. The readers run in a child process, so that one that crashes, hangs or trips a
/// sanitizer fails its own cell and the rest still run: a child runs on from the cell after.
std::vector<std::string> runReaders(const std::vector<Case> &cases)
{
    const std::size_t cells = cases.size() * kReaderCount;
    std::vector<std::string> results(cells);
    std::size_t next = 0;
    while (next < cells) {
        int pipeEnds[2];
        if (::pipe(pipeEnds) != 0) {
            ADD_FAILURE() << "no pipe";
            return results;
        }
        std::fflush(nullptr);
        const pid_t child = ::fork();
        if (child == 0) {
            ::close(pipeEnds[0]);
            for (std::size_t cell = next; cell < cells; ++cell) {
                const Case &c = cases[cell / kReaderCount];
                const Reader &reader = kReaders[cell % kReaderCount];
                if (!c.row.unwritten.empty()) {
                    continue;
                }
                ::alarm(30);
                const std::string result =
                    reader.check(c.row, c.library, refusalOf(reader, c.row, c.library));
                const std::uint32_t header[2] = {std::uint32_t(cell), std::uint32_t(result.size())};
                if (::write(pipeEnds[1], header, sizeof header) != sizeof header ||
                    ::write(pipeEnds[1], result.data(), result.size()) != ssize_t(result.size())) {
                    ::_exit(3);
                }
            }
            ::_exit(0);
        }
        ::close(pipeEnds[1]);
        std::string bytes;
        char chunk[4096];
        for (ssize_t got; (got = ::read(pipeEnds[0], chunk, sizeof chunk)) > 0;) {
            bytes.append(chunk, std::size_t(got));
        }
        ::close(pipeEnds[0]);
        int status = 0;
        ::waitpid(child, &status, 0);
        std::size_t answered = next;
        for (std::size_t at = 0; at + 8 <= bytes.size();) {
            std::uint32_t header[2];
            std::memcpy(header, bytes.data() + at, sizeof header);
            if (at + 8 + header[1] > bytes.size()) {
                break;
            }
            results[header[0]] = bytes.substr(at + 8, header[1]);
            answered = header[0] + 1;
            at += 8 + header[1];
        }
        if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
            break;
        }
        // The cell after the last answered one ended the child (rows not written are skipped).
        while (answered < cells && !cases[answered / kReaderCount].row.unwritten.empty()) {
            ++answered;
        }
        if (answered < cells) {
            results[answered] = describeEnd(status);
        }
        next = answered + 1;
    }
    return results;
}

/// Reads every row through every reader, fails each reader's misreads and prints the table.
void readTable(std::vector<Row> rows, int channels)
{
    std::vector<Case> cases;
    for (Row &row : rows) {
        Decoded library = row.unwritten.empty() ? decodeByTheLibrary(row) : Decoded{};
        cases.push_back({std::move(row), std::move(library)});
    }
    ASSERT_FALSE(cases.empty()) << "the library names no format it writes";
    const auto results = runReaders(cases);

    std::ostringstream table;
    table << std::left << std::setw(62) << "format / encoding" << std::setw(7) << "rate" << std::setw(8)
          << "frames";
    for (const Reader &reader : kReaders) {
        table << std::setw(14) << reader.name;
    }
    table << "\n";
    for (std::size_t r = 0; r < cases.size(); ++r) {
        const auto &[row, library] = cases[r];
        table << std::setw(62) << row.name;
        if (!row.unwritten.empty()) {
            table << "not written: " << row.unwritten << "\n";
            continue;
        }
        table << std::setw(7) << row.rate << std::setw(8)
              << (library.refused ? std::string("-") : std::to_string(library.frames));
        for (std::size_t i = 0; i < kReaderCount; ++i) {
            const std::string &result = results[r * kReaderCount + i];
            table << std::setw(14)
                  << (!result.empty()                        ? "FAILS"
                      : refusalOf(kReaders[i], row, library) ? "refuses"
                                                             : "reads");
            if (!result.empty()) {
                ADD_FAILURE() << row.name << ", " << channels << " channel" << (channels > 1 ? "s" : "")
                              << " at " << row.rate << " Hz (" << row.path.filename().string() << "), "
                              << kReaders[i].name << ": " << result;
            }
        }
        if (library.refused) {
            table << "  the library does not read it: " << *library.refused;
        }
        table << "\n";
    }
    std::cout << table.str() << std::flush;
}

class EveryFormatReaders : public testing::TestWithParam<int> {};

TEST_P(EveryFormatReaders, ReadEveryFileTheLibraryReadsAsItDoesAndRefuseOnlyByDesign)
{
    const int channels = GetParam();
    sxtest::ScratchFolder folder;
    readTable(everyFormat(folder.path(), channels), channels);
}

/// The encodings of a fixed rate, whose count is bounded by their bytes, and those whose seeks
/// land a stretch before their frame: long enough to pass the bound's slack and the seeks'
/// stretch, loud enough that lossy decoders overshoot full scale.
bool longAndLoud(int format)
{
    const int major = format & SF_FORMAT_TYPEMASK, subtype = format & SF_FORMAT_SUBMASK;
    constexpr int kEncodings[] = {
        SF_FORMAT_GSM610,       SF_FORMAT_IMA_ADPCM,    SF_FORMAT_MS_ADPCM, SF_FORMAT_NMS_ADPCM_16,
        SF_FORMAT_NMS_ADPCM_24, SF_FORMAT_NMS_ADPCM_32, SF_FORMAT_G721_32,  SF_FORMAT_G723_24,
        SF_FORMAT_G723_40,      SF_FORMAT_DWVW_12,      SF_FORMAT_DWVW_16,  SF_FORMAT_DWVW_24,
        SF_FORMAT_VOX_ADPCM,    SF_FORMAT_PCM_S8,       SF_FORMAT_PCM_U8,   SF_FORMAT_DPCM_8,
        SF_FORMAT_DPCM_16,      SF_FORMAT_VORBIS,       SF_FORMAT_OPUS,     SF_FORMAT_MPEG_LAYER_III,
    };
    return major == SF_FORMAT_SDS || (major == SF_FORMAT_PAF && subtype == SF_FORMAT_PCM_24) ||
           std::find(std::begin(kEncodings), std::end(kEncodings), subtype) != std::end(kEncodings);
}

TEST(LongLoudFormatReaders, ReadEveryFixedRateEncodingPastItsBoundsSlackAndEveryStretchedSeek)
{
    sxtest::ScratchFolder folder;
    readTable(everyFormat(folder.path(), 1, longAndLoud, 100'000), 1);
}

INSTANTIATE_TEST_SUITE_P(EveryWrittenFormat, EveryFormatReaders, testing::Values(1, 2),
                         [](const testing::TestParamInfo<int> &info) {
                             return info.param == 1 ? std::string("Mono") : std::string("Stereo");
                         });

/// A file of `frames` loud frames, mono, in `format` at its first rate the library writes.
Row writeLoud(const fs::path &path, int format, sf_count_t frames)
{
    Row row;
    row.format = format;
    row.channels = 1;
    row.path = path;
    row.frames = frames;
    row.loud = true;
    write(row);
    return row;
}

// A seek decodes a short stretch before its frame, never the file before it: 100 seeks, each
// read on for 1,024 frames, in ten minutes of sound have the library decode less than a quarter
// of the file (in the 75 s SDS holds, a few thousand frames a seek), through the sound file, the audio file and the streaming reader.
TEST(SoundFileSeeks, DecodeAShortStretchBeforeTheirFrameWhereverTheyLand)
{
    sxtest::ScratchFolder folder;
    constexpr sf_count_t kFrames = 8000 * 600, kSpan = 1024;
    const struct {
        const char *name;
        int format;
    } files[] = {
        {"vorbis.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS}, {"opus.opus", SF_FORMAT_OGG | SF_FORMAT_OPUS},
        {"layer3.mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III}, {"pcm.sds", SF_FORMAT_SDS | SF_FORMAT_PCM_16},
        {"pcm24.paf", SF_FORMAT_PAF | SF_FORMAT_PCM_24},
    };
    for (const auto &file : files) {
        SCOPED_TRACE(file.name);
        const Row row = writeLoud(folder.path() / file.name, file.format, kFrames);
        ASSERT_TRUE(row.unwritten.empty()) << row.unwritten;
        SF_INFO info{};
        std::string error;
        auto sound = sp::SoundFile::open(row.path.c_str(), info, error);
        ASSERT_TRUE(sound) << error;
        // SDS holds no more than 75 s of it: there, a short stretch a seek.
        const sf_count_t frames = sound->frames(), most = std::max<sf_count_t>(frames / 4, 100 * 8192);
        ASSERT_GT(frames, kFrames / 10);
        std::vector<sf_count_t> targets;
        std::mt19937 random(7);
        for (int i = 0; i < 100; ++i) {
            targets.push_back(sf_count_t(random() % std::uint32_t(frames - kSpan)));
        }
        std::vector<float> span(kSpan);
        const auto decodedBy = [&](auto &&seekAndRead) {
            const std::uint64_t before = sp::SoundFile::decoded();
            for (const sf_count_t target : targets) {
                seekAndRead(target);
            }
            return sp::SoundFile::decoded() - before;
        };
        EXPECT_LT(decodedBy([&](sf_count_t target) {
                      ASSERT_TRUE(sound->seek(target));
                      ASSERT_EQ(sound->read(span.data(), kSpan), kSpan);
                  }),
                  std::uint64_t(most))
            << "SoundFile";
        AVAudioFile audio(forReading, row.path, AVAudioCommonFormat::pcmFormatInt16, false);
        auto buffer = AVAudioPCMBuffer::make(audio.processingFormat(), AVAudioFrameCount(kSpan));
        EXPECT_LT(decodedBy([&](sf_count_t target) {
                      audio.setFramePosition(target);
                      audio.read(*buffer);
                      ASSERT_EQ(buffer->frameLength(), AVAudioFrameCount(kSpan));
                  }),
                  std::uint64_t(most))
            << "AVAudioFile";
        sp_data *sp = nullptr;
        sp_create(&sp);
        sp_wavin *reader = nullptr;
        sp_wavin_create(&reader);
        ASSERT_EQ(sp_wavin_init(sp, reader, row.path.c_str()), SP_OK);
        EXPECT_LT(decodedBy([&](sf_count_t target) {
                      sp_wavin_seek(sp, reader, std::uint64_t(target));
                      for (sf_count_t i = 0; i < kSpan; ++i) {
                          sp_wavin_get_sample(sp, reader, span.data(), float(target + i));
                      }
                  }),
                  std::uint64_t(most))
            << "sp_wavin";
        sp_wavin_destroy(&reader);
        sp_destroy(&sp);
    }
}

// Opening an MP3 decodes none of it, its count coming from its frames' headers, true to the
// frames it decodes; probing it decodes nothing either.
TEST(SoundFileSeeks, OpenAndProbeAnMpegFileWithoutDecodingIt)
{
    sxtest::ScratchFolder folder;
    for (const int rate : {44100, 22050, 8000}) {
        SCOPED_TRACE(rate);
        Row row;
        row.format = SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III;
        row.channels = rate == 44100 ? 2 : 1;
        row.path = folder.path() / ("take" + std::to_string(rate) + ".mp3");
        row.frames = rate * 20 + 11;
        write(row);
        ASSERT_TRUE(row.unwritten.empty()) << row.unwritten;
        const auto decodedFrames = sf_count_t(readAllAs<double>(row.path).size()) / row.channels;
        const std::uint64_t before = sp::SoundFile::decoded();
        SF_INFO info{};
        std::string error;
        auto sound = sp::SoundFile::open(row.path.c_str(), info, error);
        ASSERT_TRUE(sound) << error;
        EXPECT_EQ(sound->frames(), decodedFrames);
        EXPECT_TRUE(MediaDecoder::probe(row.path));
        EXPECT_EQ(AVAudioFile(forReading, row.path).length(), decodedFrames);
        EXPECT_EQ(sp::SoundFile::decoded(), before);
    }
}

} // namespace
