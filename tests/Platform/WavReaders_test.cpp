// Every reader that hands a WAV file to the file library: the platform's audio file, the media
// decoder (opened and probed) and the DSP library's streaming reader.

#include "Platform/AVFoundation/AVAudioFile.hpp"
#include "Platform/AudioToolbox/AudioFile.hpp"
#include "Platform/AudioToolbox/MediaDecoder.hpp"
#include "Platform/Foundation/NSError.hpp"
#include "Sonorix/DSP/Base.hpp"
#include "Sonorix/DSP/SampleReaders.hpp"
#include "Sonorix/DSP/SoundFile.hpp"

#include "support/SoundFiles.hpp"
#include "support/TestSupport.hpp"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

namespace {

using sxtest::wavChunk;
using sxtest::wavFile;
using sxtest::wavNumber;

namespace fs = std::filesystem;

/// The samples a reader reads from a file (none for the probe, which reads nothing), or none
/// where it refuses the file; `error` says why.
using Samples = std::optional<std::vector<float>>;

struct Reader {
    const char *name;
    std::function<Samples(const fs::path &, std::string &error)> read;
    bool saysWhy; // the probe and the streaming reader only answer no
};

Samples throughFile(const fs::path &path, std::string &error)
{
    try {
        AVAudioFile file(forReading, path);
        if (file.length() == 0) {
            return std::vector<float>(); // a buffer holds a frame at least
        }
        auto buffer = AVAudioPCMBuffer::make(file.processingFormat(), AVAudioFrameCount(file.length()));
        file.read(*buffer);
        const float *samples = buffer->floatChannelData()[0];
        return std::vector<float>(samples, samples + buffer->frameLength());
    } catch (const NSError &e) {
        error = e.localizedDescription();
        if (e.code() != kAudioFileInvalidFileError) {
            error += " (not the error for a damaged file)";
        }
        return std::nullopt;
    }
}

Samples throughDecoder(const fs::path &path, std::string &error)
{
    try {
        const auto decoder = MediaDecoder::open(path);
        std::vector<float> samples(std::size_t(decoder->frameCount()));
        samples.resize(decoder->read(samples.data(), samples.size()));
        return samples;
    } catch (const NSError &e) {
        error = e.localizedDescription();
        return std::nullopt;
    }
}

Samples throughProbe(const fs::path &path, std::string &)
{
    const auto streams = MediaDecoder::probe(path);
    return streams && streams->audio ? Samples(std::vector<float>()) : std::nullopt;
}

Samples throughStreamingReader(const fs::path &path, std::string &)
{
    sp_data *sp = nullptr;
    sp_create(&sp);
    sp_wavin *reader = nullptr;
    sp_wavin_create(&reader);
    Samples samples;
    if (sp_wavin_init(sp, reader, path.c_str()) == SP_OK) {
        samples.emplace(reader->total_samples);
        for (std::size_t i = 0; i < samples->size(); ++i) {
            sp_wavin_get_sample(sp, reader, &(*samples)[i], float(i));
        }
    }
    sp_wavin_destroy(&reader);
    sp_destroy(&sp);
    return samples;
}

const Reader kReaders[] = {
    {"AVAudioFile", throughFile, true},
    {"MediaDecoder::open", throughDecoder, true},
    {"MediaDecoder::probe", throughProbe, false},
    {"sp_wavin_init", throughStreamingReader, false},
};

/// Mono 16-bit PCM at 44.1 kHz.
const std::string kFormat = wavChunk("fmt ", wavNumber(1, 2) + wavNumber(1, 2) + wavNumber(44100) +
                                                 wavNumber(88200) + wavNumber(2, 2) + wavNumber(16, 2));
const std::string kSound = wavChunk("data", std::string(8, '\x10')); // four frames of 0x1010

/// Every sample of the file, interleaved, as the file library reads the file itself.
std::vector<float> readByTheFileLibrary(const fs::path &path)
{
    SF_INFO info{};
    SNDFILE *file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file) {
        ADD_FAILURE() << path << ": " << sf_strerror(nullptr);
        return {};
    }
    std::vector<float> samples(std::size_t(info.frames * info.channels));
    samples.resize(std::size_t(sf_readf_float(file, samples.data(), info.frames) * info.channels));
    sf_close(file);
    return samples;
}

/// `frames` of a sine, mono at 8 kHz, as a file of `format` that the file library writes.
std::vector<float> writeSine(const fs::path &path, int format, int frames, double frequency = 440)
{
    SF_INFO info{0, 8000, 1, format, 0, 0};
    SNDFILE *file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file) {
        ADD_FAILURE() << path << ": " << sf_strerror(nullptr);
        return {};
    }
    std::vector<float> samples(static_cast<std::size_t>(frames));
    for (std::size_t i = 0; i < samples.size(); ++i) {
        samples[i] = float(0.5 * std::sin(2 * std::numbers::pi * frequency * double(i) / 8000));
    }
    sf_writef_float(file, samples.data(), frames);
    sf_close(file);
    return readByTheFileLibrary(path);
}

/// A WAV file's bytes with its sound padded with zeros to `block` bytes a block.
std::string inWholeBlocks(std::string bytes, std::size_t block)
{
    const std::size_t data = bytes.find("data");
    const std::size_t sound = std::size_t(std::uint8_t(bytes[data + 4])) | std::size_t(std::uint8_t(bytes[data + 5])) << 8;
    const std::size_t whole = (sound + block - 1) / block * block;
    bytes = bytes.substr(0, data + 8 + sound) + std::string(whole - sound, '\0');
    bytes.replace(data + 4, 4, wavNumber(whole));
    return bytes.replace(4, 4, wavNumber(bytes.size() - 8));
}

