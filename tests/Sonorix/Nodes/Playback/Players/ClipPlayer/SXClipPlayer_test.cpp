/*
 * Plays clips cut from one ramp file and reads off the rendered samples which file frame was heard
 * and when. Each sample value names its frame, so a clip that starts one frame late, or from the
 * wrong offset, gives a wrong number and not just a slightly different sound. Clips are checked
 * and merged when the player is made or given new ones, scheduled by prepare or play, and then
 * rendered offline from the current position.
 */
#include "Platform/Foundation/FileManager.hpp"
#include "Sonorix/Internals/AudioFile/SXAudioFile.hpp"
#include "Sonorix/Nodes/Playback/Players/ClipPlayer/SXClipMerger.hpp"
#include "Sonorix/Nodes/Playback/Players/ClipPlayer/SXClipPlayer.hpp"
#include "Sonorix/Nodes/Playback/Players/PlayerTestSupport.hpp"
#include "Sonorix/support/SXGraphFixture.hpp"
#include "support/TestSupport.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

struct ClipPlayer : sxtest::GraphFixture {
    sxtest::ScratchFolder scratch;
    std::shared_ptr<SXAudioFile> file; // 1 s at 44.1 kHz: frame n holds (n + 1) ÷ 44,100

    ClipPlayer()
    {
        FileManager::defaultManager().setTemporaryDirectory(scratch.path());
        std::vector<float> ramp(44100);
        for (std::size_t i = 0; i < ramp.size(); ++i) {
            // Counting from 1 keeps the first frame off zero, so an exact 0 in the output means
            // silence.
            ramp[i] = float(i + 1) / 44100.0f;
        }
        const auto written =
            SXAudioFile::createFileFromFloats({ramp, ramp}, SXAudioFile::BaseDirectory::temp, "ramp");
        FileManager::defaultManager().resetLocations();
        file = std::make_shared<SXAudioFile>(forReading, written->url());
    }
    // All in seconds: `time` is the place on the player's timeline, `offset` the point in the file
    // where the clip begins.
    std::shared_ptr<FileClip> clip(double time, double offset, double duration)
    {
        return SXFileClip::make(file, time, offset, duration);
    }
    // Needs a valid list: make returns null for one it refuses, and the player is used at once to
    // connect it. The engine is running when this returns.
    std::shared_ptr<SXClipPlayer> connected(SXClipPlayer::Clips clips)
    {
        auto player = SXClipPlayer::make(std::move(clips));
        engine()->connect(player->outputNode(), engine()->mainMixerNode(), SXSettings::audioFormat());
        startOffline(4096);
        return player;
    }
    static std::vector<float> render(AVAudioFrameCount frames) { return playertest::renderChannel0(frames); }
};

TEST_F(ClipPlayer, TwoClipsWithAGapPlayAtTheirFramesSilenceBetween)
{
    // 0.1 s from 0.5 s into the file at 0.0; 0.1 s from the file's start at 0.2.
    const auto player = connected({clip(0.2, 0.0, 0.1), clip(0.0, 0.5, 0.1)});
    ASSERT_TRUE(player);
    // The clips were passed with the later one first, so correct output also shows that they are
    // put in order of time.
    player->play();
    const auto s = render(16384);
    // 0.5 s into the file is frame 22,050, which holds 22,051 ÷ 44,100. The clip ends at output
    // frame 4,409, silence lasts to 8,819, and the second clip starts at 8,820, which is 0.2 s.
    EXPECT_FLOAT_EQ(s[0], 22051.0f / 44100.0f);
    EXPECT_FLOAT_EQ(s[4409], 26460.0f / 44100.0f);
    EXPECT_EQ(sxtest::peak(std::span<const float>(s.data() + 4410, 8820 - 4410)), 0.0);
    EXPECT_FLOAT_EQ(s[8820], 1.0f / 44100.0f);
    EXPECT_FLOAT_EQ(s[13229], 4410.0f / 44100.0f);
    EXPECT_EQ(s[13230], 0.0f);
}

TEST_F(ClipPlayer, PositionDecidesWhatIsScheduled)
{
    // From 0.1 s the clip is 0.1 s away, so 4,410 silent frames come first. From 0.25 s playback
    // is 0.05 s into it, 2,205 frames past file frame 22,050, and frame 24,255 holds 24,256 ÷
    // 44,100.
    struct Row {
        double position;
        float first;    // the first frame heard, 0 for silence
        std::size_t at; // where
    };
    // One clip of 0.1 s at 0.2 s, from 0.5 s into the file.
    for (const Row &row : {Row{0.1, 22051.0f / 44100.0f, 4410}, // before: waits for it
                           Row{0.25, 24256.0f / 44100.0f, 0},   // inside: advanced, shortened
                           Row{0.3, 0.0f, 0}}) {                // at its end: skipped
        SXManager::setEngine(AVAudioEngine::make());            // one player per engine
        const auto player = connected({clip(0.2, 0.5, 0.1)});
        player->setPosition(row.position);
        player->play();
        const auto s = render(8192);
        const auto first = std::find_if(s.begin(), s.end(), [](float v) { return v != 0.0f; });
        if (row.first == 0.0f) {
            EXPECT_EQ(first, s.end()) << row.position;
        } else {
            ASSERT_NE(first, s.end()) << row.position;
            EXPECT_EQ(std::size_t(first - s.begin()), row.at) << row.position;
            EXPECT_FLOAT_EQ(*first, row.first) << row.position;
        }
        engine()->stop();
    }
}

TEST_F(ClipPlayer, PrepareThenPlaySchedulesOnceAndSetClipsKeepsThePosition)
{
    const auto player = connected({clip(0.0, 0.0, 0.5)});
    // Schedules ahead of time; play then uses that schedule up, which is why isScheduled turns
    // false again.
    player->prepare();
    EXPECT_TRUE(player->isScheduled());
    player->play();
    EXPECT_FALSE(player->isScheduled());
    auto s = render(8192);
    EXPECT_FLOAT_EQ(s[0], 1.0f / 44100.0f); // one schedule: the clip once, from its start
    EXPECT_FLOAT_EQ(s[8191], 8192.0f / 44100.0f);

    const double reached = player->currentTime();
    EXPECT_NEAR(reached, 4096.0 / 44100.0, 1e-9); // the last render began there
    player->setClips({clip(0.0, 0.0, 0.6)});
    EXPECT_FALSE(player->isPlaying());
    // New clips stop the player but keep the place it had reached, so the next play goes on from
    // there.
    EXPECT_DOUBLE_EQ(player->timeAtStart, reached);
    EXPECT_DOUBLE_EQ(player->position(AVAudioTime(0, 44100.0)), reached); // stopped: whatever the time

    try {
        // The first clip ends at 0.5 s and the second begins at 0.4 s.
        player->setClips({clip(0.0, 0.0, 0.5), clip(0.4, 0.0, 0.2)});
        ADD_FAILURE() << "overlap accepted";
    } catch (const ClipMergeFailure &failure) {
        EXPECT_EQ(failure.error, ClipMergeError::clipsOverlap);
    }
    // The refused list left the earlier single clip in place. An invalid clip makes setClips
    // throw, whereas make answers with null.
    EXPECT_EQ(player->clips().size(), 1u);
    EXPECT_EQ(SXClipPlayer::make({clip(0.0, 0.0, -1.0)}), nullptr);
}

} // namespace
