/*
 * Adds to the audio file fixture what converter tests need: input tones, a blocking run of a
 * converter, and ways to inspect a file. Tones are written and decoded with libsndfile directly,
 * so a result is judged apart from the converter's own reading and writing. The shared
 * ExtAudioFileTesting state is reset both before and after each test.
 */
#pragma once

#include "AudioFileFixture.hpp"

#include "Platform/AudioToolbox/ExtAudioFile.hpp"
#include "Sonorix/Internals/AudioFile/SXConverter.hpp"

#include <sndfile.h>

#include <cmath>
#include <fstream>
#include <numbers>
#include <optional>
#include <vector>

// Tone files written with libsndfile and read back the same way, and a converter's outcome.
class ConverterTest : public AudioFileTest {
  protected:
    struct Decoded {
        SF_INFO info{};
        std::vector<float> samples; // interleaved
        /// One channel's samples.
        std::vector<float> channel(int c) const
        {
            std::vector<float> out;
            // Starts at the channel's own sample and steps by whole frames: channel 1 of 2 takes
            // samples 1, 3, 5. A file that could not be decoded has no samples, so the loop ends
            // at once.
            for (std::size_t i = std::size_t(c); i < samples.size(); i += std::size_t(info.channels)) {
                out.push_back(samples[i]);
            }
            return out;
        }
    };

    void SetUp() override
    {
        AudioFileTest::SetUp();
        ExtAudioFileTesting::reset();
        // Has to follow the base SetUp, which resets the settings to their defaults.
        SXSettings::setEnableLogging(true);
    }
    void TearDown() override
    {
        ExtAudioFileTesting::reset();
        AudioFileTest::TearDown();
    }

    /// A 1 kHz tone at half scale (each channel a little quieter than the one before).
    std::filesystem::path tone(const std::string &name, int format, int rate = 44'100, int channels = 2,
                               int frames = 22'050) const
    {
        const auto url = scratch.path() / name;
        SF_INFO info{};
        info.samplerate = rate;
        info.channels = channels;
        info.format = format;
        SNDFILE *file = sf_open(url.c_str(), SFM_WRITE, &info);
        EXPECT_TRUE(file) << sf_strerror(nullptr);
        std::vector<float> samples(std::size_t(frames) * channels);
        for (int i = 0; i < frames; ++i) {
            for (int c = 0; c < channels; ++c) {
                // Channel 0 peaks at 0.5 and channel 1 at 0.4, so swapped channels can be told
                // apart. By this formula a sixth channel would be silent.
                samples[std::size_t(i) * channels + c] =
                    float((0.5 - 0.1 * c) * std::sin(2.0 * std::numbers::pi * 1000.0 * i / rate));
            }
        }
        sf_writef_float(file, samples.data(), frames);
        sf_close(file);
        return url;
    }

    static Decoded decode(const std::filesystem::path &url)
    {
        Decoded decoded;
        SNDFILE *file = sf_open(url.c_str(), SFM_READ, &decoded.info);
        if (!file) {
            ADD_FAILURE() << "cannot read " << url << ": " << sf_strerror(nullptr);
            return decoded;
        }
        // The size comes from the info that sf_open has just filled in, so this cannot move above
        // the open.
        decoded.samples.resize(std::size_t(decoded.info.frames) * decoded.info.channels);
        sf_readf_float(file, decoded.samples.data(), decoded.info.frames);
        sf_close(file);
        return decoded;
    }

    // A file that cannot be opened gives an empty vector, which the size check in cafFlags then
    // reports.
    static std::vector<unsigned char> bytes(const std::filesystem::path &url)
    {
        std::ifstream in(url, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }

    /// The format flags of a CAF file's description chunk (bit 1: little-endian).
    static std::uint32_t cafFlags(const std::filesystem::path &url)
    {
        const auto data = bytes(url);
        // The file header takes 8 bytes, the chunk's type and size 12, the sample rate 8 and the
        // format ID 4. The flags are therefore bytes 32 to 35, and 36 bytes are needed.
        if (data.size() < 36 || std::string(data.begin() + 8, data.begin() + 12) != "desc") {
            ADD_FAILURE() << url << " has no leading description chunk";
            return 0;
        }
        // The field is big-endian whatever the samples are: 00 00 00 02 reads as 2, which is bit
        // 1.
        return std::uint32_t(data[32]) << 24 | std::uint32_t(data[33]) << 16 | std::uint32_t(data[34]) << 8 | data[35];
    }

    /// Runs the converter and waits (bounded) for its one handler call.
    std::optional<NSError> convert(const std::shared_ptr<SXConverter> &converter, bool *called = nullptr)
    {
        std::mutex mutex;
        std::condition_variable done;
        int calls = 0;
        std::optional<NSError> result;
        converter->start([&](const std::optional<NSError> &error) {
            std::lock_guard guard(mutex);
            ++calls;
            result = error;
            done.notify_all();
        });
        // The lock is taken only after start returns, so a handler called from within start does
        // not deadlock. A call that came before the wait is not lost either, because the wait
        // checks the count first.
        std::unique_lock lock(mutex);
        const bool finished = done.wait_for(lock, std::chrono::seconds(20), [&] { return calls > 0; });
        if (called) {
            *called = finished;
        } else {
            EXPECT_TRUE(finished) << "the handler was not called";
        }
        // Zero passes here, since a caller that hands in a flag judges a missing call itself.
        EXPECT_LE(calls, 1);
        return result;
    }

    // No error gives an empty string; any error must also carry the converter's domain and code 1.
    static std::string message(const std::optional<NSError> &error)
    {
        if (!error) {
            return "";
        }
        EXPECT_EQ(error->domain(), "io.sonorix.SXConverter");
        EXPECT_EQ(error->code(), 1);
        return error->localizedDescription();
    }

    // The rate must be that of the samples passed in, or the 1 kHz tone is looked for at the wrong
    // pitch.
    static double level(const std::vector<float> &samples, double rate)
    {
        return sxtest::magnitudeAt(samples, 1000.0, rate);
    }
};