/// The streaming reader over a file, sample by sample.
struct Streaming {
    sp_data *sp = nullptr;
    sp_wavin *reader = nullptr;
    explicit Streaming(const fs::path &path)
    {
        sp_create(&sp);
        sp_wavin_create(&reader);
        EXPECT_EQ(sp_wavin_init(sp, reader, path.c_str()), SP_OK) << path;
    }
    ~Streaming()
    {
        sp_wavin_destroy(&reader);
        sp_destroy(&sp);
    }
    float at(std::size_t k)
    {
        float out = -2;
        sp_wavin_get_sample(sp, reader, &out, float(k));
        return out;
    }
};

/// `count` frames of a mono file from `frame` on, through the platform's audio file.
std::vector<float> framesOf(AVAudioFile &file, AVAudioFramePosition frame, AVAudioFrameCount count)
{
    file.setFramePosition(frame);
    auto buffer = AVAudioPCMBuffer::make(file.processingFormat(), count);
    file.read(*buffer);
    const float *samples = buffer->floatChannelData()[0];
    return std::vector<float>(samples, samples + buffer->frameLength());
}

std::vector<float> part(const std::vector<float> &samples, std::size_t from, std::size_t count)
{
    return std::vector<float>(samples.begin() + std::ptrdiff_t(from), samples.begin() + std::ptrdiff_t(from + count));
}

} // namespace

// The file library's header parser never returns on some damaged chunk layouts. No reader hands it
// more of an outside WAV file than its format and its sound: each refuses these files at once,
// saying what is missing, and reads the sound whole where the same damage lies beside one.
TEST(WavReadersDeathTest, AnswerAtOnceEveryDamagedFile)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    sxtest::ScratchFolder folder;
    const auto path = folder.path() / "damaged.wav";
    // What the reader got wrong, if anything.
    const auto misreadings = [&](const Reader &reader) {
        std::string failed;
        for (const auto &[name, bytes] : sxtest::wavsThatHangTheFileLibrary()) {
            sxtest::writeBytes(path, bytes);
            std::string error;
            if (reader.read(path, error)) {
                failed += "took the file with a " + name + "; ";
            } else if (reader.saysWhy && error.find("sound") == std::string::npos) {
                failed += "refused the file with a " + name + " saying \"" + error + "\"; ";
            }
            // The same chunks after a whole sound: it is read. Before it, the sound is read where
            // their sizes lead to it.
            const std::string form = bytes.substr(0, 4), chunks = bytes.substr(12);
            for (const bool after : {true, false}) {
                sxtest::writeBytes(path, after ? wavFile(form, kFormat + kSound + chunks)
                                               : wavFile(form, chunks + kFormat + kSound));
                const Samples samples = reader.read(path, error);
                if (!samples && !after) {
                    continue;
                }
                if (!samples) {
                    failed += "refused a whole sound beside a " + name + " saying \"" + error + "\"; ";
                } else if (std::string(reader.name) != "MediaDecoder::probe" &&
                           *samples != std::vector<float>(4, float(0x1010) / 32768.0f)) {
                    failed += "misread a whole sound beside a " + name + "; ";
                }
            }
        }
        return failed;
    };
    for (const Reader &reader : kReaders) {
        EXPECT_EXIT(
            {
                sxtest::endIfHung(); // the file library alone never returns on these files
                const std::string failed = misreadings(reader);
                std::fputs(failed.c_str(), stderr);
                std::exit(failed.empty() ? 0 : 1);
            },
            ::testing::ExitedWithCode(0), "^$")
            << reader.name;
    }
}

// Whole files from real writers, and the slips tolerant readers take, read as the file library
// reads them itself: every frame, the same values.
TEST(WavReaders, ReadWholeFilesAsTheFileLibraryReadsThem)
{
    sxtest::ScratchFolder folder;
    constexpr double kRate = 8000, kSeconds = 0.5; // GSM 6.10 is for 8 kHz
    struct File {
        const char *name;
        std::function<void(const fs::path &)> write;
    };
    const auto sine = [&](int format) {
        return [=](const fs::path &path) {
            sxtest::writeSineWav(path, 440, kSeconds, kRate);
            const std::vector<float> samples = readByTheFileLibrary(path);
            SF_INFO info{};
            info.samplerate = int(kRate);
            info.channels = 1;
            info.format = format;
            SNDFILE *file = sf_open(path.c_str(), SFM_WRITE, &info);
            ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
            sf_writef_float(file, samples.data(), sf_count_t(samples.size()));
            sf_close(file);
        };
    };
    const auto bytes = [](std::string content) {
        return [content](const fs::path &path) { sxtest::writeBytes(path, content); };
    };
    const File files[] = {
        {"a sine with a LIST INFO chunk",
         [&](const fs::path &path) { sxtest::writeSineWavWithInfo(path, 440, kSeconds, kRate); }},
        {"a 24-bit extensible file", sine(SF_FORMAT_WAVEX | SF_FORMAT_PCM_24)},
        {"an IMA ADPCM file", sine(SF_FORMAT_WAV | SF_FORMAT_IMA_ADPCM)},
        {"a GSM 6.10 file", sine(SF_FORMAT_WAV | SF_FORMAT_GSM610)},
        {"a RIFX file", sine(SF_FORMAT_WAV | SF_FORMAT_PCM_16 | SF_ENDIAN_BIG)},
        {"an RF64 file", sine(SF_FORMAT_RF64 | SF_FORMAT_PCM_24)},
        {"a never-closed file",
         bytes("RIFF" + wavNumber(8) + "WAVE" + kFormat + "data" + wavNumber(0) + std::string(4000, '\x10'))},
        // As tag writers slip: the pad byte of a LIST INFO's last, odd entry left out of the LIST's
        // size (or put after the LIST).
        {"an odd LIST INFO entry whose pad byte the LIST leaves out",
         bytes(wavFile("RIFF", kFormat + "LIST" + wavNumber(17) + "INFOICMT" + wavNumber(5) + "Odd!" +
                                   std::string(2, '\0') + kSound))},
    };
    for (const File &file : files) {
        SCOPED_TRACE(file.name);
        const auto path = folder.path() / "whole.wav";
        file.write(path);
        const std::vector<float> expected = readByTheFileLibrary(path);
        ASSERT_GE(expected.size(), 4u);
        for (const Reader &reader : kReaders) {
            std::string error;
            const Samples samples = reader.read(path, error);
            ASSERT_TRUE(samples) << reader.name << ": " << error;
            if (std::string(reader.name) != "MediaDecoder::probe") {
                ASSERT_EQ(samples->size(), expected.size()) << reader.name;
                const auto differ = std::mismatch(samples->begin(), samples->end(), expected.begin());
                EXPECT_EQ(differ.first, samples->end())
                    << reader.name << ": sample " << (differ.first - samples->begin()) << " of "
                    << samples->size();
            }
        }
    }
}

