/*
 * Checks how a playback position is tied to the render time of a node, and how several timings are
 * started together. A stopped timing holds a fixed position; a started one derives its position
 * from an audio time, and this needs an engine that has rendered. The fixture renders offline on a
 * manual clock, so time passes only when a test moves it. For the group operations a recorder
 * stands in for real timings and logs the order of the calls.
 */
#include "Platform/Foundation/ManualClock.hpp"
#include "Sonorix/Internals/AVAudioTime+Sonorix.hpp"
#include "Sonorix/Internals/SXNodeTiming.hpp"
#include "Sonorix/support/SXGraphFixture.hpp"

#include <string>
#include <vector>

using sxtest::GraphFixture;
using sxtest::ToneNode;

namespace {

// A node played offline on a clock that stands still unless a test moves it.
struct NodeTiming : GraphFixture {
    ManualClock clock;
    std::shared_ptr<ToneNode> node = std::make_shared<ToneNode>();

    // Far enough from tick 0 that positions of seconds can be taken off the render times.
    NodeTiming()
    {
        HostClock::useManualTime(100'000'000'000);
        SXManager::setOutput(node);
    }

    void renderOnce()
    {
        // The engine has to be running before a block can be pulled; the last check makes sure the
        // node now has the render time that lastRender() reads.
        startOffline();
        const auto buffer = AVAudioPCMBuffer::make(SXSettings::audioFormat(), 512);
        ASSERT_EQ(engine()->renderOffline(512, *buffer), AVAudioEngineManualRenderingStatus::success);
        ASSERT_TRUE(node->outputNode()->lastRenderTime());
    }
    // Dereferences an optional, so renderOnce() must have run first.
    AVAudioTime lastRender() const { return *node->outputNode()->lastRenderTime(); }
    static double ioBuffer() { return AVAudioSession::sharedInstance().ioBufferDuration(); }
};

TEST_F(NodeTiming, StoppedTimingHoldsItsPositionAndHasNoAudioTime)
{
    const auto timing = SXNodeTiming::make(node);
    timing->setPosition(2.5);
    EXPECT_TRUE(timing->isNotStarted());
    // No time, a host time and a sample time must all give the held position, because a stopped
    // timing has nothing to measure them against.
    for (const auto &time : {std::optional<AVAudioTime>{}, std::optional(AVAudioTime(std::uint64_t(123))),
                             std::optional(AVAudioTime(48'000, 48'000.0))}) {
        EXPECT_EQ(timing->position(time), 2.5);
    }
    EXPECT_FALSE(timing->audioTime(1.0));
}

TEST_F(NodeTiming, DoesNotStartBeforeItsEngineRendersOrOnceTheNodeIsGone)
{
    const auto timing = SXNodeTiming::make(node);
    timing->start();
    // Starting without a rendered block is not an error; the timing just remains stopped.
    EXPECT_FALSE(timing->isStarted()); // nothing rendered yet

    renderOnce();
    auto other = std::make_shared<ToneNode>();
    const auto orphan = SXNodeTiming::make(other);
    // Drops the last owner: the timing does not keep its node alive, so the later start has
    // nothing to play against and position 1.0 stays held.
    other.reset();
    orphan->setPosition(1.0);
    orphan->start();
    EXPECT_FALSE(orphan->isStarted());
    EXPECT_EQ(orphan->currentTime(), 1.0);
}

TEST_F(NodeTiming, StartAtATimePlaysTheHeldPositionThen)
{
    renderOnce();
    const auto timing = SXNodeTiming::make(node);
    timing->setPosition(2.5);
    const AVAudioTime at = offset(lastRender(), 0.25);
    // Ties the held position to this time: 2.5 at `at`, 3.5 one second later. Asking audioTime for
    // 2.5 goes the other way and must lead back to `at`.
    timing->start(at);
    ASSERT_TRUE(timing->isStarted());
    // One frame of rounding in the extrapolation.
    EXPECT_NEAR(timing->position(at), 2.5, 1.0 / 44'100);
    EXPECT_NEAR(timing->position(offset(at, 1.0)), 3.5, 1.0 / 44'100);
    const auto when = timing->audioTime(2.5);
    ASSERT_TRUE(when);
    EXPECT_NEAR(*timeIntervalSince(*when, at), 0.0, 1.0 / 44'100);
}

TEST_F(NodeTiming, StartWithoutATimeCountsFromZeroOneBufferAfterTheLastRender)
{
    renderOnce();
    const auto timing = SXNodeTiming::make(node);
    // A position other than 0 is set to show that a start without a time does not resume from it.
    timing->setPosition(2.5);
    timing->start();
    const AVAudioTime zero = offset(lastRender(), ioBuffer());
    EXPECT_NEAR(timing->position(zero), 0.0, 1e-6);
    EXPECT_NEAR(timing->position(offset(zero, 0.75)), 0.75, 1e-6);
}

TEST_F(NodeTiming, StopFreezesThePositionAndSetPositionStops)
{
    renderOnce();
    const auto timing = SXNodeTiming::make(node);
    timing->start(offset(lastRender(), 0.0));
    // Moves the host clock without waiting, so the position has advanced by the time stop()
    // freezes it.
    HostClock::advance(1.5);
    timing->stop();
    EXPECT_FALSE(timing->isStarted());
    const double frozen = timing->currentTime();
    HostClock::advance(3.0);
    // Exact, since a stopped position is a stored number and no longer computed from the clock.
    EXPECT_EQ(timing->currentTime(), frozen);

    timing->start(lastRender());
    // Setting the time on a running timing also stops it, so it has to be started again to go on
    // from 0.5.
    timing->setCurrentTime(0.5);
    EXPECT_FALSE(timing->isStarted());
    EXPECT_EQ(timing->currentTime(), 0.5);
}

// Records the calls the group operations make.
struct RecordingTiming : SXTiming {
    std::string name;
    // Points to a list shared by all recorders of a test, which shows the order of calls across
    // them; the list must outlive them.
    std::vector<std::string> *calls;
    bool started = false;
    std::optional<AVAudioTime> startedAt;
    double heldPosition = 0.0;

    RecordingTiming(std::string n, std::vector<std::string> &log) : name(std::move(n)), calls(&log) {}
    void start(const std::optional<AVAudioTime> &time) override
    {
        calls->push_back(name + " start");
        started = true;
        startedAt = time;
    }
    void stop() override
    {
        calls->push_back(name + " stop");
        started = false;
    }
    bool isStarted() const override { return started; }
    void setPosition(double position) override
    {
        calls->push_back(name + " setPosition " + std::to_string(position));
        heldPosition = position;
    }
    // The time is ignored, so a recorder stays where it was put even while it counts as started.
    double position(const std::optional<AVAudioTime> &) const override { return heldPosition; }
    std::optional<AVAudioTime> audioTime(double) const override { return std::nullopt; }
    void prepare() override { calls->push_back(name + " prepare"); }
};

TEST_F(NodeTiming, SyncStartStopsPositionsPreparesThenStartsAllOneBufferAfterTheLastRender)
{
    renderOnce();
    std::vector<std::string> calls;
    auto a = std::make_shared<RecordingTiming>("a", calls);
    auto b = std::make_shared<RecordingTiming>("b", calls);
    const AVAudioTime startTime = SXTiming::syncStart({a, b}, 1.0);

    // Each timing is stopped, positioned and prepared in turn, and no start comes before the last
    // prepare. As both then receive the same start time, the order of the two start calls does not
    // set them apart.
    const std::vector<std::string> expected = {"a stop",    "a setPosition 1.000000", "a prepare",
                                               "b stop",    "b setPosition 1.000000", "b prepare",
                                               "a start",   "b start"};
    EXPECT_EQ(calls, expected);
    EXPECT_EQ(startTime, offset(lastRender(), ioBuffer()));
    EXPECT_EQ(a->startedAt, startTime);
    EXPECT_EQ(b->startedAt, startTime);
}

TEST_F(NodeTiming, SyncStartWithoutARenderStartsOneBufferFromNow)
{
    std::vector<std::string> calls;
    auto a = std::make_shared<RecordingTiming>("a", calls);
    const AVAudioTime startTime = SXTiming::syncStart({a}, 0.0);
    // The clock stands still, so reading the current time again here gives the same value and
    // exact equality can hold.
    EXPECT_EQ(startTime, offset(audioTimeNow(), ioBuffer()));
}

TEST_F(NodeTiming, SynchronizeWithAStoppedOtherLeavesTheReceiverStopped)
{
    renderOnce();
    const auto timing = SXNodeTiming::make(node);
    timing->setPosition(4.0);
    std::vector<std::string> calls;
    RecordingTiming other("other", calls);
    // The other timing is stopped at 0, yet the receiver keeps its 4.0: a stopped partner passes
    // on no position.
    timing->synchronizeWith(other, std::nullopt);
    EXPECT_FALSE(timing->isStarted());
    EXPECT_EQ(timing->currentTime(), 4.0);

    // Set directly instead of through start(), as only the state that the receiver reads matters
    // here.
    other.started = true;
    other.heldPosition = 2.0;
    const AVAudioTime at = offset(lastRender(), 0.1);
    timing->synchronizeWith(other, at);
    ASSERT_TRUE(timing->isStarted());
    // The receiver has dropped its 4.0 and reaches the other's position of 2.0 at the given time.
    EXPECT_NEAR(timing->position(at), 2.0, 1.0 / 44'100);
}

} // namespace
