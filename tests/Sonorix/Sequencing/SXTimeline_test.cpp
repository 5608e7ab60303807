// The timeline: render time stamps become timeline time, stretches split at the loop end and
// start at the start moment, and the render side follows the newest control state.

#include "Platform/Foundation/HostClock.hpp"
#include "Sonorix/Sequencing/SXTimeline.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <tuple>
#include <vector>

namespace {

constexpr double kRate = 44100;
constexpr std::uint32_t N = 512;

using Stretch = std::tuple<double, std::uint32_t, std::uint32_t>; // (time, frames, offset)

// Host time is held at 0 until a test moves it, so the test decides what counts as now; the
// destructor puts the real clock back. The timeline's callback gets the fixture as its ref and
// logs each stretch it is handed.
struct Timeline : ::testing::Test {
    Timeline()
    {
        HostClock::useManualTime(0);
        AudioStreamBasicDescription format;
        format.mSampleRate = kRate;
        format.mChannelsPerFrame = 2;
        EXPECT_EQ(SXTimelineInit(&timeline, &format, &Timeline::record, this), 0);
    }
    ~Timeline() override { HostClock::useRealTime(); }

    // Host ticks are nanoseconds here, so sample 44,100 becomes 1,000,000,000. One sample is about
    // 22,676 ticks, and rounding to a tick moves a moment by far less than a frame.
    static std::uint64_t hostFor(double sample) { return std::uint64_t(std::llround(sample / kRate / 1e-9)); }
    static AudioTimeStamp at(double sample)
    {
        AudioTimeStamp stamp;
        stamp.mSampleTime = sample;
        stamp.mHostTime = hostFor(sample);
        stamp.mFlags = kAudioTimeStampSampleHostTimeValid;
        return stamp;
    }
    /// The stretches of one render cycle starting at the sample.
    std::vector<Stretch> render(double sample)
    {
        stretches.clear();
        const auto stamp = at(sample);
        SXTimelineRender(&timeline, &stamp, N, nullptr);
        return stretches;
    }
    static void record(void *ref, AudioTimeStamp *stamp, std::uint32_t frames, std::uint32_t offset,
                       AudioBufferList *list)
    {
        auto *self = static_cast<Timeline *>(ref);
        EXPECT_EQ(list, nullptr);
        EXPECT_EQ(stamp->mFlags, std::uint32_t(kAudioTimeStampSampleHostTimeValid));
        self->stretches.emplace_back(stamp->mSampleTime, frames, offset);
    }

