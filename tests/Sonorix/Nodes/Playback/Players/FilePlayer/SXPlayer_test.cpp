/*
 * Exercises an SXPlayer on files written into a scratch folder: what it logs, how it is wired,
 * which frames it plays, and how loops, pauses, fades and reversal behave. Sound is rendered
 * offline in blocks and judged by its samples; a ramp file makes each sample name the file frame
 * it came from. Completions travel from the player node to the main queue, so a test settles the
 * player before it reads counters or flags the handlers set. Sample rate and offline mode belong
 * to the shared engine and settings, so they are set before the play they affect.
 */
#include "Platform/Foundation/DispatchQueue.hpp"
#include "Platform/Foundation/NSError.hpp"
#include "Sonorix/Nodes/Playback/Players/FilePlayer/SXPlayer.hpp"
#include "Sonorix/Nodes/Playback/Players/PlayerTestSupport.hpp"
#include "Sonorix/support/SXGraphFixture.hpp"
#include "support/TestSupport.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <chrono>
#include <fstream>
#include <span>
#include <thread>

namespace {

struct FilePlayer : sxtest::GraphFixture {
    sxtest::ScratchFolder folder;

    // With `ramp` the samples climb in equal steps to 1.0 at the last frame instead of following a
    // sine: frame n holds (n + 1) ÷ the file's frame count. No ramp sample is 0, so the first
    // frame already counts as sound.
    std::filesystem::path sineFile(const char *name, double rate, std::uint32_t channels, double seconds,
                                   double frequency = 441.0, bool ramp = false)
    {
        return playertest::sineFile(folder.path() / name, rate, channels, seconds, frequency, ramp);
    }
    // Wires the player to the main mixer in the format the settings hold at this moment, so a test
    // that changes the sample rate does so before calling this. The path must be readable, since
    // the player is used unchecked.
    std::shared_ptr<SXPlayer> playerOf(const std::filesystem::path &path)
    {
        auto player = SXPlayer::make(path);
        SXManager::engine()->connect(player->outputNode(), engine()->mainMixerNode(),
                                     SXSettings::audioFormat());
        return player;
    }
    // Returns channel 0 only. `block` also sets how finely the play position moves, because it is
    // read as the frame where the last block began.
    static std::vector<float> render(AVAudioFrameCount frames, AVAudioFrameCount block = 4096)
    {
        return playertest::renderChannel0(frames, block);
    }
    static bool logged(const std::vector<std::string> &messages, const std::string &operation,
                       const std::string &text)
    {
        return playertest::logged(messages, operation, text);
    }
    // Gives the number of samples when all are silent, so a result equal to the rendered length
    // means no sound at all. The comparison with 0 is exact.
    static std::size_t firstSound(const std::vector<float> &samples)
    {
        return std::size_t(std::find_if(samples.begin(), samples.end(), [](float s) { return s != 0.0f; }) -
                           samples.begin());
    }
    // The order matters: the node's completions must have run before the main queue is drained, or
    // the handlers they post there would still be waiting when the test reads its counters. A
    // failed ASSERT here leaves only this helper, not the test.
    static void settle(const SXPlayer &player)
    {
        ASSERT_TRUE(player.playerNode->waitForCompletions());
        DispatchQueue::runMainUntilIdle();
    }
};

// Both cases give a null player; only the log tells a file that is not there from one that cannot
// be read.
TEST_F(FilePlayer, MissingFileGivesNoneSilentlyUnreadableIsLogged)
{
    LogCapture capture;
    EXPECT_EQ(SXPlayer::make(folder.path() / "none.wav"), nullptr);
    EXPECT_TRUE(capture.messages().empty());
    const auto junk = folder.path() / "junk.wav";
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // player tries to open it.
    std::ofstream(junk) << "not audio";
    EXPECT_EQ(SXPlayer::make(junk), nullptr);
    const auto messages = capture.messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(logged(messages, "init(url:)", "ERROR loading " + junk.string() + " "));
}

// With matching formats the fader is fed straight from the player node; otherwise a mixer sits
// between them and two messages are logged. No fade is set in either case, so the fader stays
// unstarted.
TEST_F(FilePlayer, MixerOnlyForAnotherFormatThanTheSettings)
{
    {
        LogCapture capture;
        const auto player = SXPlayer::make(sineFile("same.caf", 44100.0, 2, 0.1));
        EXPECT_EQ(player->mixerNode, nullptr);
        const auto point = engine()->inputConnectionPoint(player->faderNode->avAudioUnitOrNode(), 0);
        ASSERT_TRUE(point);
        EXPECT_EQ(point->node.lock(), player->playerNode);
        EXPECT_FALSE(player->faderNode->isStarted());
        EXPECT_TRUE(capture.messages().empty());
    }
    LogCapture capture;
    const auto player = SXPlayer::make(sineFile("other.caf", 22050.0, 1, 0.1));
    ASSERT_NE(player->mixerNode, nullptr);
    EXPECT_EQ(engine()->inputConnectionPoint(player->mixerNode, 0)->node.lock(), player->playerNode);
    EXPECT_EQ(engine()->inputConnectionPoint(player->faderNode->avAudioUnitOrNode(), 0)->node.lock(),
              player->mixerNode);
    // The file's format holds up to the mixer and the settings' format after it, so the conversion
    // from 22,050 Hz mono happens inside the mixer.
    EXPECT_EQ(player->playerNode->outputFormat(0), AVAudioFormat(22050.0, 1));
    EXPECT_EQ(player->mixerNode->outputFormat(0), SXSettings::audioFormat());
    EXPECT_FALSE(player->faderNode->isStarted());
    const auto messages = capture.messages();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_TRUE(logged(messages, "init(audioFile:reopenFile:)",
                       ":⚠️ Warning: This file is a different format than SXSettings. A mixer is being "
                       "placed in line."));
    EXPECT_TRUE(logged(messages, "init(audioFile:reopenFile:)",
                       ":processingFormat: " + AVAudioFormat(22050.0, 1).description() +
                           " SXSettings.audioFormat: " + SXSettings::audioFormat().description()));
}

// One second at 22,050 Hz must last 44,100 frames at the output and keep its pitch; without rate
// conversion it would be over in half the time, an octave too high.
TEST_F(FilePlayer, PlaysAWholeFileAtItsPitchThroughTheMixer)
{
    const auto player = playerOf(sineFile("sine.caf", 22050.0, 1, 1.0));
    startOffline(4096);
    bool completed = false;
    player->completionHandler = [&] { completed = true; };
    player->play();
    const auto samples = render(48000);
    // Skips the first 2,000 frames and stops at 42,000, so neither edge of the sound disturbs the
    // pitch and peak measurements.
    const std::span<const float> body(samples.data() + 2000, 40000);
    EXPECT_NEAR(sxtest::zeroCrossingFrequency(body, 44100.0), 441.0, 1.0);
    EXPECT_NEAR(sxtest::peak(body), 0.5, 0.02);
    // Starts 100 frames past the nominal end at 44,100 and allows a small residue, since converted
    // audio need not stop on an exact frame.
    EXPECT_LT(sxtest::peak(std::span<const float>(samples.data() + 44200, 3000)), 1e-3);
    EXPECT_TRUE(sxtest::allFiniteAndNormal(samples));
    settle(*player);
    EXPECT_TRUE(completed);
}

TEST_F(FilePlayer, AFadeInRisesFromSilence)
{
    // 1 s of 441 Hz at 22,050 Hz mono, a 0.25 s fade-in, a 44.1 kHz stereo engine.
    const auto player = playerOf(sineFile("fade.caf", 22050.0, 1, 1.0));
    player->fade.setInTime(0.25);
    startOffline(4096);
    player->play();
    const auto samples = render(48000);
    const auto level = [&](std::size_t from, std::size_t count) {
        return sxtest::rms(std::span<const float>(samples.data() + from, count));
    };
    EXPECT_LT(level(0, 400), 0.01); // silence first
    // The fade lasts 0.25 × 44,100 = 11,025 output frames, so all three windows, the last ending
    // at 11,000, lie within the rise.
    EXPECT_LT(level(2000, 2000), level(6000, 2000));
    EXPECT_LT(level(6000, 2000), level(9000, 2000));
    EXPECT_NEAR(level(20000, 20000), 0.5 / std::sqrt(2.0), 0.02); // up at full level after it
    EXPECT_NEAR(sxtest::zeroCrossingFrequency(std::span<const float>(samples.data() + 12000, 30000), 44100.0),
                441.0, 1.0);
    EXPECT_LT(sxtest::peak(std::span<const float>(samples.data() + 44200, 3000)), 1e-3); // 44,100 frames long
}

TEST_F(FilePlayer, StartTimesHonourRateAndOfflineRendering)
{
    // Offline, `when` is frames at the output rate: 2 s at 48 kHz.
    SXSettings::setSampleRate(48000.0);
    // Made after the rate change because the connection takes its format from the settings.
    const auto player = playerOf(sineFile("sine48.caf", 48000.0, 2, 0.5, 441.0, true));
    startOffline(4096);
    player->play(2.0, std::nullopt);
    // 2 s × 48,000 = 96,000 frames of silence; the render of 100,000 frames reaches just far
    // enough to catch the start.
    EXPECT_EQ(firstSound(render(100000)), 96000u);
}

using playertest::TestPlayer;

// A player at half speed: the node sees the start at rate × the sample time.
struct HalfSpeed : TestPlayer<HalfSpeed> {
    using TestPlayer::TestPlayer;
    double rate() const override { return 0.5; }
};

TEST_F(FilePlayer, ARateScalesTheScheduledStart)
{
    const auto player = HalfSpeed::make(sineFile("rate.caf", 44100.0, 2, 0.5, 441.0, true));
    startOffline(4096);
    player->play(AVAudioTime(44100, 44100.0));
    // The start asked for at sample 44,100 is scaled by 0.5, so sound begins at frame 22,050.
    EXPECT_EQ(firstSound(render(30000)), 22050u);
}

// Equal start and end times leave no frames to play: the player logs it and the output stays
// silent over the whole block.
TEST_F(FilePlayer, EmptyRegionSchedulesNothing)
{
    const auto player = playerOf(sineFile("short.caf", 44100.0, 2, 1.0, 441.0, true));
    startOffline(4096);
    LogCapture capture;
    player->play(0.5, 0.5, std::nullopt, std::nullopt);
    EXPECT_TRUE(logged(capture.messages(), "scheduleSegment(at:)",
                       ":Unable to schedule file. totalFrames to play is 0. audioFile.length is 44100 "));
    EXPECT_EQ(firstSound(render(4096)), 4096u);
}

// The region is mirrored about the file's length of 441,000 frames: 1 … 3 s is frames 44,100 …
// 132,300, which becomes 441,000 − 132,300 = 308,700 to 441,000 − 44,100 = 396,900.
TEST_F(FilePlayer, ReversedRegionIsReadFromTheMirroredFrames)
{
    const auto player = playerOf(sineFile("ten.caf", 44100.0, 2, 10.0, 441.0, true));
    player->setStartTime(1.0);
    player->setEndTime(3.0);
    player->setIsReversed(true);
    EXPECT_EQ(player->startingFrame, 308700);
    EXPECT_EQ(player->endingFrame, 396900);
    ASSERT_NE(player->buffer, nullptr);
    ASSERT_EQ(player->buffer->frameLength(), 88200u);
    // Played backwards: the first frame is file frame 396,899 (holding 396,900 ÷ 441,000).
    EXPECT_FLOAT_EQ(player->buffer->floatChannelData()[0][0], 396900.0f / 441000.0f);
    EXPECT_FLOAT_EQ(player->buffer->floatChannelData()[0][88199], 308701.0f / 441000.0f);

    // Capture starts after the buffer is built, so the single message shows that asking for the
    // same region again reuses it.
    LogCapture capture;
    player->preroll(1.0, 3.0);
    const auto messages = capture.messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(logged(messages, "updateBuffer(force:)", ":No buffer update needed "));
}

// A plain forward play streams the file and leaves `buffer` null; reversing needs the frames in
// memory, and from then on the play comes from the buffer.
TEST_F(FilePlayer, SegmentUnlessBufferedThenTheBufferPlays)
{
    const auto player = playerOf(sineFile("ramp.caf", 44100.0, 2, 1.0, 441.0, true));
    startOffline(4096);
    player->play();
    EXPECT_EQ(player->buffer, nullptr);
    auto samples = render(100);
    EXPECT_FLOAT_EQ(samples[10], 11.0f / 44100.0f);
    player->setIsReversed(true); // stops and builds the buffer
    EXPECT_FALSE(player->isPlaying());
    ASSERT_NE(player->buffer, nullptr);
    player->play();
    samples = render(100);
    // The reversed play opens with the file's last frame, 44,099, which holds 44,100 ÷ 44,100.
    EXPECT_FLOAT_EQ(samples[0], 1.0f);
}

TEST_F(FilePlayer, LoopingReplaysTheLoopRangeEachPass)
{
    const auto player = playerOf(sineFile("loop.caf", 44100.0, 2, 0.05));
    startOffline(4096);
    int passes = 0;
    player->loopCompletionHandler = [&] { ++passes; };
    player->isLooping = true;
    player->play();
    // The file is 2,205 frames long and each turn renders 2,305, so the turns stop at 2,305, 4,610
    // and 6,915, each just past one more pass end (2,205, 4,410 and 6,615).
    for (int i = 0; i < 3; ++i) {
        // In two blocks: a completion in the block playback began in reads position 0 and is let go.
        render(2000);
        render(305);
        settle(*player);
    }
    EXPECT_EQ(passes, 3);
    EXPECT_TRUE(player->isPlaying());

    // Always buffered: the node loops the buffer itself, no pass completes.
    player->stop();
    // Completions of the stopped play are drained before the counter is reset, so they cannot be
    // mistaken for passes of the next one.
    settle(*player);
    passes = 0;
    player->buffering = SXPlayer::BufferingType::always;
    player->play();
    render(2205 * 3);
    settle(*player);
    EXPECT_EQ(passes, 0);
    // Three passes have already been rendered, so sound here shows that the buffer is still going
    // round although no pass was reported.
    const auto samples = render(2205 * 2);
    EXPECT_GT(sxtest::peak(samples), 0.4);
}

// A loop is seamless whichever way the region is buffered: the first pass plays from the
// start time to the loop's end, then 0.25 … 0.5 s again and again, with no frame of silence
// between passes, while the main queue runs after every render (where the completions land).
// (An always-buffered player loops the whole first region, so it starts at the loop's start.)
TEST_F(FilePlayer, ALoopPlaysItsPassesBackToBackInBothBufferings)
{
    // Frame n holds (n + 1) ÷ 44,100: a sample tells which frame of the file it is.
    const auto path = sineFile("seamless.caf", 44100.0, 2, 1.0, 441.0, true);
    startOffline(512);
    struct Case {
        SXPlayer::BufferingType buffering;
        double start;
    };
    for (const Case c : {Case{SXPlayer::BufferingType::dynamic, 0.0}, Case{SXPlayer::BufferingType::dynamic, 0.25},
                         Case{SXPlayer::BufferingType::always, 0.25}}) {
        SCOPED_TRACE(testing::Message() << (c.buffering == SXPlayer::BufferingType::dynamic ? "dynamic" : "always")
                                        << " from " << c.start);
        const auto player = playerOf(path);
        player->buffering = c.buffering;
        int passes = 0;
        player->loopCompletionHandler = [&] { ++passes; };
        player->loop.setStart(0.25);
        player->loop.setEnd(0.5);
        player->isLooping = true;
        player->setStartTime(c.start);
        player->play();
        std::vector<float> out;
        while (out.size() < 44100 * 2) {
            const auto part = render(512, 512);
            out.insert(out.end(), part.begin(), part.end());
            settle(*player); // the completions of this render handled on the main queue
        }
        const auto first = std::size_t(c.start * 44100);
        // The first pass runs to the loop's end at frame 22,050: 22,050 frames from a start at 0,
        // 11,025 from a start at 0.25 s.
        const std::size_t firstPass = 22050 - first;
        std::size_t wrong = 0;
        std::size_t firstWrong = out.size();
        for (std::size_t i = 0; i < out.size(); ++i) {
            // Starting at 0, output frame 22,050 maps to file frame 11,025, the loop's start, and
            // so does output frame 33,075, one loop length later.
            const std::size_t frame = i < firstPass ? first + i : 11025 + (i - firstPass) % 11025;
            // Compared exactly, so a single dropped, repeated or silent frame shifts the ramp and
            // is counted.
            if (out[i] != float(frame + 1) / 44100.0f) {
                firstWrong = std::min(firstWrong, i);
                ++wrong;
            }
        }
        EXPECT_EQ(wrong, 0u) << "first at output frame " << firstWrong;
        EXPECT_TRUE(player->isPlaying());
        if (c.buffering == SXPlayer::BufferingType::dynamic) {
            // The 88,576 frames rendered hold 7 pass ends from a start at 0 and 8 from 0.25 s; the
            // check asks for no more than 6.
            EXPECT_GE(passes, 6) << "one call a pass";
            // The time read is that of the last render's first frame. From a start at 0 that is
            // 88,064 ÷ 44,100 = 1.9969 s, which folds back into the loop as 0.4969 s.
            const double lastRender = double(out.size() - 512) / 44100.0 + c.start;
            EXPECT_NEAR(player->currentTime(), 0.25 + std::fmod(lastRender - 0.25, 0.25), 1e-3)
                << "the time within the pass";
        }
        // Stopped and drained while `passes` is still in scope, since the handler holds a
        // reference to it; then detached so that the next case renders alone.
        player->stop();
        settle(*player);
        player->detach();
    }
}

// The passes queued ahead go with the play: a stop silences them and calls nothing; looping
// turned off ends the play after the pass in progress, with the completion handler.
TEST_F(FilePlayer, TheQueuedPassesOfALoopEndWithThePlay)
{
    const auto path = sineFile("queued.caf", 44100.0, 2, 1.0, 441.0, true);
    startOffline(512);
    const auto player = playerOf(path);
    int passes = 0;
    int completions = 0;
    player->loopCompletionHandler = [&] { ++passes; };
    player->completionHandler = [&] { ++completions; };
    player->loop.setStart(0.25);
    player->loop.setEnd(0.5);
    player->isLooping = true;
    // Renders whole blocks of 512, so asking for 30,000 frames gives 30,208.
    const auto play = [&](AVAudioFrameCount frames) {
        std::vector<float> out;
        while (out.size() < frames) {
            const auto part = render(512, 512);
            out.insert(out.end(), part.begin(), part.end());
            settle(*player);
        }
        return out;
    };
    player->play();
    play(30000);
    // The first pass, from 0, ends at 22,050 and the next would end at 33,075, beyond the 30,208
    // frames rendered.
    ASSERT_EQ(passes, 1);
    player->stop();
    settle(*player);
    EXPECT_EQ(sxtest::peak(play(30000)), 0.0) << "nothing queued plays on";
    EXPECT_EQ(passes, 1);
    EXPECT_EQ(completions, 0);

    player->play(); // from the loop's start now: passes end at 11,025, 22,050 and 33,075
    play(30000);
    // One pass from the first play plus two from this one, ending at 11,025 and 22,050.
    ASSERT_EQ(passes, 3);
    player->isLooping = false;
    // Looping goes off 30,208 frames into the play, so the pass under way has 33,075 − 30,208 =
    // 2,867 frames left. That is why sound is expected in the first 2,000 frames and silence from
    // 4,000 on.
    const auto rest = play(30000);
    // The last pass reports to the completion handler instead of the loop handler, so this count
    // stands still.
    EXPECT_EQ(passes, 3);
    EXPECT_EQ(completions, 1);
    EXPECT_FALSE(player->isPlaying());
    EXPECT_GT(sxtest::peak(std::span<const float>(rest.data(), 2000)), 0.4) << "the pass in progress plays out";
    EXPECT_EQ(sxtest::peak(std::span<const float>(rest.data() + 4000, rest.size() - 4000)), 0.0);
}

TEST_F(FilePlayer, PauseAndResumeGoOnWhereThePlayWas)
{
    // Frame n holds (n + 1) ÷ 441,000: a sample tells where the play is.
    const auto player = playerOf(sineFile("resume.caf", 44100.0, 2, 10.0, 441.0, true));
    startOffline(512);
    player->play();
    render(512 * 20, 512);
    player->pause();
    EXPECT_FALSE(player->isPlaying());
    EXPECT_TRUE(player->isPaused());
    ASSERT_TRUE(player->pauseTime());
    const double at = *player->pauseTime();
    EXPECT_NEAR(at, 19 * 512 / 44100.0, 1e-9); // where the last render began
    EXPECT_EQ(firstSound(render(512 * 4, 512)), 512u * 4) << "silent while paused";

    player->resume();
    EXPECT_TRUE(player->isPlaying());
    EXPECT_FALSE(player->isPaused());
    EXPECT_EQ(player->pauseTime(), at);
    EXPECT_EQ(player->startTime(), 0.0);
    // The pause time is where the last block began, so that block is heard again: the first sample
    // is frame 19 × 512 = 9,728, holding 9,729 ÷ 441,000.
    const auto samples = render(512 * 2, 512);
    EXPECT_NEAR(samples[0], (19 * 512 + 1) / 441000.0, 1e-7);
    // Pausing drops the scheduled segment, and its completion may arrive only now; it must not be
    // taken for the end of the resumed play.
    settle(*player);
    EXPECT_TRUE(player->isPlaying()) << "the paused play's dropped segment ends nothing";
    EXPECT_NEAR(render(512, 512)[0], samples[1023] + 1.0 / 441000.0, 1e-7);

    // From a pause at or past the file's end the play starts again from 0.
    player->stop();
    player->setPauseTime(10.0);
    player->resume();
    EXPECT_NEAR(render(512, 512)[0], 1.0 / 441000.0, 1e-9);
}

TEST_F(FilePlayer, PropertiesAndTheFormatRefusal)
{
    const auto player = playerOf(sineFile("props.caf", 44100.0, 2, 10.0));
    player->setPauseTime(1.5);
    EXPECT_TRUE(player->isPaused());
    player->setPauseTime(std::nullopt);
    EXPECT_FALSE(player->isPaused());

    // An end before the start moves the start to 0 and keeps the end; an end of 0 stands for the
    // end of the file.
    player->preroll(5.0, 2.0);
    EXPECT_EQ(player->startTime(), 0.0);
    EXPECT_EQ(player->endTime(), 2.0);
    player->preroll(1.0, 0.0);
    EXPECT_EQ(player->endTime(), 10.0);

    // Fades go into the buffer only when the player is both always buffered and looping, so the
    // first condition alone is not enough.
    player->buffering = SXPlayer::BufferingType::always;
    EXPECT_FALSE(player->isBufferFaded());
    player->isLooping = true;
    EXPECT_TRUE(player->isBufferFaded());

    player->setVolume(-0.5);
    EXPECT_EQ(player->volume(), 0.0);
    player->setPan(3.0);
    EXPECT_EQ(player->pan(), 1.0);

    // A file in another processing format is refused before anything changes: the old file stays,
    // and so does its end time of 10 s rather than the new file's 0.1 s.
    const auto kept = player->audioFile();
    try {
        player->load(std::make_shared<AVAudioFile>(forReading, sineFile("mono.caf", 22050.0, 1, 0.1)));
        ADD_FAILURE() << "no error";
    } catch (const NSError &error) {
        EXPECT_EQ(error.domain(), "Processing format doesn't match");
        EXPECT_EQ(error.code(), 0);
    }
    EXPECT_EQ(player->audioFile(), kept);
    EXPECT_EQ(player->endTime(), 10.0);
}

TEST_F(FilePlayer, CurrentTimeAndFrame)
{
    const auto player = playerOf(sineFile("pos.caf", 44100.0, 2, 1.0));
    LogCapture capture;
    // The engine is not rendering yet, so there is no position to read: the result is 0 and a
    // message is logged.
    EXPECT_EQ(player->currentFrame(), 0);
    ASSERT_EQ(capture.messages().size(), 1u);
    EXPECT_NE(capture.messages()[0].find("Error getting currentFrame, player may have been detached"),
              std::string::npos);
    startOffline(4096);
    player->setStartTime(0.25);
    player->setEndTime(0.25);
    // The region passed here replaces the empty one set just before, so the play does start.
    player->play(0.25, 0.5);
    render(4096 * 2);
    // The last render began 4,096 frames after playback did.
    EXPECT_EQ(player->currentFrame(), 4096);
    // The frame counts from where playback began, while the time adds the region's start of 0.25
    // s.
    EXPECT_NEAR(player->currentTime(), 0.25 + 4096.0 / 44100.0, 1e-9);

    const auto bare = SXPlayer::make();
    EXPECT_EQ(bare->currentTime(), 0.0);
}

// Counts the ends of fade-outs-and-stops.
struct FadeOutCounter : TestPlayer<FadeOutCounter> {
    using TestPlayer::TestPlayer;
    // Counts, then calls the base version, so the player still stops as it would without the
    // counter.
    void autoFadeOutCompletion() override
    {
        ++ends;
        SXPlayer::autoFadeOutCompletion();
    }
    const std::shared_ptr<Timer> &timer() const { return stopEnvelopeTimer; }
    int ends = 0;
};

TEST_F(FilePlayer, FadeOutAndStopEndsOnceAfterTheLastTimerOrAtOnce)
{
    const auto player = FadeOutCounter::make(sineFile("out.caf", 44100.0, 2, 2.0));
    // In real time a second call before the first timer fires replaces it.
    player->play();
    LogCapture capture;
    player->fadeOutAndStop(0.05);
    const auto first = player->timer();
    ASSERT_TRUE(first);
    player->fadeOutAndStop(0.05);
    EXPECT_FALSE(first->isValid());
    EXPECT_NE(player->timer(), first);
    EXPECT_TRUE(player->isPlaying()) << "until the fade is over";
    EXPECT_TRUE(
        logged(capture.messages(), "fadeOutAndStop(time:)", ":starting stopEnvelopeTime fade of 0.05 "));
    const auto start = std::chrono::steady_clock::now();
    // Turns the main queue for at least 300 ms even after the first end, so that a replaced timer
    // firing as well would show up as a second one; with no end yet it waits up to 10 s.
    while (std::chrono::steady_clock::now() - start < std::chrono::milliseconds(300) ||
           (player->ends == 0 && std::chrono::steady_clock::now() - start < std::chrono::seconds(10))) {
        DispatchQueue::runMainUntilIdle();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(player->ends, 1);
    EXPECT_FALSE(player->isPlaying());

    // At 0, and offline whatever the time: stopped at once, no timer armed.
    const auto spent = player->timer();
    player->play();
    player->fadeOutAndStop(0.0);
    EXPECT_FALSE(player->isPlaying());
    startOffline(4096);
    player->play();
    player->fadeOutAndStop(0.5);
    EXPECT_FALSE(player->isPlaying());
    // The same timer object as before both calls shows that neither armed a new one. The count
    // below also stays at 1, because an immediate stop does not pass through
    // autoFadeOutCompletion().
    EXPECT_EQ(player->timer(), spent);
    EXPECT_EQ(player->ends, 1);
}

TEST_F(FilePlayer, FadesAreWrittenIntoTheBufferOnlyWhenItLoops)
{
    // Frame n holds (n + 1) ÷ 44,100; a 0.5 s fade-in.
    const auto player = playerOf(sineFile("bake.caf", 44100.0, 2, 1.0, 441.0, true));
    player->buffering = SXPlayer::BufferingType::always;
    player->fade.setInTime(0.5);
    player->preroll(0, 0);
    ASSERT_TRUE(player->buffer);
    // Not looping, the buffer holds the file's own samples and the fade is left to the fader,
    // which is therefore started.
    EXPECT_FLOAT_EQ(player->buffer->floatChannelData()[0][11025], 11026.0f / 44100.0f) << "the fader fades";
    EXPECT_TRUE(player->faderNode->isStarted());

    player->isLooping = true;
    player->preroll(0, 0);
    ASSERT_TRUE(player->buffer);
    const float *faded = player->buffer->floatChannelData()[0];
    // Frame 11,025 is halfway through the 22,050-frame fade, so its sample must be clearly below
    // the file's; frame 30,000 lies past the fade and keeps its value.
    EXPECT_LT(faded[11025], 0.9f * 11026.0f / 44100.0f) << "faded in the buffer";
    EXPECT_LT(faded[0], 1.0f / 44100.0f);
    EXPECT_FLOAT_EQ(faded[30000], 30001.0f / 44100.0f) << "untouched after the fade";
    EXPECT_FALSE(player->fade.needsUpdate);
    // With the fade already in the samples the fader rests at full gain; otherwise the fade would
    // be applied twice.
    EXPECT_EQ(player->faderNode->gain(), player->fade.maximumGain);
}

TEST_F(FilePlayer, ReversingAPlayingPlayerStopsItAndMarksItsFades)
{
    const auto faded = playerOf(sineFile("faded.caf", 44100.0, 2, 1.0));
    faded->fade.setInTime(0.1);
    const auto plain = playerOf(sineFile("plain.caf", 44100.0, 2, 1.0));
    startOffline(4096);
    for (const auto &player : {faded, plain}) {
        player->play();
        // Cleared after play(), so that a mark found later can only come from what follows.
        player->fade.needsUpdate = false;
    }
    render(4096);
    for (const auto &player : {faded, plain}) {
        player->setIsReversed(true);
        EXPECT_FALSE(player->isPlaying());
        // Only the player that has a fade is marked for an update; both are stopped and given a
        // buffer.
        EXPECT_EQ(player->fade.needsUpdate, player == faded);
        EXPECT_TRUE(player->buffer);
    }
}

} // namespace
