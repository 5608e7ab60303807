/*
 * Tests the synchronous edits of SXAudioFile: normalizing, reversing, extracting and appending.
 * The tests write small files from known sample lists, run an operation and compare the frames,
 * length, rate or log lines of the file it returns. Operations that cannot be carried out are
 * expected to throw an NSError and log a line, while normalizing an empty or silent file only
 * warns. Sample values are chosen so that a wrong frame, channel or gain shows up in the
 * comparison.
 */
#include "AudioFileFixture.hpp"

#include "Sonorix/Internals/AudioFile/AVAudioFile+Sonorix.hpp"

#include <cmath>
#include <numbers>
#include <numeric>

namespace {

// A ramp in which each frame holds its own index times scale, so a value tells which frame it came
// from: with the default scale, frame 29 holds 0.029.
std::vector<float> counting(int frames, float scale = 0.001f)
{
    std::vector<float> samples(frames);
    for (int i = 0; i < frames; ++i) {
        samples[i] = scale * float(i);
    }
    return samples;
}

std::vector<float> sine(double frequency, double rate, int frames, float amplitude)
{
    std::vector<float> samples(frames);
    for (int i = 0; i < frames; ++i) {
        // The phase is worked out from i in double and only the result is narrowed, so no rounding
        // error builds up over thousands of frames.
        samples[i] = amplitude * float(std::sin(2.0 * std::numbers::pi * frequency * i / rate));
    }
    return samples;
}

// The highest magnitude over all channels, so negative peaks count as well. Without channels or
// frames the result is 0.
float largest(const SXAudioFile::FloatChannelData &channels)
{
    float peak = 0.0f;
    for (const auto &channel : channels) {
        for (float sample : channel) {
            peak = std::max(peak, std::fabs(sample));
        }
    }
    return peak;
}

} // namespace

TEST_F(AudioFileTest, NormalizingScalesToTheAskedPeak)
{
    struct Case {
        float sourcePeak;
        float newMaxLevel;
        double gain;
    };
    // The gain is the asked level divided by the source peak. 0 dB is 1.0, and 1.0 / 0.5 gives
    // 2.0; -6 dB is 10^(-6/20) = 0.501187, which over a peak of 1.0 stays 0.501187.
    const Case cases[] = {{0.5f, 0.0f, 2.0}, {1.0f, -6.0f, 0.501187}};
    for (const auto &c : cases) {
        // The peak is negative and sits in the first channel only. The second channel must get the
        // same gain and not be raised to a peak of its own, or the balance between the channels
        // would change.
        const Channels source = {{0.1f, -c.sourcePeak, 0.2f}, {0.0f, 0.3f, -0.05f}};
        const auto result = openFile(writeFile(scratch.path() / "n.caf", source))
                                ->normalized(BaseDirectory::temp, "normal", c.newMaxLevel);
        EXPECT_EQ(result->url(), temp() / "normal.caf");
        // The result comes back positioned at its first frame, ready to be read.
        EXPECT_EQ(result->framePosition(), 0);
        const auto &channels = *result->floatChannelData();
        for (std::size_t ch = 0; ch < 2; ++ch) {
            for (std::size_t i = 0; i < 3; ++i) {
                EXPECT_NEAR(channels[ch][i], source[ch][i] * c.gain, 1e-5);
            }
        }
    }
}

TEST_F(AudioFileTest, NormalizingAnEmptyOrSilentFileKeepsItsLength)
{
    struct Case {
        const char *what;
        Channels source;
        const char *warning;
    };
    // Neither source has a peak above zero to divide by, so no gain can be worked out. A warning
    // and a file of the same length are expected instead of an error.
    const Case cases[] = {
        {"empty", {{}, {}}, "WARNING SXAudioFile: cannot normalize an empty file"},
        {"silent",
         {std::vector<float>(500, 0.0f), std::vector<float>(500, 0.0f)},
         "WARNING SXAudioFile: cannot normalize a silent file"},
    };
    for (const auto &c : cases) {
        capture.clear();
        const auto result = openFile(writeFile(scratch.path() / "q.caf", c.source))
                                ->normalized(BaseDirectory::temp, "q", 0.0f);
        EXPECT_EQ(samplesCount(*result), std::int64_t(c.source[0].size())) << c.what;
        EXPECT_EQ(result->maxLevel(), SXAudioFile::silenceLevel) << c.what;
        EXPECT_TRUE(logged(c.warning)) << c.what;
    }
}