// A WAV file named as a compressed one is known by its first bytes and read through the same
// walk: the demuxers of the other library never parse its chunks (one of them, handed a LIST
// claiming gigabytes, allocates as much).
TEST(WavReaders, KnowAWavByItsBytesWhateverItsName)
{
    sxtest::ScratchFolder folder;
    const std::string runaway = "LIST" + wavNumber(0xA5000005) + "INFOx";
    for (const char *name : {"sound.m4a", "sound.aac", "sound.mpg", "sound.mp4"}) {
        SCOPED_TRACE(name);
        const auto path = folder.path() / name;
        sxtest::writeBytes(path, wavFile("RIFF", kFormat + kSound + runaway));
        std::string error;
        const Samples samples = throughDecoder(path, error);
        ASSERT_TRUE(samples) << error;
        EXPECT_EQ(*samples, std::vector<float>(4, float(0x1010) / 32768.0f));
        EXPECT_TRUE(MediaDecoder::probe(path));
        EXPECT_EQ(throughFile(path, error), samples) << error;
        // As the fuzzer found it (a demuxer allocated 1.8 GB for it): the format after such a LIST.
        const std::string found("LIST\x05\x00\x00\xa5INFOx\x00"
                                "fmt alX\x01\x01\x00\x01\x00\x44\xac\x00\x00"
                                "\x24\x58\x01\x7f\x00\x02\x00\x10\x00",
                                39);
        sxtest::writeBytes(path, wavFile("RIFF", kSound + found));
        EXPECT_FALSE(throughDecoder(path, error));
        EXPECT_NE(error.find("it has no format chunk"), std::string::npos) << error;
        EXPECT_FALSE(MediaDecoder::probe(path));
    }
}

// A closed file's sound chunk that claims no bytes, with chunks after it, holds no sound: every
// reader reads 0 frames, as the file library does. (A never-closed file's reads whole, above.)
TEST(WavReaders, AClosedFilesEmptySoundReadsAsEmpty)
{
    sxtest::ScratchFolder folder;
    const std::string stereo = wavChunk("fmt ", wavNumber(1, 2) + wavNumber(2, 2) + wavNumber(44100) +
                                                    wavNumber(176400) + wavNumber(4, 2) + wavNumber(16, 2));
    const std::string list = wavChunk("LIST", "INFOINAM" + wavNumber(14) + std::string("An empty take\0", 14) +
                                                  "ISFT" + wavNumber(18) + std::string("Some recorder 1.0\0", 18));
    const std::string empty = "data" + wavNumber(0);
    const std::string rf64Chunks = stereo + "data" + wavNumber(0xFFFFFFFF) + list;
    const struct {
        const char *what;
        std::string bytes;
    } files[] = {
        {"an empty take, then a LIST", wavFile("RIFF", stereo + empty + list)},
        {"an empty take, then a LIST and 4 KB of JUNK",
         wavFile("RIFF", stereo + empty + list + wavChunk("JUNK", std::string(4096, '\0')))},
        {"an RF64 whose ds64 claims no sound, then a LIST",
         "RF64" + wavNumber(0xFFFFFFFF) + "WAVE" +
             wavChunk("ds64", wavNumber(4 + 36 + rf64Chunks.size(), 8) + wavNumber(0, 8) + wavNumber(0, 8) +
                                  wavNumber(0)) +
             rf64Chunks},
    };
    for (const auto &file : files) {
        SCOPED_TRACE(file.what);
        const auto path = folder.path() / "empty.wav";
        sxtest::writeBytes(path, file.bytes);
        for (const Reader &reader : kReaders) {
            std::string error;
            const Samples samples = reader.read(path, error);
            ASSERT_TRUE(samples) << reader.name << ": " << error;
            EXPECT_EQ(samples->size(), 0u) << reader.name;
        }
    }
}

