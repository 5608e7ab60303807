/*
 * Converts generated tones and a silent movie on disk, then opens the results to check their
 * format, length, level and pitch. Each test puts its input in the scratch directory, runs it
 * through SXConverter::make and convert, and compares the returned error or the decoded output.
 * The output names end in m4a, or mp4 in one case, which sends start down the asset path even when
 * options.format asks for linear PCM. Reader and writer faults are injected through static calls,
 * so they outlive a single converter and the fixture clears them after each test.
 */
#include "ConverterFixture.hpp"

#include "Platform/AVFoundation/AVAsset.hpp"
#include "Platform/AVFoundation/AVAssetWriter.hpp"
#include "Platform/AudioToolbox/MediaDecoder.hpp"

#include "VideoOnlyMovie.hpp"

namespace {

using Options = SXConverter::Options;

struct Decompressed {
    // Describes the data as stored in the file, so a test can see AAC here although the samples
    // come back as floats.
    AudioStreamBasicDescription format;
    std::vector<float> left;
};

// Decodes a compressed file back to floats, channel 0 only.
Decompressed decompress(const std::filesystem::path &url)
{
    auto decoder = MediaDecoder::open(url);
    Decompressed result{decoder->storedFormat(), {}};
    // Samples are interleaved, so the buffer holds 4096 frames times the channel count, and
    // channel 0 of frame i sits at i * channels. The loop ends when read delivers zero frames.
    std::vector<float> chunk(4096 * decoder->channels());
    while (const std::size_t frames = decoder->read(chunk.data(), 4096)) {
        for (std::size_t i = 0; i < frames; ++i) {
            result.left.push_back(chunk[i * decoder->channels()]);
        }
    }
    return result;
}

// The frequency of a steady tone, from its rising zero crossings.
double frequencyOf(const std::vector<float> &samples, double rate)
{
    // The first crossing sets first and each later one moves last, so n crossings span n - 1 whole
    // periods. At 48,000 Hz, 11 crossings over 480 samples give 10 * 48,000 / 480 = 1,000 Hz.
    std::size_t first = 0, last = 0, crossings = 0;
    for (std::size_t i = 1; i < samples.size(); ++i) {
        if (samples[i - 1] < 0.0f && samples[i] >= 0.0f) {
            (crossings++ == 0 ? first : last) = i;
        }
    }
    // With fewer than two crossings there is no full period, and the unsigned subtractions would
    // wrap, so the result is 0.
    return crossings < 2 ? 0.0 : double(crossings - 1) * rate / double(last - first);
}

struct AssetConverterTest : ConverterTest {
    void TearDown() override
    {
        // A failed ASSERT leaves a test before its own cleanup, so the faults are cleared here as
        // well; otherwise they could reach the next test.
        AVAssetReader::clearFault();
        AVAssetWriter::clearFault();
        ConverterTest::TearDown();
    }
};

TEST_F(AssetConverterTest, EncodesAACAtTheBitRateWithTheRateCappedAt48k)
{
    struct Case {
        int rate;
        double expectedRate;
    };
    // 96 kHz lies above the cap and has to come out at 48 kHz, while 44.1 kHz lies below it and
    // has to stay as it is.
    for (const Case &c : {Case{96'000, 48'000.0}, Case{44'100, 44'100.0}}) {
        SCOPED_TRACE(c.rate);
        const int frames = c.rate / 2;
        const auto wav = tone("in" + std::to_string(c.rate) + ".wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, c.rate, 2,
                              frames);
        const auto m4a = scratch.path() / ("out" + std::to_string(c.rate) + ".m4a");
        auto converter = SXConverter::make(wav, m4a);
        EXPECT_FALSE(convert(converter));
        ASSERT_TRUE(converter->options()); // the defaults are left behind
        EXPECT_EQ(converter->options()->bitRate(), 128'000u);

        const Decompressed aac = decompress(m4a);
        EXPECT_EQ(aac.format.mFormatID, kAudioFormatMPEG4AAC);
        EXPECT_EQ(aac.format.mSampleRate, c.expectedRate);
        EXPECT_EQ(aac.format.mChannelsPerFrame, 2u);
        // Half a second at 96 kHz is 48,000 frames, which become 48,000 * 48,000 / 96,000 = 24,000
        // after the cap. The codec works in packets and pads the ends, so the length is compared
        // with a margin.
        const double expectedFrames = frames * c.expectedRate / c.rate;
        EXPECT_NEAR(double(aac.left.size()), expectedFrames, 2'048.0);
        // Away from the encoder's ramp at either end.
        const std::vector<float> middle(aac.left.begin() + 4'096, aac.left.end() - 4'096);
        // AAC is lossy, so the level is compared in decibels with 1 dB of room instead of sample
        // by sample.
        EXPECT_NEAR(sxtest::decibels(level(middle, c.expectedRate)), sxtest::decibels(0.5), 1.0);
        EXPECT_NEAR(frequencyOf(middle, c.expectedRate), 1'000.0, 10.0);
    }
}

// The output names all end in m4a to stay on the asset path, and options.format alone picks the
// container. Without a bit depth the input's sample type carries over, 24-bit integer or float; a
// depth of 32 means float here, unlike on the linear-PCM path, where it means integer.
TEST_F(AssetConverterTest, LinearPCMTakesDepthAndByteOrderFromOptionsAndInput)
{
    const auto wav24 = tone("in24.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_24);
    const auto wavFloat = tone("inFloat.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    struct Case {
        const char *name;
        std::filesystem::path input;
        std::optional<std::string> format;
        std::optional<std::uint32_t> bitDepth;
        const char *output;
        int expected;
        // The four characters that open the file, which identify the container whatever the file
        // is called.
        const char *container;
    };
    const Case cases[] = {
        {"24-bit caf under an m4a name", wav24, "caf", std::nullopt, "caf-named.m4a", SF_FORMAT_PCM_24, "caff"},
        {"32-bit float input", wavFloat, "caf", std::nullopt, "float.m4a", SF_FORMAT_FLOAT, "caff"},
        {"bit depth 32 is float", wav24, "aif", 32, "float-aif.m4a", SF_FORMAT_FLOAT, "FORM"},
        {"bit depth 16 wav", wav24, "wav", 16, "sixteen.m4a", SF_FORMAT_PCM_16, "RIFF"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Options options;
        options.format = c.format;
        options.bitDepth = c.bitDepth;
        const auto out = scratch.path() / c.output;
        EXPECT_FALSE(convert(SXConverter::make(c.input, out, options)));
        const auto data = bytes(out);
        ASSERT_GE(data.size(), 12u);
        EXPECT_EQ(std::string(data.begin(), data.begin() + 4), c.container);
        const Decoded decoded = decode(out);
        EXPECT_EQ(decoded.info.format & SF_FORMAT_SUBMASK, c.expected);
        EXPECT_EQ(decoded.info.frames, 22'050);
        EXPECT_NEAR(level(decoded.channel(1), 44'100), 0.4, 0.001);
        if (std::string(c.container) == "caff") {
            // The bit with value 2 in the CAF flags marks little-endian samples, so it must be
            // clear. The linear-PCM path sets it for the same container.
            EXPECT_EQ(cafFlags(out) & 2u, 0u) << "CAF is written big-endian";
        }
    }
}

// Covers refusals that depend on the names, the options or the input's tracks. Without
// options.format the output extension is used as the format, which is why c.mp4 is refused with no
// options at all.
TEST_F(AssetConverterTest, RefusalsBeforeAnyCopy)
{
    const auto wav = tone("in.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    const auto movie = scratch.path() / "video.mov";
    writeVideoOnlyMovie(movie);
    const auto existing = scratch.path() / "existing.m4a";
    std::ofstream(existing) << "keep me";
    Options keep;
    keep.eraseFile = false;
    Options mp4;
    mp4.format = "mp4";
    Options upper;
    // The format option is matched by case, so WAV is refused although wav is accepted. File
    // extensions are compared without regard to case when a route is chosen.
    upper.format = "WAV";
    struct Case {
        std::filesystem::path input, output;
        std::optional<Options> options;
        const char *message;
    };
    const Case cases[] = {
        {wav, scratch.path() / "a.m4a", mp4, "The output file format isn't able to be produced by this class."},
        {wav, scratch.path() / "b.m4a", upper, "The output file format isn't able to be produced by this class."},
        {wav, scratch.path() / "c.mp4", std::nullopt, "The output file format isn't able to be produced by this class."},
        {wav, existing, keep, "The output file exists already. You need to choose a unique URL or delete the file."},
        {movie, scratch.path() / "d.m4a", std::nullopt, "No audio was found in the input file."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.output.filename().string());
        EXPECT_EQ(message(convert(SXConverter::make(c.input, c.output, c.options))), c.message);
    }
    // The seven bytes of "keep me" are still there, so the refusal came before the old file was
    // touched.
    EXPECT_EQ(bytes(existing).size(), 7u);
    const auto missing = convert(SXConverter::make(scratch.path() / "missing.wav", scratch.path() / "e.m4a"));
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->domain(), NSOSStatusErrorDomain); // the platform's own error, unchanged
    // Erasing allowed: the old file goes first.
    Options erase;
    erase.format = "wav";
    EXPECT_FALSE(convert(SXConverter::make(wav, existing, erase)));
    EXPECT_TRUE(logged("Warning: removing existing file at " + existing.string()));
    EXPECT_EQ(decode(existing).info.frames, 22'050);
}

// Each case arms one fault, converts, and checks three things: the error given to the handler, the
// log line, and that no output file remains.
TEST_F(AssetConverterTest, EveryFailureReachesTheHandlerAndLeavesNoPartialFile)
{
    const auto wav = tone("in.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44'100, 2, 44'100);
    const NSError platform("platform", 42, {{NSLocalizedDescriptionKey, std::string("broken")}});
    using Status = AVAssetReaderStatus;
    struct Case {
        const char *name;
        std::function<void()> inject;
        // Picks the check: a value here must equal the returned error exactly, otherwise message
        // is compared, and if both are empty the error just has to come from the OSStatus domain.
        std::optional<NSError> error;
        const char *message;
        const char *logLine;
    };
    const Case cases[] = {
        {"reader refuses the output", [] { AVAssetReader::injectFault({.refuseOutput = true}); }, std::nullopt,
         "Unable to add reader output.", "Converting Asset to "},
        {"writing refused without an error", [] { AVAssetWriter::refuseNextStart(std::nullopt); }, std::nullopt,
         "Failed to start writing.", "Failed to start writing. "},
        {"writing refused", [&] { AVAssetWriter::refuseNextStart(platform); }, platform, nullptr,
         "Failed to start writing. broken"},
        {"reading refused", [&] { AVAssetReader::injectFault({.refuseStart = true, .startError = platform}); },
         platform, nullptr, "Failed to start reading. broken"},
        {"reader fails midway", [] { AVAssetReader::injectFault({.afterBuffers = 2}); }, std::nullopt, nullptr,
         "Conversion failed with errorthe media could not be decoded"},
        {"reader cancelled midway",
         [] { AVAssetReader::injectFault({.afterBuffers = 2, .endsAs = Status::cancelled}); }, std::nullopt,
         "The conversion was cancelled.", "Conversion cancelled"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Drops the log lines of the previous case, which could otherwise satisfy this case's
        // check.
        capture.clear();
        c.inject();
        const auto out = scratch.path() / "out.m4a";
        const auto error = convert(SXConverter::make(wav, out));
        ASSERT_TRUE(error);
        if (c.error) {
            EXPECT_EQ(*error, *c.error);
        } else if (c.message) {
            EXPECT_EQ(message(error), c.message);
        } else {
            EXPECT_EQ(error->domain(), NSOSStatusErrorDomain);
        }
        EXPECT_TRUE(logged(c.logLine));
        EXPECT_FALSE(std::filesystem::exists(out));
        // Disarms both classes so that no fault carries over into the next case.
        AVAssetReader::clearFault();
        AVAssetWriter::clearFault();
    }
}

} // namespace