TEST_F(AudioFileTest, ReversingTurnsEveryChannelAround)
{
    const auto result =
        openFile(writeFile(scratch.path() / "r.caf", {{0.1f, 0.2f, 0.3f}, {0.4f, 0.5f, 0.6f}}))
            ->reversed(BaseDirectory::documents, "r");
    // Frames are reversed within each channel while the channels keep their places.
    EXPECT_EQ(result->floatChannelData(), (Channels{{0.3f, 0.2f, 0.1f}, {0.6f, 0.5f, 0.4f}}));

    capture.clear();
    const auto empty =
        openFile(writeFile(scratch.path() / "e.caf", {{}, {}}))->reversed(BaseDirectory::temp, "e");
    EXPECT_EQ(samplesCount(*empty), 0);
    // Unlike normalizing, reversing an empty file logs nothing.
    EXPECT_TRUE(capture.messages().empty());
}

TEST_F(AudioFileTest, ExtractingKeepsTheFramesBetweenStartAndEnd)
{
    // The second channel is the first with its sign turned, so swapped channels would be noticed.
    const auto source =
        openFile(writeFile(scratch.path() / "x.caf", {counting(100), counting(100, -0.001f)}));
    struct Case {
        std::int64_t from, to;
        int first, frames;
    };
    // A to of 0 stands for the end of the file, so 10 to 0 gives the 90 frames from 10 on. The
    // sign of from is dropped: -10 to 20 gives frames 10 to 19. A to beyond the end is cut back to
    // the length of 100. The end is exclusive, so 99 to 100 is a single frame.
    const Case cases[] = {{10, 0, 10, 90}, {-10, 20, 10, 10}, {0, 1000, 0, 100}, {99, 100, 99, 1}};
    for (const auto &c : cases) {
        const auto result = source->extracted(c.from, c.to, BaseDirectory::temp, "cut");
        const auto all = counting(100);
        const std::vector<float> expected(all.begin() + c.first, all.begin() + c.first + c.frames);
        EXPECT_EQ(result->floatChannelData()->at(0), expected) << c.from << " to " << c.to;
        EXPECT_EQ(result->floatChannelData()->at(1)[0], -0.001f * float(c.first)) << c.from << " to " << c.to;
    }
    // An empty range, a backward one, a negative end, and INT64_MIN, whose magnitude does not fit
    // into 64 signed bits, so its sign cannot simply be dropped.
    for (auto [from, to] :
         {std::pair<std::int64_t, std::int64_t>{50, 50}, {60, 40}, {0, -5}, {INT64_MIN, 0}}) {
        capture.clear();
        EXPECT_TRUE(isFileCreationError(sxtest::thrownError([&] {
            source->extracted(from, to, BaseDirectory::temp, "bad");
        }))) << from
             << " to " << to;
        EXPECT_TRUE(logged("ERROR SXAudioFile: cannot extract, from must be less than to"));
    }
}

TEST_F(AudioFileTest, AppendingOneFormatWritesBothFilesInOrder)
{
    auto first = openFile(writeFile(scratch.path() / "a.caf", {counting(30), counting(30)}));
    // A different scale from the first file makes the seam at frame 30 visible.
    auto second = openFile(writeFile(scratch.path() / "b.caf", {counting(20, -0.01f), counting(20, -0.01f)}));
    const auto result = first->appendedBy(*second, BaseDirectory::temp, "ab");
    EXPECT_EQ(samplesCount(*result), 50);
    const auto &left = result->floatChannelData()->at(0);
    EXPECT_EQ(std::vector<float>(left.begin(), left.begin() + 30), counting(30));
    EXPECT_EQ(std::vector<float>(left.begin() + 30, left.end()), counting(20, -0.01f));
    // Files of equal format are joined without conversion, so no warning may appear.
    EXPECT_FALSE(logged("WARNING"));
}

TEST_F(AudioFileTest, AppendingConvertsFilesOfAnotherFormat)
{
    // Rate and channel count agree, but the sample formats differ, which is enough to make append
    // convert both files before joining them.
    auto integers = openFile(writeFile(scratch.path() / "a.wav", {counting(30), counting(30)}, 44100.0, 16));
    auto floats = openFile(writeFile(scratch.path() / "b.aif", {counting(20), counting(20)}, 44100.0, 24));
    const auto result = integers->appendedBy(*floats, BaseDirectory::temp, "ab");
    EXPECT_EQ(samplesCount(*result), 50);
    // Frame 29 is the last of the first file and frame 49 the last of the second, index 19 of its
    // own ramp. The tolerance is one step of a 16-bit sample.
    EXPECT_NEAR(result->floatChannelData()->at(1)[29], 0.029f, 1.0 / 32768);
    EXPECT_NEAR(result->floatChannelData()->at(1)[49], 0.019f, 1.0 / 32768);
    for (const char *line :
         {"WARNING SXAudioFile.append: appended file should be of same format as source file",
          "WARNING SXAudioFile.append: trying to fix by converting files...",
          "SXAudioFile.append: source file has been successfully converted",
          "SXAudioFile.append: appended file has been successfully converted"}) {
        EXPECT_TRUE(logged(line)) << line;
    }
}