// In an encoding the file library cannot seek in, reading in order decodes each frame once: no
// reader opens the file afresh but to go back, once for each time it goes back. Both readers seek
// in every such encoding, to the library's own samples.
TEST(WavReaders, EncodingsTheLibraryCannotSeekInAreReadOnceInOrder)
{
    sxtest::ScratchFolder folder;
    constexpr int kFrames = 32'000;
    const struct {
        const char *name;
        int format;
    } files[] = {
        {"gsm.wav", SF_FORMAT_WAV | SF_FORMAT_GSM610},   {"gsm.aiff", SF_FORMAT_AIFF | SF_FORMAT_GSM610},
        {"gsm.w64", SF_FORMAT_W64 | SF_FORMAT_GSM610},   {"g721.au", SF_FORMAT_AU | SF_FORMAT_G721_32},
        {"g721.wav", SF_FORMAT_WAV | SF_FORMAT_G721_32}, {"nms.wav", SF_FORMAT_WAV | SF_FORMAT_NMS_ADPCM_16},
    };
    for (const auto &f : files) {
        SCOPED_TRACE(f.name);
        const auto path = folder.path() / f.name;
        const std::vector<float> decoded = writeSine(path, f.format, kFrames);
        ASSERT_GE(decoded.size(), std::size_t(kFrames));
        {
            SF_INFO info{};
            SNDFILE *file = sf_open(path.c_str(), SFM_READ, &info);
            ASSERT_FALSE(info.seekable) << "the library seeks in this encoding after all";
            sf_close(file);
        }
        Streaming streaming(path);
        const std::uint64_t before = sp::SoundFile::reopened();
        std::size_t misread = 0;
        for (std::size_t k = 0; k < decoded.size(); ++k) {
            misread += streaming.at(k) != decoded[k];
        }
        EXPECT_EQ(misread, 0u) << "of " << decoded.size() << " samples";
        EXPECT_EQ(sp::SoundFile::reopened() - before, 0u) << "reading in order";
        EXPECT_EQ(streaming.at(10), decoded[10]);
        EXPECT_EQ(sp::SoundFile::reopened() - before, 1u) << "once back";

        try {
            AVAudioFile file(forReading, path);
            const std::uint64_t start = sp::SoundFile::reopened();
            EXPECT_EQ(framesOf(file, 20'000, 4000), part(decoded, 20'000, 4000));
            EXPECT_EQ(framesOf(file, 26'000, 1000), part(decoded, 26'000, 1000));
            EXPECT_EQ(sp::SoundFile::reopened() - start, 0u) << "reading on";
            EXPECT_EQ(framesOf(file, 5000, 3000), part(decoded, 5000, 3000));
            EXPECT_EQ(sp::SoundFile::reopened() - start, 1u) << "once back";
        } catch (const NSError &e) {
            ADD_FAILURE() << e.localizedDescription();
        }
    }
}

