/*
 * Runs exports through SXAudioFile::exportAsynchronously and checks the callback's arguments, its
 * thread, the exported audio and the log. The fixture turns each asynchronous export into a
 * blocking call: the callback fills a Result under a mutex and wakes the waiting test. Refused
 * requests call back on the caller's thread before the call returns, while the successful PCM
 * exports call back on another thread. The last test bypasses that helper to overlap two requests,
 * then rebuilds the export factory's order of work from its log lines.
 */
#include "ConverterFixture.hpp"

#include "Platform/AVFoundation/AVAssetExportSession.hpp"
#include "Platform/AudioToolbox/MediaDecoder.hpp"
#include "Sonorix/Internals/AudioFile/AVAudioFile+Sonorix.hpp"

#include <condition_variable>
#include <limits>
#include <thread>

namespace {

using Format = SXAudioFile::ExportFormat;

// What the callback saw, along with its arguments. With called still false, the other members are
// just defaults and say nothing about the export.
struct Result {
    bool called = false;
    bool beforeReturn = false;
    bool onCallerThread = false;
    std::shared_ptr<SXAudioFile> file;
    std::optional<NSError> error;
};

// Exports waited for with a bound; the source is a 16-bit stereo tone.
class ExportTest : public ConverterTest {
  protected:
    // Starts an export and blocks until its callback has run, for at most 20 seconds. A timeout is
    // recorded as a test failure and a default Result comes back, so callers still check file or
    // error before using them.
    Result exportFile(const std::shared_ptr<SXAudioFile> &source, const std::string &name, BaseDirectory baseDir,
                      Format format, std::int64_t from, std::int64_t to)
    {
        auto state = std::make_shared<Waiter>();
        bool returned = false;
        const auto caller = std::this_thread::get_id();
        // The mutex must not be held here: a refusal runs the callback inside this call on the
        // same thread, and locking it again would deadlock.
        source->exportAsynchronously(name, baseDir, format, from, to,
                                     [state, &returned, caller](std::shared_ptr<SXAudioFile> file, std::optional<NSError> error) {
                                         std::lock_guard guard(state->mutex);
                                         state->result.called = true;
                                         // Certain only for callbacks on the caller's thread. A
                                         // quick export on another thread could also finish before
                                         // returned is set, so the PCM test checks the thread
                                         // instead.
                                         state->result.beforeReturn = !returned;
                                         state->result.onCallerThread = std::this_thread::get_id() == caller;
                                         state->result.file = std::move(file);
                                         state->result.error = std::move(error);
                                         state->done.notify_all();
                                     });
        {
            std::lock_guard guard(state->mutex);
            returned = true;
        }
        std::unique_lock lock(state->mutex);
        // The predicate covers a callback that ran before the wait began, whose notification would
        // otherwise be missed. EXPECT is used because ASSERT cannot appear in a function that
        // returns a value.
        EXPECT_TRUE(state->done.wait_for(lock, std::chrono::seconds(20), [&] { return state->result.called; }));
        return state->result;
    }

    // The source is 10,000 frames long, and the ranges and expected lengths in the tests below
    // depend on that number.
    std::shared_ptr<SXAudioFile> source(const std::string &name = "source.wav", int format = SF_FORMAT_WAV | SF_FORMAT_PCM_16)
    {
        return openFile(tone(name, format, 44'100, 2, 10'000));
    }

