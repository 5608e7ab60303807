// Every reader that hands a WAV file to the file library: the platform's audio file, the media
// decoder (opened and probed) and the DSP library's streaming reader.

#include "Platform/AVFoundation/AVAudioFile.hpp"
#include "Platform/AudioToolbox/AudioFile.hpp"
#include "Platform/AudioToolbox/MediaDecoder.hpp"
#include "Platform/Foundation/NSError.hpp"
#include "Sonorix/DSP/Base.hpp"
#include "Sonorix/DSP/SampleReaders.hpp"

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
