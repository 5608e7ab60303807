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

} // namespace

TEST(WavReadersDeathTest, RefuseAtOnceAFileWhoseListEntriesRunPastItsEnd)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    sxtest::ScratchFolder folder;
    for (const Reader &reader : kReaders) {
        EXPECT_EXIT(
            {
                sxtest::endIfHung(); // the file library alone never returns on these files
                std::string failed;
                for (const auto &[name, bytes] : sxtest::wavsWithRunawayListEntries()) {
                    const auto path = folder.path() / "damaged.wav";
                    sxtest::writeBytes(path, bytes);
                    std::string error;
                    if (reader.read(path, error)) {
                        failed += "took the " + name + " file; ";
                    } else if (reader.saysWhy &&
                               error.find("\"LIST\" chunk's entries run past its end") == std::string::npos) {
                        failed += "refused the " + name + " file saying \"" + error + "\"; ";
                    }
                }
                std::fputs(failed.c_str(), stderr);
                std::exit(failed.empty() ? 0 : 1);
            },
            ::testing::ExitedWithCode(0), "^$")
            << reader.name;
    }
}

TEST(WavReaders, ReadAFileWithAListInfoChunkAsBefore)
{
    sxtest::ScratchFolder folder;
    const auto path = folder.path() / "titled.wav";
    constexpr double kRate = 44100, kSeconds = 0.1; // 44 whole periods of 440 Hz
    sxtest::writeSineWavWithInfo(path, 440, kSeconds, kRate);
    std::ifstream written(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(written)), std::istreambuf_iterator<char>());
    const auto list = bytes.find("LIST");
    ASSERT_NE(list, std::string::npos);
    ASSERT_EQ(bytes.compare(list + 8, 4, "INFO"), 0);
    ASSERT_LT(list, bytes.find("data")) << "the LIST chunk comes before the sound";
    for (const Reader &reader : kReaders) {
        std::string error;
        const Samples samples = reader.read(path, error);
        ASSERT_TRUE(samples) << reader.name << ": " << error;
        if (std::string(reader.name) == "MediaDecoder::probe") { // it reads no samples
            continue;
        }
        ASSERT_EQ(samples->size(), std::size_t(kRate * kSeconds)) << reader.name;
        EXPECT_NEAR(sxtest::rms(*samples), 0.5 / std::sqrt(2.0), 1e-4) << reader.name;
    }
}
