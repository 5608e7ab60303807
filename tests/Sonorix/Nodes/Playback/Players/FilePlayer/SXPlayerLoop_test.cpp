// A file player looping the region it streams: every frame of every pass, whatever the load,
// one handleComplete() a pass, a region change at the end of the pass under way, and the time
// within the pass.

#include "Platform/Foundation/DispatchQueue.hpp"
#include "Sonorix/Nodes/Playback/Players/FilePlayer/SXPlayer.hpp"
#include "Sonorix/Nodes/Playback/Players/PlayerTestSupport.hpp"
#include "Sonorix/support/SXGraphFixture.hpp"
#include "support/TestSupport.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

namespace {

constexpr double kRate = 44100.0;

// File frames as the player cuts them: seconds × rate, truncated.
std::size_t frameAt(double seconds)
{
    return std::size_t(seconds * kRate);
}

// Frame n of the file holds (n + 1) ÷ 44,100, so each output sample tells which frame played.
// The expected output is a list of stretches: `passes` times the frames [start, start + frames)
// (the last stretch repeats for ever).
struct Stretch {
    std::size_t start = 0;
    std::size_t frames = 0;
    std::size_t passes = 1;
};

struct Mismatch {
    std::size_t count = 0;
    std::size_t first = 0;
};

// The file frame the plan plays at output frame `i`.
std::size_t plannedFrame(const std::vector<Stretch> &plan, std::size_t i)
{
    for (std::size_t k = 0;; ++k) {
        const Stretch &s = plan[k];
        if (k + 1 == plan.size() || i < s.frames * s.passes) {
            return s.start + i % s.frames;
        }
        i -= s.frames * s.passes;
    }
}

Mismatch compare(const std::vector<float> &out, const std::vector<Stretch> &plan)
{
    Mismatch m{0, out.size()};
    for (std::size_t i = 0; i < out.size(); ++i) {
        if (out[i] != float(plannedFrame(plan, i) + 1) / float(kRate)) {
            m.first = std::min(m.first, i);
            ++m.count;
        }
    }
    return m;
}

// Counts the passes it sees end.
struct PassCounter : playertest::TestPlayer<PassCounter> {
    using TestPlayer::TestPlayer;
    void handleComplete() override
    {
        ++ends;
        SXPlayer::handleComplete();
    }
    int ends = 0;
};

struct LoopingFilePlayer : sxtest::GraphFixture {
    sxtest::ScratchFolder folder;
    std::shared_ptr<PassCounter> player;
    int loopCalls = 0;