    struct Waiter {
        std::mutex mutex;
        std::condition_variable done;
        Result result;
    };
};

TEST_F(ExportTest, RefusalsCallBackAtOnceWithTheirMessage)
{
    const auto wav = source();
    const auto aiff = source("source.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_16);
    struct Case {
        std::shared_ptr<SXAudioFile> file;
        std::string name;
        BaseDirectory baseDir;
        Format format;
        std::int64_t from, to;
        std::string message;
    };
    // An out point of 0 means the end of the file, so 10,000 to 0 is an empty range. A negative
    // out point is not counted back from the end: 0 to -5 is refused. The smallest 64-bit value
    // has no positive counterpart, so it checks that dropping the sign of an in point cannot let
    // it through. The custom base is the source's own folder, which is how "source" comes to name
    // the source itself.
    const Case cases[] = {
        {aiff, "x", BaseDirectory::temp, Format::wav, 0, 0, "ERROR: SXAudioFile \".aiff\" is not supported for export."},
        {wav, "x", BaseDirectory::temp, Format::wav, 10'000, 0, "ERROR SXAudioFile export: In time must be less than Out time"},
        {wav, "x", BaseDirectory::temp, Format::wav, 0, -5, "ERROR SXAudioFile export: In time must be less than Out time"},
        {wav, "x", BaseDirectory::temp, Format::wav, std::numeric_limits<std::int64_t>::min(), 0,
         "ERROR SXAudioFile export: In time must be less than Out time"},
        {wav, "x", BaseDirectory::resources, Format::wav, 0, 0,
         "ERROR export: cannot create a file in applications resources"},
        {wav, "missing/x", BaseDirectory::temp, Format::wav, 0, 0,
         "ERROR export: directory \"file://" + (temp() / "missing").string() + "/\" doesn't exist"},
        {wav, "source", BaseDirectory::custom, Format::wav, 0, 0, "ERROR export: the output file is the source file"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.message);
        capture.clear();
        const Result result = exportFile(c.file, c.name, c.baseDir, c.format, c.from, c.to);
        EXPECT_TRUE(result.beforeReturn);
        EXPECT_TRUE(result.onCallerThread);
        EXPECT_FALSE(result.file);
        ASSERT_TRUE(result.error);
        EXPECT_TRUE(isFileCreationError(*result.error));
        EXPECT_TRUE(logged(c.message));
    }
    EXPECT_EQ(decode(wav->url()).info.frames, 10'000); // the source survived
}

TEST_F(ExportTest, ACompressedSourceGoesOnlyToCompressedFormats)
{
    const auto wav = source();
    const Result m4a = exportFile(wav, "made", BaseDirectory::temp, Format::m4a, 0, 0);
    ASSERT_TRUE(m4a.file) << (m4a.error ? m4a.error->description() : "");
    // The PCM formats are refused for an .m4a source, although the same formats are accepted from
    // a .wav one.
    for (const Format format : {Format::wav, Format::aif, Format::caf}) {
        const Result result = exportFile(m4a.file, "back", BaseDirectory::temp, format, 0, 0);
        ASSERT_TRUE(result.error);
        EXPECT_TRUE(logged("ERROR SXAudioFile: cannot export from .m4a to ." + SXAudioFile::name(format)));
    }
    // Pass-through keeps the packets: the copy is AAC of about the same length.
    const Result copy = exportFile(m4a.file, "copy", BaseDirectory::temp, Format::m4a, 0, 0);
    ASSERT_TRUE(copy.file) << (copy.error ? copy.error->description() : "");
    EXPECT_EQ(MediaDecoder::open(copy.file->url())->storedFormat().mFormatID, kAudioFormatMPEG4AAC);
    // AAC is stored in whole packets, so the length is compared with a tolerance instead of to the
    // frame.
    EXPECT_NEAR(double(copy.file->length()), double(m4a.file->length()), 2'048.0);
}

TEST_F(ExportTest, PCMExportsAreSampleExactOverTheRange)
{
    const auto wav = source("SOURCE.WAV"); // the extension's case does not matter
    const Decoded original = decode(wav->url());
    struct Case {
        std::string name;
        Format format;
        std::int64_t from, to;
        std::string file;
        std::int64_t first, last;
    };
    // A negative in point loses its sign and an out point past the end is cut to it: -100 to 1,000
    // gives 900 frames, 10 to 50,000 gives 9,990. The extension is added only if the name does not
    // already end in the format's letters, dot or no dot, so "takecaf" stays as it is.
    const Case cases[] = {
        {"take1", Format::wav, 0, 0, "take1.wav", 0, 10'000},
        {"take2.aif", Format::aif, -100, 1'000, "take2.aif", 100, 1'000},
        {"takecaf", Format::caf, 10, 50'000, "takecaf", 10, 10'000},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        const Result result = exportFile(wav, c.name, BaseDirectory::temp, c.format, c.from, c.to);
        ASSERT_TRUE(result.file) << (result.error ? result.error->description() : "");
        EXPECT_FALSE(result.onCallerThread); // on the export thread
        EXPECT_EQ(result.file->url(), temp() / c.file);
        const Decoded copy = decode(result.file->url());
        ASSERT_EQ(copy.info.frames, c.last - c.first);
        EXPECT_EQ(copy.info.format & SF_FORMAT_SUBMASK, SF_FORMAT_PCM_16);
        // Samples are interleaved stereo, hence the factor 2: frames 100 to 1,000 are the values
        // 200 to 2,000.
        const std::vector<float> expected(original.samples.begin() + c.first * 2, original.samples.begin() + c.last * 2);
        EXPECT_EQ(copy.samples, expected);
    }
    // Beside the source, replacing what is there.
    const auto beside = scratch.path() / "near.caf";
    // The temporary stream closes at the end of this statement, so the old file is complete on
    // disk before the export starts.
    std::ofstream(beside) << "old";
    const Result custom = exportFile(wav, "near", BaseDirectory::custom, Format::caf, 0, 0);
    ASSERT_TRUE(custom.file);
    EXPECT_EQ(decode(beside).info.frames, 10'000);
    EXPECT_TRUE(logged("Export: Output file already exists, trying to delete..."));
    EXPECT_TRUE(logged("Export: Output file has been deleted"));
}

TEST_F(ExportTest, Mp4IsAppleM4AEncodedAsAAC)
{
    const auto wav = openFile(tone("long.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44'100, 2, 44'100));
    const Result result = exportFile(wav, "clip", BaseDirectory::temp, Format::mp4, 0, 0);
    ASSERT_TRUE(result.file) << (result.error ? result.error->description() : "");
    EXPECT_EQ(fileNamePlusExtension(*result.file), "clip.mp4");
    EXPECT_EQ(MediaDecoder::open(result.file->url())->storedFormat().mFormatID, kAudioFormatMPEG4AAC);
    EXPECT_NEAR(double(result.file->length()), 44'100.0, 2'048.0);
    const auto &channels = result.file->floatChannelData();
    ASSERT_TRUE(channels);
    // Cuts 4,096 frames from each end, where the encoder can alter the signal, leaving about
    // 35,900 frames. AAC is lossy, so the level is compared and not the samples.
    const std::vector<float> middle((*channels)[0].begin() + 4'096, (*channels)[0].end() - 4'096);
    EXPECT_NEAR(sxtest::decibels(level(middle, 44'100)), sxtest::decibels(0.5), 1.0);
}

TEST_F(ExportTest, AFailedExportPassesAnErrorEvenWithoutAPlatformOne)
{
    const auto wav = source();
    // A platform error must arrive unchanged; when the platform gives none, the callback still
    // gets the file creation error, so a failure never looks like a missing file without a reason.
    for (const auto &platform : {std::optional<NSError>(NSError("platform", 9)), std::optional<NSError>()}) {
        // Armed again in each round, directly before the export it is meant for.
        AVAssetExportSession::failNextExport(platform);
        const Result result = exportFile(wav, "failing", BaseDirectory::temp, Format::wav, 0, 0);
        EXPECT_FALSE(result.file);
        ASSERT_TRUE(result.error);
        EXPECT_EQ(*result.error, platform.value_or(SXAudioFileCreationError()));
    }
}

TEST_F(ExportTest, TheFactoryRunsOneSessionAtATime)
{
    const auto wav = source();
    capture.clear();
    auto waiter = std::make_shared<Waiter>();
    int done = 0;
    const auto count = [waiter, &done](std::shared_ptr<SXAudioFile>, std::optional<NSError>) {
        std::lock_guard guard(waiter->mutex);
        ++done;
        waiter->done.notify_all();
    };
    // The second request comes while the first is still completing, so it must wait its turn.
    wav->exportAsynchronously("one", BaseDirectory::temp, Format::wav, 0, 0,
                              [&](std::shared_ptr<SXAudioFile> file, std::optional<NSError> error) {
                                  // Requested before the first export is counted and from inside
                                  // its callback, while the factory still treats that session as
                                  // running.
                                  wav->exportAsynchronously("two", BaseDirectory::temp, Format::wav, 0, 0, count);
                                  count(std::move(file), std::move(error));
                              });
    {
        std::unique_lock lock(waiter->mutex);
        ASSERT_TRUE(waiter->done.wait_for(lock, std::chrono::seconds(20), [&] { return done == 2; }));
    }
    const Result third = exportFile(wav, "three", BaseDirectory::temp, Format::wav, 0, 0);
    EXPECT_TRUE(third.file);
    // The factory's lines from the first request on: a session of an earlier test may still have
    // been logging its completion when the capture began, and the last lines come after the
    // callbacks return.
    const auto factoryLines = [&] {
        std::vector<std::string> lines;
        for (const auto &message : capture.messages()) {
            const auto at = message.find("ExportFactory: ");
            if (at == std::string::npos) {
                continue;
            }
            // Drops the part from " (" onwards. If there is none, the oversized count makes substr
            // take the rest of the message.
            const std::string line = message.substr(at, message.find(" (", at) - at);
            // Skips everything up to the first started session; once one line is kept, every later
            // factory line is kept too.
            if (!lines.empty() || line.starts_with("ExportFactory: exporting session #")) {
                lines.push_back(line);
            }
        }
        return lines;
    };
    const auto idleLines = [&](const std::vector<std::string> &lines) {
        return std::count(lines.begin(), lines.end(), "ExportFactory: All exports have been completed");
    };
    std::vector<std::string> factory = factoryLines();
    // Polls for up to 10 seconds (2,000 times 5 ms) until two idle lines show up, one after the
    // queued pair and one after the third export.
    for (int i = 0; i < 2'000 && idleLines(factory) < 2; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        factory = factoryLines();
    }
    // Has to stop the test on a mismatch, as factory[0] is read next and the list could be empty.
    ASSERT_EQ(factory.size(), 10u);
    // Sessions started by earlier tests raise the number, so it is read from the log and the rest
    // are relative: if the first is 12, n(1) is "13".
    const std::int64_t first = std::stoll(factory[0].substr(factory[0].find('#') + 1));
    const auto n = [&](std::int64_t k) { return std::to_string(first + k); };
    // The busy and queuing lines come before the first "Completed" because that line is logged
    // only after the callback, which made the second request, has returned. No idle line stands
    // between the first two sessions, since the queue was not empty.
    const std::vector<std::string> expected = {
        "ExportFactory: exporting session #" + n(0), "ExportFactory: is busy",
        "ExportFactory: Queuing session #" + n(1),   "ExportFactory: session #" + n(0) + " Completed",
        "ExportFactory: exporting session #" + n(1), "ExportFactory: session #" + n(1) + " Completed",
        "ExportFactory: All exports have been completed", "ExportFactory: exporting session #" + n(2),
        "ExportFactory: session #" + n(2) + " Completed", "ExportFactory: All exports have been completed"};
    EXPECT_EQ(factory, expected);
}

} // namespace