TEST_F(AudioFileTest, AppendingFailsWhereFormatsCannotBeMatched)
{
    auto stereo = openFile(writeFile(scratch.path() / "s.caf", {counting(30), counting(30)}));
    // The differing channel count is what keeps the two formats apart.
    auto mono = openFile(writeFile(scratch.path() / "m.caf", {counting(30)}));
    const NSError error = sxtest::thrownError([&] { stereo->appendedBy(*mono, BaseDirectory::temp, "sm"); });
    EXPECT_EQ(error.domain(), "SXAudioFile ASync Process Unknown Error");
    EXPECT_EQ(error.code(), 0);
    EXPECT_EQ(error.localizedDescription(), "Couldn't match source file format with appended file format");
    EXPECT_EQ(error.localizedFailureReason(), "Couldn't match source file format with appended file format");
    EXPECT_TRUE(
        logged("ERROR SXAudioFile.append: Couldn't match source file format with appended file format"));

    capture.clear();
    // Here the failure is in converting the empty source, so the file creation error is expected
    // and not the mismatch above.
    auto empty = openFile(writeFile(scratch.path() / "e.wav", {{}, {}}, 44100.0, 16));
    EXPECT_TRUE(isFileCreationError(
        sxtest::thrownError([&] { empty->appendedBy(*stereo, BaseDirectory::temp, "es"); })));
    EXPECT_TRUE(logged("ERROR SXAudioFile: Cannot convert sourceFile to .CAF"));
}

// A 1 kHz tone recorded at 48 kHz and processed by an engine at 44.1 kHz must still be a
// 1 kHz tone of the same duration, not one slowed to 919 Hz.
TEST_F(AudioFileTest, ProcessingConvertsTheRateAndKeepsPitchAndLength)
{
    const int frames = 9600; // 0.2 s
    const auto tone = sine(1000.0, 48000.0, frames, 0.5f);
    auto source = openFile(writeFile(scratch.path() / "tone48k.wav", {tone, tone}, 48000.0, 16));
    // The pitch the tone would have if its frames were only relabelled as 44.1 kHz, 918.75 Hz. It
    // serves below as the frequency that must stay weak.
    const double relabelled = 1000.0 * 44100.0 / 48000.0;

    struct Case {
        const char *what;
        std::function<std::shared_ptr<SXAudioFile>()> operation;
        std::int64_t frames;
    };
    // Lengths shrink by 44100 / 48000 = 0.91875: 9600 frames become 8820, and the 4800 extracted
    // ones become 4410. The bounds given to extracted() therefore count frames of the source, not
    // of the result.
    const Case cases[] = {
        {"normalized", [&] { return source->normalized(BaseDirectory::temp, "n", 0.0f); }, 8820},
        {"reversed", [&] { return source->reversed(BaseDirectory::temp, "r"); }, 8820},
        {"extracted", [&] { return source->extracted(0, 4800, BaseDirectory::temp, "x"); }, 4410},
    };
    for (const auto &c : cases) {
        const auto result = c.operation();
        EXPECT_EQ(sampleRate(*result), 44100.0) << c.what;
        EXPECT_EQ(samplesCount(*result), c.frames) << c.what;
        const auto &channels = *result->floatChannelData();
        ASSERT_EQ(channels.size(), 2u);
        // Away from the edges, where the converter's filter starts and stops.
        const std::span<const float> middle(channels[1].data() + 500, channels[1].size() - 1000);
        const double atTone = sxtest::magnitudeAt(middle, 1000.0, 44100.0);
        // Leakage of the plain window puts the neighbouring frequency about 34 dB down.
        EXPECT_GT(atTone, 20.0 * sxtest::magnitudeAt(middle, relabelled, 44100.0)) << c.what;
        // The RMS of a sine is its peak divided by the square root of 2: about 0.707 once
        // normalized to 1.0, and about 0.354 for the 0.5 tone. The std::string makes this a
        // comparison of text and not of pointers.
        EXPECT_NEAR(sxtest::rms(middle), c.what == std::string("normalized") ? M_SQRT1_2 : 0.5 * M_SQRT1_2,
                    0.01)
            << c.what;
        EXPECT_TRUE(sxtest::allFiniteAndNormal(channels[0])) << c.what;
    }
    // Read again from disk, since rate conversion can alter the peak: a gain taken from the 48 kHz
    // samples alone might miss 1.0.
    EXPECT_NEAR(largest(*openFile(temp() / "n.caf")->floatChannelData()), 1.0f, 1e-6)
        << "normalized to the peak that was written";

    // Appending a 48 kHz file to a 44.1 kHz one converts it first.
    auto at44 = openFile(writeFile(scratch.path() / "tone44k.caf", {counting(441), counting(441)}));
    // The 48 kHz file comes first here. Its 9600 frames become 8820, while the 441 frames already
    // at 44.1 kHz keep their number.
    EXPECT_EQ(samplesCount(*source->appendedBy(*at44, BaseDirectory::temp, "joined")), 8820 + 441);
}
