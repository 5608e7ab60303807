/*
 * Drives a player over short files of constant 1.0 and checks its fades, setter ranges, playhead,
 * completions and file replacement. The fades are read straight from the player's buffer; the
 * timing tests connect the player to the main mixer and render offline, so time advances by
 * rendered blocks and positions can be computed exactly. Completions take effect on the main
 * queue, so a test first waits for the player node and then runs that queue before it looks at the
 * result. An engine has to be connected and started before play.
 */
#include "Platform/Foundation/DispatchQueue.hpp"
#include "Platform/Foundation/FileManager.hpp"
#include "Sonorix/Nodes/Playback/Players/AudioPlayer/SXAudioPlayer.hpp"
#include "Sonorix/Nodes/Playback/Players/PlayerTestSupport.hpp"
#include "Sonorix/support/SXGraphFixture.hpp"
#include "support/TestSupport.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

namespace {

struct AudioPlayer : sxtest::GraphFixture {
    sxtest::ScratchFolder scratch;

    /// A file of constant 1.0 samples.
    std::shared_ptr<SXAudioFile> ones(const std::string &name, std::uint32_t channels, double seconds)
    {
        // The temporary directory is pointed at the scratch folder just for the write and then put
        // back, so the file disappears with the test and later code sees the usual locations. The
        // file is opened anew for reading by its URL, which does not depend on that setting.
        FileManager::defaultManager().setTemporaryDirectory(scratch.path());
        const std::vector<std::vector<float>> data(channels,
                                                   std::vector<float>(std::size_t(44100 * seconds), 1.0f));
        const auto written = SXAudioFile::createFileFromFloats(data, SXAudioFile::BaseDirectory::temp, name);
        FileManager::defaultManager().resetLocations();
        return std::make_shared<SXAudioFile>(forReading, written->url());
    }
    static void listen(const SXAudioPlayer &player)
    {
        engine()->connect(player.outputNode(), engine()->mainMixerNode(), SXSettings::audioFormat());
    }
    static bool logged(const LogCapture &capture, const std::string &text)
    {
        const auto messages = capture.messages();
        return std::any_of(messages.begin(), messages.end(),
                           [&](const std::string &m) { return m.find(text) != std::string::npos; });
    }
};

TEST_F(AudioPlayer, FadesStepPerFrameAlikeOnEveryChannel)
{
    // With every sample at 1.0, the buffer holds the gain itself. The file has 88,200 frames: the
    // fade-in covers frames 0 to 44,099 and the fade-out the last 22,050, from 66,150 on.
    for (std::uint32_t channels : {1u, 2u}) {
        const auto player = SXAudioPlayer::make(*ones("fade" + std::to_string(channels), channels, 2.0));
        player->setFadeInTime(1.0);
        player->setFadeOutTime(0.5);
        const auto buffer = player->audioFileBuffer();
        ASSERT_TRUE(buffer);
        const float *first = buffer->floatChannelData()[0];
        // For a mono file this is channel 0 again, so the comparison of channels says something in
        // the stereo pass.
        const float *last = buffer->floatChannelData()[channels - 1];
        // The gain climbs from 0.01 to 1 by the same factor at each frame, the 44,100th root of
        // 100. Frame 0 is already one step up, so frame n holds 0.01 × 100^((n + 1) ÷ 44,100): 0.1
        // at frame 22,049 and 1 at frame 44,099.
        const double inStep = std::exp(std::log(100.0) / 44100.0);
        EXPECT_NEAR(first[0], 0.01 * inStep, 1e-7) << channels;
        EXPECT_EQ(first[0], last[0]) << "every channel alike";
        EXPECT_NEAR(first[22049], 0.1, 1e-4) << "halfway up: 20 dB";
        EXPECT_NEAR(first[44099], 1.0, 1e-4) << "no jump at the end of the fade-in";
        EXPECT_EQ(first[44100], 1.0f);
        EXPECT_NEAR(first[88199], 1.0 / 625.0, 1e-4) << "the fade-out ends 56 dB down";
        EXPECT_EQ(first[88199], last[88199]);
    }
}

TEST_F(AudioPlayer, SettersKeepTheirRanges)
{
    const auto player = SXAudioPlayer::make(*ones("set", 2, 10.0));
    player->setVolume(-0.5);
    EXPECT_EQ(player->volume(), 0.0);
    EXPECT_EQ(player->playerNode()->volume(), 0.0f);
    player->setPan(3.0);
    EXPECT_EQ(player->pan(), 1.0);
    player->setPan(-2.0);
    EXPECT_EQ(player->playerNode()->pan(), -1.0f);

    // A start frame of 15 reads back just below 15 frames' time: written back it is 14.
    player->setStartTime(15.5 / 44100.0);
    // The frame is cut down, not rounded: 15.5 gives 15.
    EXPECT_EQ(player->startingFrame(), 15u);
    player->setStartTime(player->startTime());
    EXPECT_EQ(player->startingFrame(), 14u);

    player->setEndTime(5.0);
    EXPECT_EQ(player->endTime(), 5.0);
    // An end time of 0 stands for the end of the file, here 10 s.
    player->setEndTime(0.0);
    EXPECT_EQ(player->endTime(), 10.0);
    player->setEndTime(5.0);
    EXPECT_EQ(player->endTime(), 5.0);

    LogCapture capture;
    // Here the end is at 5 s, so a start at 6 s is refused with a message and not clamped.
    player->setStartTime(6.0);
    EXPECT_TRUE(
        logged(capture, "ERROR: SXAudioPlayer cannot set a startTime bigger than the endTime: 5.0 seconds"));
    player->setEndTime(11.0);
    EXPECT_TRUE(logged(capture,
                       "ERROR: SXAudioPlayer cannot set an endTime more than file's duration: 10.0 seconds "
                       "or less than startTime: "));
    // NaN compares false with everything, so a check for "too large" or "too small" alone would
    // let it through. The 5.0 that is left also shows that the refused 11.0 changed nothing.
    player->setEndTime(std::nan(""));
    EXPECT_EQ(player->endTime(), 5.0);
}

TEST_F(AudioPlayer, PlayheadAndTheLoopEndStop)
{
    const auto player = SXAudioPlayer::make(*ones("head", 2, 10.0));
    player->setEndTime(6.0);
    player->setStartTime(2.0);
    listen(*player);
    startOffline(4096);
    player->setLooping(true);
    // A segment of 4 s, from 2 to 6, repeated.
    player->play(2.0, 6.0);
    // The last render of n blocks began at (n − 1) × 4,096 frames: 98 → 9.01 s, 76 → 6.97 s, 33 → 2.97 s.
    const double at9 = 97 * 4096 / 44100.0;
    playertest::renderChannel0(98 * 4096);
    // The current time counts on through the loops, while the playhead folds it into the segment:
    // 9.01 s is two passes and 1.01 s, so the playhead stands at 3.01 s.
    EXPECT_NEAR(player->currentTime(), at9, 1e-9);
    EXPECT_NEAR(player->playhead(), 2.0 + std::fmod(at9, 4.0), 1e-9); // about 3

    // Looping off: the pass in progress ends, (e − s) − fmod(c, e − s) from now.
    player->setLooping(false);
    ASSERT_TRUE(player->scheduledStopAction());
    // 1.01 s of the third pass are over, so the stop is due in 2.99 s.
    EXPECT_NEAR(player->scheduledStopAction()->interval(), 4.0 - std::fmod(at9, 4.0), 1e-9);
    player->stop();
    // Stopping by hand also drops the pending stop, which could otherwise cut into a later play.
    EXPECT_FALSE(player->scheduledStopAction());

    player->play(2.0, 6.0);
    playertest::renderChannel0(33 * 4096);
    const double at3 = 32 * 4096 / 44100.0;
    EXPECT_NEAR(player->playhead(), 2.0 + at3, 1e-9); // about 5

    // Not looping and past the end (its completion not yet handled): wrapped into the segment.
    playertest::renderChannel0(43 * 4096);
    const double at7 = 75 * 4096 / 44100.0;
    // 76 blocks last 7.06 s, well over the 4 s segment, yet the player still counts as playing
    // because the main queue has not run.
    ASSERT_TRUE(player->isPlaying());
    EXPECT_NEAR(player->currentTime(), at7, 1e-9);
    EXPECT_NEAR(player->playhead(), std::fmod(2.0 + at7, 4.0), 1e-9); // about 1
}

TEST_F(AudioPlayer, CompletionOnceAndALateOneIsIgnored)
{
    // 0.2 s are 8,820 frames, a little over two blocks, so the four blocks rendered later run past
    // the end.
    const auto player = SXAudioPlayer::make(*ones("done", 2, 0.2));
    listen(*player);
    startOffline(4096);
    int completed = 0;
    player->completionHandler = [&] { ++completed; };
    player->start();
    LogCapture capture;
    // The second start logs a warning and schedules nothing more: the handler runs once in the
    // whole test.
    player->start();
    EXPECT_TRUE(logged(capture, "SXAudioPlayer Warning: already playing"));
    // Stopped and started again before the dropped buffer's word arrives: it must not stop
    // the new playback.
    player->stop();
    player->start();
    // Delivers the completion of the buffer dropped by stop. It belongs to the earlier playback,
    // so the player must go on and the handler must not be called.
    ASSERT_TRUE(player->playerNode()->waitForCompletions());
    DispatchQueue::runMainUntilIdle();
    EXPECT_TRUE(player->isPlaying());
    EXPECT_EQ(completed, 0);
    playertest::renderChannel0(4 * 4096);
    ASSERT_TRUE(player->playerNode()->waitForCompletions());
    DispatchQueue::runMainUntilIdle();
    EXPECT_FALSE(player->isPlaying());
    EXPECT_EQ(completed, 1);
    player->pause();
    EXPECT_TRUE(logged(capture, "SXAudioPlayer Warning: Cannot pause when not playing"));
}

TEST_F(AudioPlayer, AFailedReplaceKeepsTheFileAndSaysSo)
{
    const auto player = SXAudioPlayer::make(*ones("keep", 2, 0.5));
    const auto kept = player->audioFile();
    auto doomed = ones("gone", 2, 0.5);
    // The object stays open for use but its file is gone from disk, so loading it in replace has
    // to fail.
    std::filesystem::remove(doomed->url());
    LogCapture capture;
    EXPECT_ANY_THROW(player->replace(doomed));
    // Identity is what counts: both files are 0.5 s long, so the 22,050 frames checked below could
    // not tell them apart.
    EXPECT_EQ(player->audioFile(), kept);
    EXPECT_TRUE(logged(capture, "SXAudioPlayer Error: Couldn't reload replaced File: \"gone.caf\""));
    EXPECT_FALSE(logged(capture, "Reloaded"));
    ASSERT_TRUE(player->audioFileBuffer());
    EXPECT_EQ(player->audioFileBuffer()->frameLength(), 22050u);
}

} // namespace
