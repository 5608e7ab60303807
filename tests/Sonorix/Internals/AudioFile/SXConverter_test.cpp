/*
 * Exercises the converter's options, its format lists, the checks made by start, and the choice
 * between three routes: export session, asset copy and linear PCM. The later tests follow the
 * linear-PCM and export routes in detail, making tones in the scratch directory, converting them
 * and decoding the result. The route follows from the two file extensions, so the names used in a
 * case matter as much as the contents. Log capture and the ExtAudioFileTesting hooks hold state
 * across conversions, and loops that depend on them clear or reset them before each case.
 */
#include "ConverterFixture.hpp"

namespace {

using Options = SXConverter::Options;

TEST_F(ConverterTest, OptionsDefaultsAndTheBitRateFloor)
{
    Options options;
    EXPECT_FALSE(options.format);
    EXPECT_FALSE(options.sampleRate);
    EXPECT_FALSE(options.bitDepth);
    EXPECT_FALSE(options.channels);
    EXPECT_FALSE(options.isInterleaved);
    EXPECT_EQ(options.bitRate(), 128'000u);
    EXPECT_TRUE(options.eraseFile);
    // Rates below 64,000 are raised to it: 32,000 is stored as 64,000, while 64,000 and 64,001 are
    // kept as given.
    const std::pair<std::uint32_t, std::uint32_t> floors[] = {{32'000, 64'000}, {64'000, 64'000}, {64'001, 64'001}};
    for (const auto &[assigned, stored] : floors) {
        options.setBitRate(assigned);
        EXPECT_EQ(options.bitRate(), stored) << assigned;
    }
}

TEST_F(ConverterTest, FormatLists)
{
    // Comparing whole vectors fixes the order of the entries too, so reordering a list fails the
    // test.
    EXPECT_EQ(SXConverter::outputFormats(), (std::vector<std::string>{"wav", "aif", "caf", "m4a"}));
    EXPECT_EQ(SXConverter::inputFormats(),
              (std::vector<std::string>{"wav", "aif", "caf", "m4a", "mp3", "snd", "au", "sd2", "aiff", "aifc", "aac",
                                        "mp4", "m4v", "mov", ""}));
    struct Case {
        const char *name;
        bool compressed;
    };
    // The comparison ignores case, and a name without an extension counts as not compressed. aac
    // and mov also count as not compressed, which sends such inputs to the asset route instead of
    // the export session.
    for (const Case &c : {Case{"a.m4a", true}, Case{"a.MP3", true}, Case{"a.mp4", true}, Case{"a.m4v", true},
                          Case{"a.mpg", true}, Case{"a.aac", false}, Case{"a.mov", false}, Case{"a.wav", false},
                          Case{"a", false}}) {
        EXPECT_EQ(SXConverter::hasCompressedExtension(c.name), c.compressed) << c.name;
    }
}

// With both paths missing, the input is the one reported, so it is checked before the output. The
// in.flac case needs no file on disk, because the extension alone is enough to refuse it.
TEST_F(ConverterTest, StartChecksInOrderAndReportsOnlyTheFirstFailure)
{
    struct Case {
        std::optional<std::filesystem::path> input, output;
        const char *message;
    };
    const Case cases[] = {
        {std::nullopt, std::nullopt, "Input file can't be nil."},
        {std::nullopt, "out.wav", "Input file can't be nil."},
        {"in.wav", std::nullopt, "Output file can't be nil."},
        {"in.flac", "out.wav", "The input file format isn't able to be processed."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.message);
        EXPECT_EQ(message(convert(SXConverter::make(c.input, c.output))), c.message);
    }
    // A converter without a handler fails quietly.
    EXPECT_NO_THROW(SXConverter::make(std::nullopt, std::nullopt)->start());
}

// A compressed input with an m4a output uses the export session, a linear-PCM output uses
// convertToPCM whatever the input, and the remaining pairs use the asset route. Just the log line
// is checked; the conversion's result is ignored, since most of these inputs don't exist.
TEST_F(ConverterTest, RoutesByTheTwoExtensions)
{
    struct Case {
        const char *input, *output, *logLine;
    };
    const Case cases[] = {
        {"in.mp3", "out.m4a", "Converting to AVAssetExportPresetAppleM4A with default settings."},
        {"in.wav", "out.m4a", "Converting Asset to m4a"},
        {"in.WAV", "out.M4A", "Converting Asset to m4a"},
        {"in.wav", "out.mp4", "Converting Asset to mp4"},
        {"in.aac", "out.m4a", "Converting Asset to m4a"},
        {"in.m4a", "out.wav", "convertToPCM() to "},
        {"in.mp3", "out.wav", "convertToPCM() to "},
        {"in", "out.caf", "convertToPCM() to "},
    };
    tone("in.mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, 44'100, 1, 4'410); // the exporter needs a track
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.input) + " -> " + c.output);
        // Several cases expect the same line, so one left over from the previous case would hide a
        // wrong route.
        capture.clear();
        bool called = false;
        convert(SXConverter::make(scratch.path() / c.input, scratch.path() / c.output), &called);
        EXPECT_TRUE(logged(c.logLine));
    }
}