// A rewind reads the file that was opened: not the one renamed over its path since, and not
// silence where it was removed.
TEST(WavReaders, ARewindReadsTheFileThatWasOpened)
{
    sxtest::ScratchFolder folder;
    const auto path = folder.path() / "take.aiff", other = folder.path() / "other.aiff";
    for (const bool renamedOver : {false, true}) {
        SCOPED_TRACE(renamedOver ? "another file renamed over it" : "removed");
        const std::vector<float> decoded = writeSine(path, SF_FORMAT_AIFF | SF_FORMAT_GSM610, 24'000);
        const auto change = [&] {
            if (renamedOver) {
                SF_INFO info{0, 8000, 2, SF_FORMAT_AIFF | SF_FORMAT_GSM610, 0, 0};
                SNDFILE *file = sf_open(other.c_str(), SFM_WRITE, &info);
                std::vector<float> loud(2 * 24'000, 0.9f);
                sf_writef_float(file, loud.data(), 24'000);
                sf_close(file);
                fs::rename(other, path);
            } else {
                fs::remove(path);
            }
        };
        {
            Streaming streaming(path);
            EXPECT_EQ(streaming.at(20'000), decoded[20'000]);
            change();
            EXPECT_EQ(streaming.at(10), decoded[10]);
            EXPECT_EQ(streaming.at(11), decoded[11]);
        }
        writeSine(path, SF_FORMAT_AIFF | SF_FORMAT_GSM610, 24'000);
        try {
            AVAudioFile file(forReading, path);
            EXPECT_EQ(framesOf(file, 20'000, 100), part(decoded, 20'000, 100));
            change();
            const std::vector<float> again = framesOf(file, 10, 100);
            EXPECT_EQ(again, part(decoded, 10, 100));
        } catch (const NSError &e) {
            // The descriptor still holds the file that was opened: there is no reason to fail.
            ADD_FAILURE() << e.localizedDescription();
        }
    }
}

// Where the sound ends inside a block, the last block is decoded as if padded with zeros, as
// the library decodes it in a file whose sound is whole blocks.
TEST(WavReaders, AShortLastBlockReadsAsIfPaddedWithZeros)
{
    sxtest::ScratchFolder folder;
    const auto cut = [&](int format, std::size_t soundBytes) {
        const auto path = folder.path() / "whole.wav";
        writeSine(path, format, 8000);
        std::ifstream in(path, std::ios::binary);
        std::string bytes(std::istreambuf_iterator<char>(in), {});
        const std::size_t data = bytes.find("data");
        bytes = bytes.substr(0, data + 8 + soundBytes);
        bytes.replace(data + 4, 4, wavNumber(soundBytes));
        return bytes.replace(4, 4, wavNumber(bytes.size() - 8));
    };
    const struct {
        const char *what;
        std::string bytes;
        std::size_t block;
    } files[] = {
        {"GSM 6.10", cut(SF_FORMAT_WAV | SF_FORMAT_GSM610, 100), 65},
        {"IMA ADPCM", cut(SF_FORMAT_WAV | SF_FORMAT_IMA_ADPCM, 300), 256},
        {"NMS ADPCM", sxtest::filesClaimingMoreThanTheirBytes()[0].second, 82},
    };
    for (const auto &file : files) {
        SCOPED_TRACE(file.what);
        const auto path = folder.path() / "short.wav", padded = folder.path() / "padded.wav";
        sxtest::writeBytes(path, file.bytes);
        sxtest::writeBytes(padded, inWholeBlocks(file.bytes, file.block));
        const std::vector<float> expected = readByTheFileLibrary(padded);
        for (const Reader &reader : kReaders) {
            std::string error;
            const Samples samples = reader.read(path, error);
            ASSERT_TRUE(samples) << reader.name << ": " << error;
            if (std::string(reader.name) != "MediaDecoder::probe") {
                EXPECT_EQ(*samples, expected) << reader.name;
            }
        }
    }
}

// A header may claim more frames than its file's bytes could hold in any encoding, and the file
// library then decodes nothing for ever: every reader answers at once, and stops where the bytes
// end, read as a player reads, a buffer at a time. (An NMS ADPCM file of a short block is here
// too: its last block is handed whole.)
TEST(WavReadersDeathTest, AnswerAtOnceWithNoMoreFramesThanTheBytesHold)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    sxtest::ScratchFolder folder;
    const auto path = folder.path() / "claims.wav";
    constexpr std::size_t kBuffer = 4096;
    // The frames a reader yields, reading on until it stops or passes `most`.
    const struct {
        const char *name;
        std::function<std::uint64_t(std::uint64_t most)> yielded;
    } readers[] = {
        {"AVAudioFile",
         [&](std::uint64_t most) {
             AVAudioFile file(forReading, path);
             auto buffer = AVAudioPCMBuffer::make(file.processingFormat(), kBuffer);
             std::uint64_t frames = 0;
             while (file.framePosition() < file.length() && frames <= most) {
                 file.read(*buffer);
                 frames += buffer->frameLength();
             }
             return frames;
         }},
        {"MediaDecoder::open",
         [&](std::uint64_t most) {
             const auto decoder = MediaDecoder::open(path);
             std::vector<float> buffer(kBuffer * decoder->channels());
             std::uint64_t frames = 0;
             while (frames <= most) {
                 const std::size_t got = decoder->read(buffer.data(), kBuffer);
                 if (got == 0) {
                     break;
                 }
                 frames += got;
             }
             return frames;
         }},
        {"sp_wavin_init",
         [&](std::uint64_t most) {
             Streaming streaming(path);
             std::uint64_t samples = 0;
             for (; samples < streaming.reader->total_samples && samples <= most; ++samples) {
                 streaming.at(samples);
             }
             return samples;
         }},
    };
    for (const auto &reader : readers) {
        EXPECT_EXIT(
            {
                sxtest::endIfHung();
                std::string failed;
                for (const auto &[name, bytes] : sxtest::filesClaimingMoreThanTheirBytes()) {
                    sxtest::writeBytes(path, bytes);
                    const std::uint64_t most = bytes.size() * 5462; // FLAC's most frames a byte
                    try {
                        if (const std::uint64_t frames = reader.yielded(most); frames > most) {
                            failed += "yielded more than " + std::to_string(most) + " frames of " + name + "; ";
                        }
                    } catch (const NSError &e) {
                        failed += "refused " + name + ": " + e.localizedDescription() + "; ";
                    }
                }
                std::fputs(failed.c_str(), stderr);
                std::exit(failed.empty() ? 0 : 1);
            },
            ::testing::ExitedWithCode(0), "^$")
            << reader.name;
    }
}

namespace {

/// Every frame a reader yields through the platform's audio file, in buffers of `capacity`.
std::vector<float> readInBuffers(AVAudioFile &file, AVAudioFrameCount capacity)
{
    const std::uint32_t channels = file.processingFormat().channelCount();
    auto buffer = AVAudioPCMBuffer::make(file.processingFormat(), capacity);
    std::vector<float> samples;
    while (file.framePosition() < file.length()) {
        file.read(*buffer);
        if (buffer->frameLength() == 0) {
            break;
        }
        for (AVAudioFrameCount i = 0; i < buffer->frameLength(); ++i) {
            for (std::uint32_t c = 0; c < channels; ++c) {
                samples.push_back(buffer->floatChannelData()[c][i]);
            }
        }
    }
    return samples;
}

/// Whether the media decoder reads files of this name with the file library.
bool decoderKnows(const fs::path &path)
{
    const std::string ext = path.extension().string();
    for (const char *known : {".wav", ".aif", ".aiff", ".aifc", ".caf", ".au", ".snd", ".mp3"}) {
        if (ext == known) {
            return true;
        }
    }
    return false;
}

/// Every frame the streaming reader yields, in order.
std::vector<float> streamed(const fs::path &path)
{
    Streaming streaming(path);
    std::vector<float> samples(streaming.reader->total_samples);
    for (std::size_t k = 0; k < samples.size(); ++k) {
        samples[k] = streaming.at(k);
    }
    return samples;
}

/// Rewrites the file at `path` in place, as an editor saving over it does: the same inode, other bytes.
void rewriteInPlace(const fs::path &path, const fs::path &with)
{
    std::ifstream in(with, std::ios::binary);
    const std::string bytes(std::istreambuf_iterator<char>(in), {});
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

/// `frames` of a sine a channel, each at its own phase, as a file of `format` that the file
/// library writes; what the library reads of it.
std::vector<float> writeSines(const fs::path &path, int format, int rate, int channels, int frames)
{
    SF_INFO info{0, rate, channels, format, 0, 0};
    SNDFILE *file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file) {
        ADD_FAILURE() << path << ": " << sf_strerror(nullptr);
        return {};
    }
    std::vector<float> samples(std::size_t(frames * channels));
    for (std::size_t i = 0; i < samples.size(); ++i) {
        samples[i] = float(0.5 * std::sin(0.05 * double(i) + double(i % std::size_t(channels))));
    }
    sf_writef_float(file, samples.data(), frames);
    sf_close(file);
    return readByTheFileLibrary(path);
}

} // namespace

// Files whose headers send the file library outside their bytes (a W64 whose sound claims 2^63
// bytes makes it seek back by that much) or whose decoder hands over more than asked (VOX, in
// odd counts): every reader reads them as the library reads them by their path, or refuses them
// by name, and none touches memory outside its buffers.
TEST(WavReaders, ReadFilesThatSendTheLibraryOutsideThemAsItReadsThem)
{
    sxtest::ScratchFolder folder;
    const struct {
        const char *name;
        std::string bytes;
    } files[] = {
        {"seeks-back.w64", sxtest::w64WhoseSoundClaims2To63Bytes()},
        {"seeks-back.wav", sxtest::w64WhoseSoundClaims2To63Bytes()},
        {"every-byte.vox", sxtest::voxOfEveryByte()},
    };
    for (const auto &file : files) {
        SCOPED_TRACE(file.name);
        const auto path = folder.path() / file.name;
        sxtest::writeBytes(path, file.bytes);
        const std::vector<float> expected = readByTheFileLibrary(path);
        ASSERT_FALSE(expected.empty());
        for (const Reader &reader : kReaders) {
            std::string error;
            const Samples samples = reader.read(path, error);
            if (std::string(reader.name) == "MediaDecoder::open" ||
                std::string(reader.name) == "MediaDecoder::probe") {
                EXPECT_EQ(samples.has_value(), decoderKnows(path)) << reader.name << ": " << error;
                if (!samples || std::string(reader.name) == "MediaDecoder::probe") {
                    continue;
                }
            }
            ASSERT_TRUE(samples) << reader.name << ": " << error;
            EXPECT_EQ(*samples, expected) << reader.name;
        }
    }
    // In odd counts and to odd frames, each frame where the library puts it.
    const auto vox = folder.path() / "every-byte.vox";
    const std::vector<float> expected = readByTheFileLibrary(vox);
    try {
        AVAudioFile file(forReading, vox);
        EXPECT_EQ(readInBuffers(file, 333), expected);
        for (const AVAudioFramePosition frame : {1, 7, 1023, 2, 1500, 333, 2047, 0}) {
            EXPECT_EQ(framesOf(file, frame, 1), part(expected, std::size_t(frame), 1)) << "frame " << frame;
        }
    } catch (const NSError &e) {
        ADD_FAILURE() << e.localizedDescription();
    }
}

// Headerless µ-law (.au, .snd), VOX (.vox) and GSM 6.10 (.gsm) sound is known by its file's
// name, as the library knows it, and decoded from its first byte on. (Opened by its name, the
// library itself leaves out the first 12 bytes, which it read looking for a header.)
TEST(WavReaders, ReadHeaderlessSoundByItsName)
{
    sxtest::ScratchFolder folder;
    const struct {
        const char *name;
        int format;
    } files[] = {
        {"mu-law.au", SF_FORMAT_RAW | SF_FORMAT_ULAW},
        {"mu-law.snd", SF_FORMAT_RAW | SF_FORMAT_ULAW},
        {"adpcm.vox", SF_FORMAT_RAW | SF_FORMAT_VOX_ADPCM},
        {"gsm.gsm", SF_FORMAT_RAW | SF_FORMAT_GSM610},
    };
    for (const auto &file : files) {
        SCOPED_TRACE(file.name);
        const auto path = folder.path() / file.name;
        writeSines(path, file.format, 8000, 1, 3001);
        SF_INFO info{0, 8000, 1, file.format, 0, 0};
        SNDFILE *raw = sf_open(path.c_str(), SFM_READ, &info);
        ASSERT_NE(raw, nullptr);
        std::vector<float> expected(std::size_t(info.frames));
        expected.resize(std::size_t(sf_readf_float(raw, expected.data(), info.frames)));
        sf_close(raw);
        ASSERT_GE(expected.size(), 3000u);
        for (const Reader &reader : kReaders) {
            if (std::string(reader.name).starts_with("MediaDecoder") && !decoderKnows(path)) {
                continue;
            }
            std::string error;
            const Samples samples = reader.read(path, error);
            ASSERT_TRUE(samples) << reader.name << ": " << error;
            if (std::string(reader.name) != "MediaDecoder::probe") {
                EXPECT_EQ(*samples, expected) << reader.name;
            }
        }
    }
}

// Sound Designer II, which the library opens only by its path (its description lies in a
// resource fork beside the file), is read as the library reads it.
TEST(WavReaders, ReadSoundDesignerFilesByTheirPath)
{
    sxtest::ScratchFolder folder;
    for (const int channels : {1, 2}) {
        SCOPED_TRACE(channels);
        const auto path = folder.path() / "take.sd2";
        const std::vector<float> expected =
            writeSines(path, SF_FORMAT_SD2 | SF_FORMAT_PCM_16, 44100, channels, 3001);
        ASSERT_EQ(expected.size(), std::size_t(3001 * channels));
        try {
            AVAudioFile file(forReading, path);
            EXPECT_EQ(readInBuffers(file, 1023), expected);
            file.setFramePosition(17);
            auto buffer = AVAudioPCMBuffer::make(file.processingFormat(), 1);
            file.read(*buffer);
            EXPECT_EQ(buffer->floatChannelData()[channels - 1][0],
                      expected[std::size_t(17 * channels + channels - 1)]);
        } catch (const NSError &e) {
            ADD_FAILURE() << e.localizedDescription();
        }
        EXPECT_EQ(streamed(path), expected);
    }
}

// The library reads a resource fork whole: one larger than any description is refused first.
TEST(WavReaders, RefuseAResourceForkOfAnImplausibleSize)
{
    sxtest::ScratchFolder folder;
    const auto path = folder.path() / "take.sd2";
    writeSines(path, SF_FORMAT_SD2 | SF_FORMAT_PCM_16, 44100, 1, 3001);
    const auto fork = folder.path() / "._take.sd2";
    ASSERT_TRUE(fs::exists(fork)) << "the library wrote its fork elsewhere";
    fs::resize_file(fork, std::uintmax_t(2000) << 20); // sparse: no disk taken
    SF_INFO info{};
    std::string error;
    EXPECT_EQ(sp::SoundFile::open(path.c_str(), info, error), nullptr);
    EXPECT_EQ(error, "its resource fork is larger than 16 MB");
    EXPECT_THROW(AVAudioFile(forReading, path), NSError);
}

// A file cut while it is open ends the read with an error: no reader decodes what is no longer
// there. What a reader still hands over is what the file held.
TEST(WavReaders, AFileCutWhileOpenEndsTheReadWithAnError)
{
    sxtest::ScratchFolder folder;
    constexpr int kFrames = 12'000, kReadFirst = 7'000;
    const struct {
        const char *name;
        int format;
    } files[] = {
        {"ima.wav", SF_FORMAT_WAV | SF_FORMAT_IMA_ADPCM}, {"gsm.wav", SF_FORMAT_WAV | SF_FORMAT_GSM610},
        {"g721.wav", SF_FORMAT_WAV | SF_FORMAT_G721_32},  {"nms.wav", SF_FORMAT_WAV | SF_FORMAT_NMS_ADPCM_16},
        {"ms.wav", SF_FORMAT_WAV | SF_FORMAT_MS_ADPCM},   {"alac.caf", SF_FORMAT_CAF | SF_FORMAT_ALAC_16},
        {"pcm.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16},    {"pcm.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16},
        // PCM, but decoded in blocks of several frames
        {"pcm.sds", SF_FORMAT_SDS | SF_FORMAT_PCM_16},    {"pcm24.paf", SF_FORMAT_PAF | SF_FORMAT_PCM_24},
    };
    for (const auto &file : files) {
        const auto path = folder.path() / file.name;
        const std::vector<float> expected = writeSine(path, file.format, kFrames);
        ASSERT_GE(expected.size(), std::size_t(kFrames)) << file.name;
        const auto wholeBytes = fs::file_size(path);
        for (const std::uintmax_t cutTo : {std::uintmax_t(0), wholeBytes / 2}) {
            SCOPED_TRACE(std::string(file.name) + " cut to " + std::to_string(cutTo) + " bytes");
            writeSine(path, file.format, kFrames);
            try {
                AVAudioFile reading(forReading, path);
                ASSERT_EQ(framesOf(reading, 0, kReadFirst), part(expected, 0, kReadFirst));
                fs::resize_file(path, cutTo);
                const std::vector<float> after = framesOf(reading, kReadFirst, kFrames - kReadFirst);
                EXPECT_EQ(after, part(expected, kReadFirst, kFrames - kReadFirst)) << "AVAudioFile: no error";
            } catch (const NSError &e) {
                EXPECT_EQ(e.code(), kAudioFileInvalidFileError) << e.localizedDescription();
            }
            if (decoderKnows(path)) {
                writeSine(path, file.format, kFrames);
                try {
                    const auto decoder = MediaDecoder::open(path);
                    std::vector<float> samples(kFrames);
                    ASSERT_EQ(decoder->read(samples.data(), kReadFirst), std::size_t(kReadFirst));
                    fs::resize_file(path, cutTo);
                    samples.resize(kReadFirst +
                                   decoder->read(samples.data() + kReadFirst, kFrames - kReadFirst));
                    EXPECT_EQ(samples, part(expected, 0, samples.size())) << "MediaDecoder: no error";
                    EXPECT_EQ(samples.size(), std::size_t(kFrames)) << "MediaDecoder: no error";
                } catch (const NSError &) {
                    // the answer for a file cut under it
                }
            }
            writeSine(path, file.format, kFrames);
            Streaming streaming(path);
            for (std::size_t k = 0; k < std::size_t(kReadFirst); ++k) {
                ASSERT_EQ(streaming.at(k), expected[k]);
            }
            fs::resize_file(path, cutTo);
            std::size_t misread = 0, refused = 0;
            for (std::size_t k = kReadFirst; k < std::size_t(kFrames); ++k) {
                float out = -2;
                const int status = sp_wavin_get_sample(streaming.sp, streaming.reader, &out, float(k));
                refused += status != SP_OK && out == 0.0f;
                misread += status == SP_OK && out != expected[k];
            }
            EXPECT_EQ(misread, 0u) << "sp_wavin";
            EXPECT_TRUE(refused > 0 || misread == 0) << "sp_wavin";
        }
    }
}

// A file rewritten in place while it is open (the same inode, other bytes) is not read as the
// file that was opened: going back, where that opens the file again, fails.
TEST(WavReaders, AFileRewrittenInPlaceIsNotReadAsTheOneOpened)
{
    sxtest::ScratchFolder folder;
    const auto path = folder.path() / "take.wav", other = folder.path() / "other.wav";
    constexpr int kFrames = 12'000;
    const struct {
        const char *what;
        std::function<void(const fs::path &)> write;
    } rewrites[] = {
        {"a 48 kHz stereo PCM WAV",
         [](const fs::path &to) { writeSines(to, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 48000, 2, kFrames); }},
        {"a GSM 6.10 WAV whose sound lies elsewhere",
         [](const fs::path &to) {
             SF_INFO info{0, 8000, 1, SF_FORMAT_WAV | SF_FORMAT_GSM610, 0, 0};
             SNDFILE *file = sf_open(to.c_str(), SFM_WRITE, &info);
             sf_set_string(file, SF_STR_TITLE, "Another take, with a title before its sound");
             std::vector<float> loud(kFrames, 0.9f);
             sf_writef_float(file, loud.data(), kFrames);
             sf_close(file);
         }},
    };
    for (const auto &rewrite : rewrites) {
        SCOPED_TRACE(rewrite.what);
        rewrite.write(other);
        const std::vector<float> expected = writeSine(path, SF_FORMAT_WAV | SF_FORMAT_GSM610, kFrames);
        try {
            AVAudioFile file(forReading, path);
            EXPECT_EQ(framesOf(file, 10'000, 100), part(expected, 10'000, 100));
            rewriteInPlace(path, other);
            const std::vector<float> again = framesOf(file, 10, 100);
            ADD_FAILURE() << "AVAudioFile read the rewritten file as the one opened";
        } catch (const NSError &e) {
            EXPECT_NE(e.localizedDescription().find("changed"), std::string::npos)
                << e.localizedDescription();
        }
        writeSine(path, SF_FORMAT_WAV | SF_FORMAT_GSM610, kFrames);
        Streaming streaming(path);
        EXPECT_EQ(streaming.at(10'000), expected[10'000]);
        rewriteInPlace(path, other);
        float out = -2;
        EXPECT_EQ(sp_wavin_get_sample(streaming.sp, streaming.reader, &out, 10.0f), SP_NOT_OK);
        EXPECT_EQ(out, 0.0f);
    }
}

// Floats read as integers keep their level: 1.0 is full scale, beyond it clipped, and NaN is
// silence. Opening scans no sample for a peak (whose seek back once changed a 20-bit ALAC file's
// samples).
TEST(WavReaders, FloatsReadAsIntegersKeepTheirLevel)
{
    sxtest::ScratchFolder folder;
    const auto path = folder.path() / "quiet.wav";
    const std::vector<float> written = {0.25f, -0.25f, 0.125f, 1.5f, -1.5f, 1.0f, -1.0f, 0.0f, 0.5f, NAN};
    for (const int format : {SF_FORMAT_WAV | SF_FORMAT_FLOAT, SF_FORMAT_WAV | SF_FORMAT_DOUBLE}) {
        SF_INFO info{0, 44100, 1, format, 0, 0};
        SNDFILE *file = sf_open(path.c_str(), SFM_WRITE, &info);
        sf_writef_float(file, written.data(), sf_count_t(written.size()));
        sf_close(file);
        const auto frames = AVAudioFrameCount(written.size());
        try {
            AVAudioFile shorts(forReading, path, AVAudioCommonFormat::pcmFormatInt16, true);
            auto buffer = AVAudioPCMBuffer::make(shorts.processingFormat(), frames);
            shorts.read(*buffer);
            AVAudioFile ints(forReading, path, AVAudioCommonFormat::pcmFormatInt32, true);
            auto intBuffer = AVAudioPCMBuffer::make(ints.processingFormat(), frames);
            ints.read(*intBuffer);
            for (std::size_t i = 0; i < written.size(); ++i) {
                const double x = std::isnan(written[i]) ? 0.0 : std::clamp(double(written[i]), -1.0, 1.0);
                EXPECT_EQ(buffer->int16ChannelData()[0][i],
                          std::int16_t(std::clamp(x * 32768, -32768.0, 32767.0)))
                    << "sample " << i;
                EXPECT_EQ(intBuffer->int32ChannelData()[0][i],
                          std::int32_t(std::clamp(x * 2147483648.0, -2147483648.0, 2147483647.0)))
                    << "sample " << i;
            }
        } catch (const NSError &e) {
            ADD_FAILURE() << e.localizedDescription();
        }
    }
    const auto alac = folder.path() / "alac.caf";
    writeSine(alac, SF_FORMAT_CAF | SF_FORMAT_ALAC_20, 10'000);
    SF_INFO info{};
    SNDFILE *bare = sf_open(alac.c_str(), SFM_READ, &info);
    std::vector<std::int32_t> expected(std::size_t(info.frames));
    expected.resize(std::size_t(sf_readf_int(bare, expected.data(), info.frames)));
    sf_close(bare);
    try {
        AVAudioFile file(forReading, alac, AVAudioCommonFormat::pcmFormatInt32, true);
        auto buffer = AVAudioPCMBuffer::make(file.processingFormat(), AVAudioFrameCount(file.length()));
        file.read(*buffer);
        const std::int32_t *read = buffer->int32ChannelData()[0];
        EXPECT_EQ(std::vector<std::int32_t>(read, read + buffer->frameLength()), expected);
    } catch (const NSError &e) {
        ADD_FAILURE() << e.localizedDescription();
    }
}

// Where the library only estimates a file's frames (MPEG) or has no count (a FLAC written to a
// pipe), the frames are counted: every reader's length is true and it reads every frame.
TEST(WavReaders, CountTheFramesWhereTheLibraryOnlyEstimatesThem)
{
    sxtest::ScratchFolder folder;
    const auto streamedFlac = [&] {
        const auto path = folder.path() / "whole.flac";
        writeSines(path, SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 44100, 2, 10'001);
        std::ifstream in(path, std::ios::binary);
        std::string bytes(std::istreambuf_iterator<char>(in), {});
        // STREAMINFO's 36-bit total and its checksum, as a writer that cannot seek back leaves them.
        constexpr std::size_t kInfo = 8;
        bytes[kInfo + 13] = char(bytes[kInfo + 13] & 0xF0);
        std::fill(bytes.begin() + kInfo + 14, bytes.begin() + kInfo + 34, '\0');
        return bytes;
    };
    const struct {
        const char *name;
        std::string bytes;
    } files[] = {
        {"estimated.mp3", sxtest::mp3WhoseCountIsAnEstimate()},
        {"streamed.flac", streamedFlac()},
    };
    for (const auto &file : files) {
        SCOPED_TRACE(file.name);
        const auto path = folder.path() / file.name;
        sxtest::writeBytes(path, file.bytes);
        SF_INFO info{};
        SNDFILE *bare = sf_open(path.c_str(), SFM_READ, &info);
        ASSERT_NE(bare, nullptr);
        std::vector<float> expected, block(4096 * std::size_t(info.channels));
        while (const sf_count_t got = sf_readf_float(bare, block.data(), 4096)) {
            expected.insert(expected.end(), block.begin(), block.begin() + got * info.channels);
        }
        sf_close(bare);
        const auto frames = AVAudioFramePosition(expected.size() / std::size_t(info.channels));
        try {
            AVAudioFile reading(forReading, path);
            EXPECT_EQ(reading.length(), frames);
            EXPECT_EQ(readInBuffers(reading, 4096), expected);
        } catch (const NSError &e) {
            ADD_FAILURE() << e.localizedDescription();
        }
        EXPECT_EQ(streamed(path), expected);
        if (decoderKnows(path)) {
            const auto decoder = MediaDecoder::open(path);
            EXPECT_EQ(decoder->frameCount(), frames);
        }
    }
}