    // A 1 s stereo ramp file, offline at 512 frames, a player looping `from` … `to`.
    void SetUp() override
    {
        sxtest::GraphFixture::SetUp();
        const auto path = playertest::sineFile(folder.path() / "ramp.wav", kRate, 2, 1.0, 441.0, true);
        startOffline(512);
        player = PassCounter::make(path);
        player->loopCompletionHandler = [this] { ++loopCalls; };
    }
    void TearDown() override
    {
        player->stop();
        settle();
        player->detach();
        sxtest::GraphFixture::TearDown();
    }
    void loopOver(double from, double to)
    {
        player->loop.setStart(from);
        player->loop.setEnd(to);
        player->isLooping = true;
    }
    void settle() const
    {
        ASSERT_TRUE(player->playerNode->waitForCompletions());
        DispatchQueue::runMainUntilIdle();
    }
    // Renders in blocks of up to 512 frames, turning the main queue after each: at once, or
    // after the node's completions of the block are queued (`settled`).
    std::vector<float> play(std::size_t frames, bool settled, const std::function<void()> &afterEach = {})
    {
        std::vector<float> out;
        while (out.size() < frames) {
            const auto part = playertest::renderChannel0(
                AVAudioFrameCount(std::min<std::size_t>(512, frames - out.size())), 512);
            out.insert(out.end(), part.begin(), part.end());
            if (settled) {
                settle();
            } else {
                DispatchQueue::runMainUntilIdle();
            }
            if (afterEach) {
                afterEach();
            }
        }
        return out;
    }
};

// The completions of the player node wait until the end of the scope: a completion worker
// that does not get the processor.
struct StalledCompletions {
    explicit StalledCompletions(AVAudioPlayerNode &node)
    {
        node.completionQueue().async([released = released] {
            while (!released->load()) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
    }
    ~StalledCompletions() { released->store(true); }
    std::shared_ptr<std::atomic<bool>> released = std::make_shared<std::atomic<bool>>(false);
};

// An offline render is the same however late the completions run: 300 renders of 512 frames
// with the main queue turned after each, and not one completion handled meanwhile.
TEST_F(LoopingFilePlayer, EveryFrameOfEveryPassPlaysWhileTheCompletionsAreLate)
{
    loopOver(0.25, 0.5);
    std::vector<float> out;
    {
        StalledCompletions stalled(*player->playerNode);
        player->play();
        out = play(300 * 512, false);
    }
    const Mismatch m = compare(out, {{0, 22050}, {11025, 11025}});
    EXPECT_EQ(m.count, 0u) << "first at output frame " << m.first;
    settle();
    // Passes end at 22,050 and every 11,025 frames after it.
    const int ends = 1 + int((out.size() - 22050) / 11025);
    EXPECT_EQ(player->ends, ends);
    EXPECT_EQ(loopCalls, ends);
    EXPECT_TRUE(player->isPlaying());
}

// A loop region far shorter than a render: its passes follow each other all the same.
TEST_F(LoopingFilePlayer, AHundredFrameRegionLoopsWithoutAGap)
{
    const double from = 0.5;
    const double to = (22050.0 + 100.0) / kRate;
    const std::size_t start = frameAt(from);
    const std::size_t frames = frameAt(to) - start;
    loopOver(from, to);
    player->setStartTime(from);
    player->play();
    const auto out = play(40 * 512, true);
    const Mismatch m = compare(out, {{start, frames}});
    EXPECT_EQ(m.count, 0u) << "first at output frame " << m.first;
    EXPECT_EQ(player->ends, int(out.size() / frames));
    EXPECT_EQ(loopCalls, player->ends);
}

// The subclass's handleComplete() sees each pass; a new region takes over where the pass under
// way ends, without a gap. Cases: a change after play() before the first render (the first pass
// is still queued, and stays), one during the first pass (from 0 to the loop's end), and one
// 6,691 frames before a later pass ends.
TEST_F(LoopingFilePlayer, EachPassEndsInHandleCompleteAndARegionChangeEndsThePassUnderWay)
{
    struct Case {
        std::size_t changeAt;  // output frame
        std::size_t oldPasses; // passes of 0.25 … 0.5 s before the new region, the first excluded
    };
    for (const Case c : {Case{0, 0}, Case{10000, 0}, Case{22050 + 2 * 11025 - 6691, 2}}) {
        SCOPED_TRACE(testing::Message() << "change at " << c.changeAt);
        player->stop();
        settle();
        player->ends = 0;
        loopCalls = 0;
        player->setStartTime(0);
        loopOver(0.25, 0.5);
        player->play();
        auto out = play(c.changeAt, true);
        EXPECT_EQ(player->ends, int(c.oldPasses));
        // Both edges move; in between the region is briefly inverted.
        player->loop.setStart(0.6);
        player->loop.setEnd(0.7);
        const auto rest = play(60000, true);
        out.insert(out.end(), rest.begin(), rest.end());
        const std::size_t newPass = frameAt(0.7) - frameAt(0.6);
        std::vector<Stretch> plan{{0, 22050}};
        if (c.oldPasses > 0) {
            plan.push_back({11025, 11025, c.oldPasses});
        }
        plan.push_back({frameAt(0.6), newPass});
        const Mismatch m = compare(out, plan);
        EXPECT_EQ(m.count, 0u) << "first at output frame " << m.first;
        const std::size_t regionFrom = 22050 + c.oldPasses * 11025;
        const int ends = int(1 + c.oldPasses + (out.size() - regionFrom) / newPass);
        EXPECT_EQ(player->ends, ends);
        EXPECT_EQ(loopCalls, ends);
        EXPECT_EQ(player->startTime(), 0.6);
    }
}

// The time within the pass, read after each render (where it began): a first pass that is not a
// whole number of loops, and a loop whose end lies past the file's end (its passes end there).
TEST_F(LoopingFilePlayer, CurrentTimeFollowsThePasses)
{
    struct Case {
        double start, loopStart, loopEnd;
    };
    for (const Case c : {Case{0.1, 0.25, 0.5}, Case{0.0, 0.75, 2.0}}) {
        SCOPED_TRACE(testing::Message()
                     << "from " << c.start << ", loop " << c.loopStart << " … " << c.loopEnd);
        player->stop();
        settle();
        loopOver(c.loopStart, c.loopEnd);
        player->setStartTime(c.start);
        player->play();
        const std::size_t first = std::min<std::size_t>(frameAt(c.loopEnd), 44100) - frameAt(c.start);
        const std::size_t pass = std::min<std::size_t>(frameAt(c.loopEnd), 44100) - frameAt(c.loopStart);
        std::size_t rendered = 0;
        int off = 0;
        int readings = 0;
        play(200 * 512, true, [&] {
            const std::size_t at = rendered;
            rendered += 512;
            const double expected =
                at < first ? c.start + double(at) / kRate : c.loopStart + double((at - first) % pass) / kRate;
            ++readings;
            if (std::fabs(player->currentTime() - expected) > 1e-6) {
                ++off;
            }
        });
        EXPECT_EQ(off, 0) << "of " << readings << " readings";
    }
}

// The time read after each render against the frame that render began with, while the pass
// under way at a region change ends before its end is told: completions held back from play(),
// the change in the first pass of the loop; and held back from the change on, in the third.
TEST_F(LoopingFilePlayer, CurrentTimeFollowsARegionChangeWhosePassEndsAreLate)
{
    struct Case {
        std::size_t changeAt;  // output frame, a whole number of renders
        std::size_t oldPasses; // passes of 0.25 … 0.5 s up to the new region
        bool lateFromPlay;
    };
    for (const Case c : {Case{51 * 512, 1, true}, Case{94 * 512, 3, false}}) {
        SCOPED_TRACE(testing::Message() << "change at " << c.changeAt);
        player->stop();
        settle();
        player->setStartTime(0);
        loopOver(0.25, 0.5);
        std::optional<StalledCompletions> stalled;
        if (c.lateFromPlay) {
            stalled.emplace(*player->playerNode);
        }
        std::vector<std::pair<std::size_t, double>> readings; // first frame of a render, time after it
        const auto read = [&] { readings.emplace_back(readings.size() * 512, player->currentTime()); };
        player->play();
        auto out = play(c.changeAt, !stalled, read);
        player->loop.setStart(0.6);
        player->loop.setEnd(0.7);
        if (!stalled) {
            stalled.emplace(*player->playerNode);
        }
        const auto rest = play(40 * 512, false, read);
        out.insert(out.end(), rest.begin(), rest.end());

        const Mismatch m = compare(
            out, {{0, 22050}, {11025, 11025, c.oldPasses}, {frameAt(0.6), frameAt(0.7) - frameAt(0.6)}});
        EXPECT_EQ(m.count, 0u) << "first at output frame " << m.first;
        int off = 0;
        double worst = 0.0;
        for (const auto &[at, time] : readings) {
            // Frame n holds (n + 1) ÷ 44,100.
            const double error = std::fabs(time - (double(out[at]) - 1.0 / kRate));
            off += error > 1e-6;
            worst = std::max(worst, error);
        }
        EXPECT_EQ(off, 0) << "of " << readings.size() << " readings, by up to " << worst << " s";
    }
}

} // namespace