// MARK: - Linear-PCM path

TEST_F(ConverterTest, PCMPathWritesTheAskedSampleLayout)
{
    const auto wav16 = tone("in.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    struct Case {
        const char *output;
        std::optional<std::string> format;
        std::uint32_t bitDepth;
        int subtype;
        const char *container;
    };
    const Case cases[] = {
        {"u8.wav", std::nullopt, 8, SF_FORMAT_PCM_U8, "RIFF"},
        {"s8.caf", std::nullopt, 8, SF_FORMAT_PCM_S8, "caff"},
        {"i32.wav", std::nullopt, 32, SF_FORMAT_PCM_32, "RIFF"}, // integers, never float
        {"big.aif", std::nullopt, 16, SF_FORMAT_PCM_16, "FORM"},
        {"little.caf", std::nullopt, 24, SF_FORMAT_PCM_24, "caff"},
        {"caf-under-wav-name.wav", std::string("caf"), 16, SF_FORMAT_PCM_16, "caff"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.output);
        Options options;
        options.format = c.format;
        options.bitDepth = c.bitDepth;
        const auto out = scratch.path() / c.output;
        EXPECT_FALSE(convert(SXConverter::make(wav16, out, options)));
        const auto data = bytes(out);
        // The container name takes bytes 0 to 3 and the FORM type bytes 8 to 11, so the checks
        // below need at least 12 bytes.
        ASSERT_GE(data.size(), 12u);
        EXPECT_EQ(std::string(data.begin(), data.begin() + 4), c.container);
        const Decoded decoded = decode(out);
        EXPECT_EQ(decoded.info.format & SF_FORMAT_SUBMASK, c.subtype);
        EXPECT_EQ(decoded.info.frames, 22'050);
        EXPECT_EQ(decoded.info.channels, 2);
        // The tone survives: half scale on the left, 0.4 on the right, within quantisation.
        const double tolerance = c.bitDepth == 8 ? 0.01 : 0.001;
        EXPECT_NEAR(level(decoded.channel(0), 44'100), 0.5, tolerance);
        EXPECT_NEAR(level(decoded.channel(1), 44'100), 0.4, tolerance);
        if (std::string(c.container) == "caff") {
            EXPECT_EQ(cafFlags(out) & 2u, 2u) << "CAF is written little-endian";
        }
        if (std::string(c.container) == "FORM") {
            // An AIFF-C file also starts with FORM, so the type at byte 8 is needed to tell the
            // two apart.
            EXPECT_EQ(std::string(data.begin() + 8, data.begin() + 12), "AIFF") << "plain big-endian AIFF";
        }
    }
}

// The frames per read follow from a 32,768-byte buffer divided by the size of an output frame.
// Stereo 16-bit takes 4 bytes and gives 8,192; stereo 24-bit takes 6 and gives 5,461, rounded
// down; mono 16-bit takes 2 and gives 16,384.
TEST_F(ConverterTest, PCMPathReadsAFixedBufferOfFrames)
{
    struct Case {
        int channels;
        std::uint32_t bitDepth;
        std::uint32_t framesPerRead;
    };
    for (const Case &c : {Case{2, 16, 8'192}, Case{2, 24, 5'461}, Case{1, 16, 16'384}}) {
        SCOPED_TRACE(c.framesPerRead);
        // Starts the case with a fresh record, so the requests read below belong to this
        // conversion alone.
        ExtAudioFileTesting::reset();
        // A CAF source keeps the 16-bit WAV output from counting as the same format, which would
        // be refused. The 20,000 frames are not a multiple of any of the buffer sizes, so the last
        // read comes up short.
        const auto in = tone("in.caf", SF_FORMAT_CAF | SF_FORMAT_PCM_16, 44'100, c.channels, 20'000);
        Options options;
        options.bitDepth = c.bitDepth;
        const auto out = scratch.path() / "out.wav";
        EXPECT_FALSE(convert(SXConverter::make(in, out, options)));
        const auto reads = ExtAudioFileTesting::readRequests();
        ASSERT_FALSE(reads.empty());
        for (const auto frames : reads) {
            // The request stays at the full buffer size even for the last read, when fewer frames
            // are left.
            EXPECT_EQ(frames, c.framesPerRead);
        }
        EXPECT_EQ(decode(out).info.frames, 20'000);
        EXPECT_EQ(ExtAudioFileTesting::openFiles(), 0u);
    }
}

TEST_F(ConverterTest, PCMPathConvertsRateChannelsAndCompressedInput)
{
    const auto wav = tone("in.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    Options resample;
    resample.sampleRate = 48'000;
    resample.channels = 1;
    const auto out = scratch.path() / "mono48.wav";
    EXPECT_FALSE(convert(SXConverter::make(wav, out, resample)));
    const Decoded mono = decode(out);
    EXPECT_EQ(mono.info.samplerate, 48'000);
    EXPECT_EQ(mono.info.channels, 1);
    // 22,050 frames at 44.1 kHz become 22,050 * 48,000 / 44,100 = 24,000, with a little room for
    // the resampler at the ends.
    EXPECT_NEAR(double(mono.info.frames), 24'000.0, 64.0);
    // The left tone is at 0.5 and the right at 0.4, so the mono level is (0.5 + 0.4) / 2 = 0.45.
    EXPECT_NEAR(level(mono.samples, 48'000), 0.45, 0.01); // the two channels averaged

    const auto mp3 = tone("in.mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, 44'100, 2, 44'100);
    const auto fromMP3 = scratch.path() / "from-mp3.wav";
    EXPECT_FALSE(convert(SXConverter::make(mp3, fromMP3)));
    const Decoded decoded = decode(fromMP3);
    // With no options, a compressed input becomes 16-bit WAV and keeps its own rate and channel
    // count.
    EXPECT_EQ(decoded.info.format, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    EXPECT_EQ(decoded.info.samplerate, 44'100);
    EXPECT_EQ(decoded.info.channels, 2);
    EXPECT_NEAR(double(decoded.info.frames), 44'100.0, 2'048.0);
    // MP3 is lossy and pads its ends, so both level and length get wider margins than the
    // linear-PCM inputs.
    EXPECT_NEAR(sxtest::decibels(level(decoded.channel(0), 44'100)), sxtest::decibels(0.5), 1.0);
}

TEST_F(ConverterTest, PCMPathRefusals)
{
    const auto wav = tone("in.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    const auto existing = scratch.path() / "existing.wav";
    std::ofstream(existing) << "keep me";

    // Asking for 48 kHz makes these WAV to WAV cases real conversions, so the same-format refusal
    // can't answer in place of the one expected.
    Options rate48;
    rate48.sampleRate = 48'000;
    Options keep = rate48;
    keep.eraseFile = false;
    struct Case {
        std::filesystem::path input, output;
        std::optional<Options> options;
        const char *message;
    };
    const Case cases[] = {
        {wav, scratch.path() / "same.wav", std::nullopt, "No conversion is needed, formats are the same."},
        {wav, scratch.path() / "out.aiff", std::nullopt, "Output file must be caf, wav or aif."},
        {scratch.path() / "missing.wav", scratch.path() / "out.wav", rate48, "Unable to open the input file."},
        {wav, existing, keep, "The output file exists already. You need to choose a unique URL or delete the file."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.message);
        capture.clear();
        EXPECT_EQ(message(convert(SXConverter::make(c.input, c.output, c.options))), c.message);
        // A refusal can come after the input was opened, as with the same-format check, so the
        // open handles have to be back to zero.
        EXPECT_EQ(ExtAudioFileTesting::openFiles(), 0u);
        EXPECT_TRUE(logged("convertToPCM() to "));
    }
    // Refused conversions must not leave an empty or partial output behind.
    EXPECT_FALSE(std::filesystem::exists(scratch.path() / "same.wav"));
    EXPECT_FALSE(std::filesystem::exists(scratch.path() / "out.aiff"));
    EXPECT_EQ(bytes(existing).size(), 7u);
    // An aiff output is refused before the input is opened: the missing input goes unnoticed.
    EXPECT_EQ(message(convert(SXConverter::make(scratch.path() / "missing.wav", scratch.path() / "x.aiff"))),
              "Output file must be caf, wav or aif.");
    // With erasing allowed the same file is replaced.
    EXPECT_FALSE(convert(SXConverter::make(wav, existing, rate48)));
    EXPECT_EQ(decode(existing).info.samplerate, 48'000);
    // The path itself refuses a compressed output it is handed directly.
    std::optional<NSError> direct;
    // Calling convertToPCM directly skips the routing in start. The result is read on the next
    // line, so the handler has to run before the call returns.
    SXConverter::make(wav, scratch.path() / "x.m4a")->convertToPCM([&](const auto &error) { direct = error; });
    EXPECT_EQ(message(direct), "Output file must be PCM.");
}

// Makes one service call fail per case and expects the message for that step and no file left
// open. The two dispose cases also fix the order: the output is closed first, then the input, and
// a failure on the first must not keep the second open.
TEST_F(ConverterTest, PCMPathReportsEachServiceFailureAndClosesEveryFile)
{
    using Op = ExtAudioFileTesting::Operation;
    const auto wav = tone("in.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    struct Case {
        Op operation;
        // The number of calls to the operation that succeed before the failing one. With
        // setProperty, 0 hits the format set on the output file and 1 the call after it.
        int skip;
        // Selects a call that hands back no file instead of one that returns an error status;
        // create has a separate message for this.
        bool noFile;
        const char *message;
    };
    const Case cases[] = {
        {Op::open, 0, false, "Unable to open the input file."},
        {Op::open, 0, true, "Unable to open the input file."},
        {Op::getProperty, 0, false, "Unable to get the input file data format."},
        {Op::create, 0, false, "Unable to create output file."},
        {Op::create, 0, true, "Unable to create output file (2)."},
        {Op::setProperty, 0, false, "Unable to set data format on output file."},
        {Op::setProperty, 1, false, "Unable to set the output file data format."},
        {Op::read, 0, false, "Unable to read input file."},
        {Op::read, 1, false, "Unable to read input file."},
        {Op::write, 0, false, "Unable to write output file."},
        {Op::dispose, 0, false, "Unable to dispose the output file object."},
        {Op::dispose, 1, false, "Unable to dispose the input file object."},
    };
    Options options;
    // A new rate keeps WAV to WAV from being refused as the same format. The 22,050 input frames
    // become about 11,025, more than one 8,192-frame read of 16-bit stereo, so the second read
    // still falls within the audio.
    options.sampleRate = 22'050;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.message + std::string(" skip ") + std::to_string(c.skip));
        ExtAudioFileTesting::reset();
        if (c.noFile) {
            ExtAudioFileTesting::yieldNoFile(c.operation);
        } else {
            ExtAudioFileTesting::fail(c.operation, -1, c.skip);
        }
        EXPECT_EQ(message(convert(SXConverter::make(wav, scratch.path() / "out.wav", options))), c.message);
        EXPECT_EQ(ExtAudioFileTesting::openFiles(), 0u);
    }
}

} // namespace

#include "Platform/AVFoundation/AVAssetExportSession.hpp"
#include "Platform/AudioToolbox/MediaDecoder.hpp"

namespace {

// Both extensions are compressed, so these conversions go to the export session, which writes AAC
// with its own settings.
TEST_F(ConverterTest, ExportPathWritesAACAndReportsFailures)
{
    const auto mp3 = tone("in.mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, 44'100, 2, 44'100);
    Options ignored;
    // The format option has no effect on this route: asking for wav still gives AAC in an m4a
    // file.
    ignored.format = "wav";
    const auto m4a = scratch.path() / "out.m4a";
    EXPECT_FALSE(convert(SXConverter::make(mp3, m4a, ignored)));
    EXPECT_EQ(MediaDecoder::open(m4a)->storedFormat().mFormatID, kAudioFormatMPEG4AAC);

    const auto video = scratch.path() / "silent.mp4";
    // The name is enough to choose the export route, but the contents are plain text, so no
    // session can be made from them.
    std::ofstream(video) << "not media";
    EXPECT_EQ(message(convert(SXConverter::make(video, scratch.path() / "x.m4a"))),
              "Unable to create the export session.");

    // A failed export without an error of its own is reported with the same message as a session
    // that couldn't be created; an error that does exist is passed on unchanged, as the last case
    // shows.
    AVAssetExportSession::failNextExport(std::nullopt);
    EXPECT_EQ(message(convert(SXConverter::make(mp3, scratch.path() / "y.m4a"))),
              "Unable to create the export session.");
    const NSError platform("platform", 5);
    AVAssetExportSession::failNextExport(platform);
    EXPECT_EQ(convert(SXConverter::make(mp3, scratch.path() / "z.m4a")), platform);
}

} // namespace