    SXTimeline timeline;
    std::vector<Stretch> stretches;
};

TEST_F(Timeline, ACycleAcrossTheLoopEndIsTwoStretches)
{
    render(0);
    auto moment = at(512);
    ASSERT_TRUE(SXTimelineSetState(&timeline, 800, 0, 1000, &moment));
    EXPECT_EQ(moment.mSampleTime, 512 - 800); // rewritten to the base time
    // The cycle begins at 800, 200 frames short of the loop end. The other 312 of its 512 frames
    // start again at 0, 200 frames into the buffer.
    EXPECT_EQ(render(512), (std::vector<Stretch>{{800, 200, 0}, {0, 312, 200}}));
    auto next = at(1024);
    // 800 + 512 = 1,312, less one loop length of 1,000, is 312: the query agrees with where the
    // render left off.
    EXPECT_EQ(SXTimelineTimeAtTime(&timeline, &next), 312);
}

TEST_F(Timeline, AStartInsideACycleReportsFromTheStartFrameOn)
{
    render(0);
    auto moment = at(512 + 300);
    ASSERT_TRUE(SXTimelineStartAtTime(&timeline, &moment));
    // The start at sample 812 lies 300 frames into the cycle from 512. Those 300 frames get no
    // stretch, and the 212 left carry the times 0 to 211.
    EXPECT_EQ(render(512), (std::vector<Stretch>{{0, 212, 300}}));
    EXPECT_EQ(render(1024), (std::vector<Stretch>{{212, 512, 0}}));
}

TEST_F(Timeline, AStartTwoCyclesAheadLeavesThemSilent)
{
    render(0);
    // Sample 1,536 comes right after the second cycle (1,024 to 1,535), so the start falls on the
    // first frame of the third.
    auto moment = at(512 + 2 * N);
    SXTimelineStartAtTime(&timeline, &moment);
    EXPECT_TRUE(render(512).empty());
    EXPECT_TRUE(render(1024).empty());
    EXPECT_EQ(render(1536), (std::vector<Stretch>{{0, 512, 0}}));
}

TEST_F(Timeline, StoppingKeepsTheTimeAndTheNextStartResumesThere)
{
    render(0);
    auto moment = at(512);
    SXTimelineStartAtTime(&timeline, &moment);
    render(512);
    // The clock moves one second past the start although just 512 frames were rendered. Stop goes
    // by the clock, which is why the idle time is 44,100 and not 512.
    HostClock::setHostTime(hostFor(512 + 44100));
    SXTimelineStop(&timeline);
    EXPECT_FALSE(SXTimelineIsStarted(&timeline));
    EXPECT_EQ(timeline.idleTime, 44100);
    EXPECT_TRUE(render(1024).empty());
    auto later = at(100000);
    SXTimelineStartAtTime(&timeline, &later);
    // The start at 100,000 is 160 frames into the cycle from 99,840, which leaves 352 frames, and
    // the time goes on from the idle 44,100.
    EXPECT_EQ(render(99840), (std::vector<Stretch>{{44100, 352, 160}}));
}

TEST_F(Timeline, StoppedWithoutRendersSetTimeMovesOnlyTheIdleTime)
{
    SXTimelineSetTime(&timeline, 500);
    auto any = at(123);
    // While stopped, the moment asked about makes no difference: the answer is the idle time.
    EXPECT_EQ(SXTimelineTimeAtTime(&timeline, &any), 500);
    EXPECT_FALSE(SXTimelineIsStarted(&timeline));
    EXPECT_TRUE(render(0).empty());
}

TEST_F(Timeline, AFullQueueLosesTheOldestMessagesAndRenderAppliesTheNewest)
{
    render(0);
    auto moment = at(512);
    SXTimelineSetState(&timeline, 1000, 0, 0, &moment);
    // No render drains the queue between these calls, so later messages push out earlier ones. The
    // last call sets the loop end to 1,199.
    for (int i = 0; i < 200; ++i)
        SXTimelineSetLoop(&timeline, 0, 1000 + i);
    // 199 frames lead from 1,000 to the end at 1,199 and 313 follow from 0. Had an older loop end
    // still applied, the first stretch would be shorter.
    EXPECT_EQ(render(512), (std::vector<Stretch>{{1000, 199, 0}, {0, 313, 199}}));
}

TEST_F(Timeline, LoopsAreSetRemovedOrRefused)
{
    // Start and length are cut to whole samples separately: 100 + 50 = 150. Cutting their sum,
    // 151.6, would give 151.
    EXPECT_TRUE(SXTimelineSetLoop(&timeline, 100.7, 50.9));
    EXPECT_EQ(timeline.loopStart, 100u);
    EXPECT_EQ(timeline.loopEnd, 150u);
    // A length of zero removes the loop, which shows as a loop end of 0.
    EXPECT_TRUE(SXTimelineSetLoop(&timeline, 0, 0));
    EXPECT_EQ(timeline.loopEnd, 0u);
    EXPECT_FALSE(SXTimelineSetLoop(&timeline, -1, 10));
    EXPECT_FALSE(SXTimelineSetLoop(&timeline, 10, -1));
    EXPECT_EQ(timeline.loopEnd, 0u);
    auto moment = at(0);
    // SXTimelineSetState takes the loop's end where SXTimelineSetLoop takes its length, so 10 and
    // 5 put the end before the start.
    EXPECT_FALSE(SXTimelineSetState(&timeline, 0, 10, 5, &moment));
    AudioTimeStamp timeless;
    EXPECT_FALSE(SXTimelineSetState(&timeline, 0, 0, 0, &timeless));
    EXPECT_FALSE(SXTimelineStartAtTime(&timeline, &timeless));
    EXPECT_FALSE(SXTimelineIsStarted(&timeline));
}

TEST_F(Timeline, LessThanASampleBeforeTheLoopEndGoesRoundInsteadOfSpinning)
{
    render(0);
    auto moment = at(512);
    SXTimelineSetState(&timeline, 999, 0, 1000, &moment);
    stretches.clear();
    auto stamp = at(512.5); // timeline time 999.5
    SXTimelineRender(&timeline, &stamp, N, nullptr);
    // From 999.5 to 1,000 there is no whole frame to render. A stretch of 0 frames would not move
    // the time on, so the render goes to the loop start and fills the whole cycle.
    EXPECT_EQ(stretches, (std::vector<Stretch>{{0, 512, 0}}));
}

// A loop from 1,000 to 2,000: every pass after the first goes round to 1,000, not to 0.
TEST_F(Timeline, ALoopGoesRoundToItsStart)
{
    render(0);
    auto moment = at(512);
    ASSERT_TRUE(SXTimelineSetState(&timeline, 1800, 1000, 2000, &moment));
    std::vector<Stretch> all;
    for (double sample = 512; sample < 512 + 8 * N; sample += N) {
        const auto cycle = render(sample);
        all.insert(all.end(), cycle.begin(), cycle.end());
    }
    // Frame by frame, the time runs 1800…1999, then 1000…1999 over and over.
    double expected = 1800;
    std::uint32_t frames = 0;
    for (const auto &[time, n, offset] : all) {
        // The expected time wraps between stretches, so one that ran on past 2,000 would put the
        // next out of step.
        if (expected >= 2000)
            expected = 1000;
        EXPECT_EQ(time, expected) << "at frame " << frames;
        expected += n;
        frames += n;
    }
    EXPECT_EQ(frames, 8 * N);
    EXPECT_EQ(all.front(), (Stretch{1800, 200, 0}));
    EXPECT_EQ(all[1], (Stretch{1000, 312, 200}));
    auto later = at(512 + 8 * N); // 1800 + 4096 frames on: 5896, 3896 past the start
    // The first 200 frames reach the loop end; the other 3,896 are three passes of 1,000 and 896
    // more, hence 1,000 + 896.
    EXPECT_EQ(SXTimelineTimeAtTime(&timeline, &later), 1896);

    // Less than a sample before the end goes round to the start as well.
    auto close = at(4 * 4096);
    SXTimelineSetState(&timeline, 1999, 1000, 2000, &close);
    stretches.clear();
    auto stamp = at(4 * 4096 + 0.5);
    SXTimelineRender(&timeline, &stamp, N, nullptr);
    EXPECT_EQ(stretches, (std::vector<Stretch>{{1000, 512, 0}}));
}

TEST_F(Timeline, StartBeginsWithTheNextCycle)
{
    render(0);
    // The clock still stands at 0 here. A start at that moment would make the cycle from 512 begin
    // at time 512, not 0.
    SXTimelineStart(&timeline);
    EXPECT_EQ(render(512), (std::vector<Stretch>{{0, 512, 0}}));
}

TEST_F(Timeline, StartWithoutRendersGivesUpAfterASecondAndStartsNow)
{
    HostClock::setHostTime(hostFor(1000));
    SXTimelineStart(&timeline);
    ASSERT_TRUE(SXTimelineIsStarted(&timeline));
    // With no cycle to follow, the start is the clock's now, sample 1,000: 488 frames into this
    // cycle, with 24 left.
    EXPECT_EQ(render(512), (std::vector<Stretch>{{0, 24, 488}}));
}

} // namespace
