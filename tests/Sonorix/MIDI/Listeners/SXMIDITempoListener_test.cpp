/*
 * Sends timing clocks with chosen stamps to a tempo listener and checks the tempo it derives, the
 * announcements it makes and the stamps it keeps. Host time is driven by hand and queued
 * main-thread work runs when a test turns the main queue, so the usual order is to send, turn the
 * queue and then look at the recorder. Clock stamps and host time are separate: the stamps decide
 * the tempo, host time decides when the clock counts as lost. Later tests exercise the statistics
 * and averaging classes directly, and the last one sends clocks through the MIDI manager.
 */
#include "ListenerRecorders.hpp"

#include "Platform/Foundation/ManualClock.hpp"

#include "Sonorix/Internals/SXSettings.hpp"
#include "Sonorix/MIDI/Listeners/BPMHistoryStatistics.hpp"
#include "Sonorix/MIDI/Listeners/SXMIDITempoListener.hpp"
#include "Sonorix/MIDI/MIDIManagerFixture.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

using listenertest::BeatRecorder;
using listenertest::TempoRecorder;
using Calls = std::vector<std::string>;

namespace {

// There are 24 clocks to a quarter note, so 60 s / 120 / 24 is 20,833,333 ns after cutting the
// fraction.
constexpr std::uint64_t clockSpacing = 20'833'333; // 120 beats per minute in nanoseconds

struct TempoTest : ::testing::Test {
    // The members are initialised before this body runs, so the manual clock is in place before
    // the listener is made. With a timebase of 1 to 1 a host tick is one nanosecond, and stamps
    // can be read as such.
    TempoTest()
    {
        SXSettings::resetToDefaults();
        HostClock::setTimebase(1, 1);
        tempo = SXMIDITempoListener::make(0.98, 1);
        tempo->addObserver(observer);
    }
    void send(std::uint8_t byte, std::uint64_t time = 0)
    {
        const std::uint8_t message[] = {byte};
        tempo->receivedMIDISystemCommand(message, std::nullopt, time);
    }
    /// A clock stamped `spacing` after the previous one, then the main loop turned (arming).
    void clock()
    {
        stamp += clockSpacing;
        send(0xF8, stamp);
        DispatchQueue::runMainUntilIdle();
    }
    // Moves host time alone and then runs whatever has come due; the stamp used by clock() stays
    // where it was.
    static void after(double seconds)
    {
        HostClock::advance(seconds);
        DispatchQueue::runMainUntilIdle();
    }

    ManualClock manual;
    std::shared_ptr<SXMIDITempoListener> tempo;
    std::shared_ptr<TempoRecorder> observer = std::make_shared<TempoRecorder>();
    std::uint64_t stamp = 1'000'000'000;
};

} // namespace

// One stamp has no interval, so the first clock announces the mode and leaves the tempo label
// empty. The second gives 120 + 0.055, labelled 120.06, and the third gives the same label and
// therefore no call.
TEST_F(TempoTest, ClocksAnnounceLeaderModeThenTheTempoOnlyWhenItsLabelChanges)
{
    clock();
    EXPECT_EQ(observer->calls(), Calls{"leaderMode"});
    EXPECT_EQ(tempo->clockEvents.size(), 1u);
    EXPECT_TRUE(tempo->tempoString.empty());

    clock();
    EXPECT_EQ(observer->calls(), (Calls{"leaderMode", "tempo 120.06"}));
    EXPECT_NEAR(observer->lastBPM, 1e6 / (clockSpacing / 1000.0) / 24 * 60 + 0.055, 1e-9);
    // Cutting the spacing to whole nanoseconds puts the tempo about 0.000002 above 120.055, which
    // the tolerance has to cover.
    EXPECT_NEAR(tempo->tempo, 120.055, 1e-5);
    EXPECT_EQ(tempo->clockEvents.size(), 1u);

    clock();
    EXPECT_EQ(observer->calls().size(), 2u);
}

// A 120 bpm clock whose stamps wander up to half a millisecond either way: each raw tempo is
// off by up to about 3 bpm, but 48 intervals span 48 spacings to within 1 ms, so the fitted line
// through their mean stays within 0.12 bpm of 120.055, plus about 0.05 bpm for the mean of 1/x
// over the spread. The raw values are used until the 49th estimate brings the line.
TEST_F(TempoTest, AJitteredClockIsHeldNearItsTempoByTheFitAndRawValuesComeFirst)
{
    std::uint64_t state = 12345;
    const auto jitter = [&state] { // -500,000 to 500,000 ns, the same on every platform
        // Unsigned overflow wraps by definition, so the sequence is the same everywhere. The shift
        // uses the top 31 bits, because the low bits of such a generator repeat after short
        // periods.
        state = state * 6364136223846793005u + 1442695040888963407u;
        return std::int64_t((state >> 33) % 1'000'001) - 500'000;
    };
    const auto rawTempo = [](std::uint64_t from, std::uint64_t to) {
        return 1'000'000.0 / (double(to - from) / 1000.0) / 24 * 60 + 0.055;
    };
    std::vector<std::uint64_t> stamps;
    for (int i = 0; i < 400; ++i) {
        // Each stamp is worked out from the start rather than from the one before, so the jitter
        // does not add up. The sum is signed because the jitter can be negative.
        stamps.push_back(std::uint64_t(std::int64_t(stamp) + i * std::int64_t(clockSpacing) + jitter()));
        send(0xF8, stamps.back());
        DispatchQueue::runMainUntilIdle();
        if (i < 1)
            continue;
        const double raw = rawTempo(stamps[stamps.size() - 2], stamps.back());
        // The first clock yields no estimate, so i is also the number of the estimate: i = 1 is
        // the first and i = 49 the one that brings in the line.
        if (i < 49) {
            // History limit 1: the newest two values, and the first alone.
            const double previous =
                i == 1 ? raw : rawTempo(stamps[stamps.size() - 3], stamps[stamps.size() - 2]);
            EXPECT_NEAR(tempo->tempo, (previous + raw) / 2, 1e-9) << "estimate " << i;
        } else if (i >= 100) {
            EXPECT_NEAR(tempo->tempo, 120.055, 0.17) << "estimate " << i << ", raw " << raw;
        }
    }
    EXPECT_EQ(tempo->tempoString.substr(0, 4), "120.");
}

// After the 49th estimate a fitted value that is not positive gives way to the raw one.
TEST(SXMIDITempoListener, AFittedTempoBelowZeroGivesWayToTheRawValue)
{
    ManualClock manual;
    HostClock::setTimebase(1, 1);
    auto tempo = SXMIDITempoListener::make(0.98, 0); // announces the newest value alone
    const std::uint64_t now = 100'000'000'000;
    // The values fall by one per clock from 120 to 120 - 383 = -263, the last of them stamped two
    // spacings before now. The oldest lies 385 spacings, about 8 s, back, so the unsigned
    // subtraction cannot wrap.
    for (int k = 0; k < 384; ++k) // a history falling far below zero by now
        tempo->bpmStats.record(120.0 - k, now - std::uint64_t(385 - k) * clockSpacing);
    // A single stored stamp one spacing back makes the next clock a usable pair with a raw tempo
    // near 120.055.
    tempo->clockEvents = {now - clockSpacing};
    const std::uint8_t clock[] = {0xF8};
    tempo->receivedMIDISystemCommand(clock, std::nullopt, now);
    DispatchQueue::runMainUntilIdle();
    ASSERT_TRUE(tempo->bpmStats.lineFn);
    const auto &line = *tempo->bpmStats.lineFn;
    // Checks the premise: unless the fitted value is below zero, the last expectation would not
    // show that the raw one took over.
    ASSERT_LT(line.c + line.slope * double(tempo->bpmStats.timeAt(0.8f)), 0.0);
    EXPECT_NEAR(tempo->tempo, 1e6 / (clockSpacing / 1000.0) / 24 * 60 + 0.055, 1e-9);
}

TEST_F(TempoTest, TheWatchdogAnnouncesLostClockOnceOnTheMainThread)
{
    clock();
    clock();
    // Host time has stood still during both clocks, so the wait is counted from here. Nothing may
    // happen at 1.599 s, and the loss is due at 1.6 s.
    after(1.599);
    EXPECT_EQ(observer->calls("leaderEnabled"), Calls{});
    after(0.001);
    EXPECT_EQ(observer->calls("leaderEnabled"), Calls{"leaderEnabled"});
    EXPECT_FALSE(tempo->incomingClockActive);
    EXPECT_EQ(tempo->clockListener->quarterNoteQuantumCounter, 0u);
    after(10);
    EXPECT_EQ(observer->calls("leaderEnabled").size(), 1u);

    clock();
    EXPECT_EQ(observer->calls().back(), "leaderMode");
    EXPECT_TRUE(tempo->incomingClockActive);
}

// The clock leaves an expiry pending. The listener must go as soon as its last owner lets go, and
// passing the 1.6 s limit afterwards must add no call.
TEST_F(TempoTest, ReleasingTheListenerEndsItsWatch)
{
    clock();
    std::weak_ptr<SXMIDITempoListener> weak = tempo;
    tempo.reset();
    EXPECT_TRUE(weak.expired()) << "the pending expiry must not keep the listener";
    after(5);
    EXPECT_EQ(observer->calls(), Calls{"leaderMode"});
}

TEST_F(TempoTest, StartAndStopTrimTheClockStampsAndUnusableStampsKeepOnlyTheNewest)
{
    struct Case {
        std::vector<std::uint64_t> stored;
        std::uint8_t byte;
        std::vector<std::uint64_t> left;
    };
    // Start keeps the newest stamp, stop clears a list of several, and continue touches nothing. A
    // single stored stamp survives both start and stop.
    const Case cases[] = {
        {{10, 20, 30}, 0xFA, {30}}, {{10}, 0xFA, {10}},         {{10, 20, 30}, 0xFC, {}},
        {{10}, 0xFC, {10}},         {{10, 20}, 0xFB, {10, 20}},
    };
    for (const auto &c : cases) {
        tempo->clockEvents = c.stored;
        send(c.byte);
        EXPECT_EQ(tempo->clockEvents, c.left);
    }

    // Equal, after a zero, backwards, then one usable pair.
    const std::pair<std::uint64_t, std::uint64_t> pairs[] = {{500, 500}, {0, 100}, {600, 500}, {400, 500}};
    for (const auto &[previous, next] : pairs) {
        tempo->clockEvents = {previous};
        send(0xF8, next);
        DispatchQueue::runMainUntilIdle();
        EXPECT_EQ(tempo->clockEvents, std::vector<std::uint64_t>{next});
    }
    // Of the four pairs just 400 to 500 yields an estimate. An interval of 0 would mean dividing
    // by zero, and 600 to 500 would wrap around in unsigned arithmetic.
    EXPECT_EQ(tempo->bpmStats.bpmHistory.size(), 1u);
}

// Halving drops the older half rounded down: five stamps lose 5 / 2 = 2, and two lose one. The
// last reset finds a single stamp and leaves it in place.
TEST_F(TempoTest, ResetsKeepTheNewestOneHalfOrNone)
{
    using Stamps = std::vector<std::uint64_t>;
    tempo->clockEvents = {1, 2, 3, 4, 5};
    tempo->resetClockEventsLeavingHalf();
    EXPECT_EQ(tempo->clockEvents, (Stamps{3, 4, 5}));
    tempo->clockEvents = {1, 2};
    tempo->resetClockEventsLeavingHalf();
    EXPECT_EQ(tempo->clockEvents, Stamps{2});
    tempo->resetClockEventsLeavingNone();
    EXPECT_EQ(tempo->clockEvents, Stamps{2});
}

TEST(SXMIDITempoListener, ConstructionRefusesANegativeLimitAndTellsTheClockListenerLeaderEnabled)
{
    ManualClock manual;
    EXPECT_THROW(SXMIDITempoListener::make(0.5, -1), std::invalid_argument);
    // Capturing starts after the refused construction, so the one message counted belongs to the
    // listener made next. That listener already has one tempo observer before any is added.
    LogCapture log;
    auto tempo = SXMIDITempoListener::make(0.5, 3);
    EXPECT_EQ(miditest::MIDIManagerTest::count(log, "MIDI Clock Leader Enabled"), 1u);
    EXPECT_EQ(tempo->bpmAveraging.countLimit, 3);
    EXPECT_DOUBLE_EQ(tempo->bpmSmoothing.priorDataFactor, 0.5);
    ASSERT_EQ(tempo->tempoObservers()->size(), 1u);
    tempo->removeAllObserver();
    EXPECT_TRUE(tempo->tempoObservers()->empty());
}

// Statistics, directly --------------------------------------------------------------------

TEST(BPMHistoryStatistics, WindowsAppearOnceTheHistoryIsLongerThanThem)
{
    struct Case {
        int entries;
        std::size_t windows;
    };
    // The counts fit windows that double from 3 up to 384, each needing one entry more than its
    // length. With 49 entries the windows of 3, 6, 12, 24 and 48 are there, and the line appears
    // at the same point.
    for (const Case c : {Case{3, 0}, Case{4, 1}, Case{7, 2}, Case{13, 3}, Case{49, 5}, Case{385, 8}}) {
        BPMHistoryStatistics stats;
        for (int i = 1; i <= c.entries; ++i)
            stats.record(i, std::uint64_t(i) * 10);
        EXPECT_EQ(stats.bpmStats.size(), c.windows) << c.entries;
        EXPECT_EQ(stats.timeStats.size(), c.windows) << c.entries;
        EXPECT_EQ(stats.lineFn.has_value(), c.entries >= 49) << c.entries;
    }
    // The newest 3 of 1…4 are 2, 3, 4: mean 3, deviation 1 over k − 1.
    BPMHistoryStatistics stats;
    for (int i = 1; i <= 4; ++i)
        stats.record(i, 0);
    EXPECT_DOUBLE_EQ(stats.bpmStats[0].mean, 3);
    EXPECT_DOUBLE_EQ(stats.bpmStats[0].std, 1);
}

TEST(BPMHistoryStatistics, AnExactLineGivesItsSlopeAndInterceptAndTheHistoryStaysBounded)
{
    BPMHistoryStatistics stats;
    const std::uint64_t start = 1'000'000'000;
    for (int i = 0; i < 400; ++i) {
        const std::uint64_t t = start + std::uint64_t(i) * clockSpacing;
        stats.record(100 + 2e-9 * double(t), t);
    }
    ASSERT_TRUE(stats.lineFn);
    EXPECT_NEAR(stats.lineFn->slope, 2e-9, 1e-15);
    // The intercept belongs to time zero, not to the first stamp: the first recorded value is 100
    // + 2 = 102, yet c is 100.
    EXPECT_NEAR(stats.lineFn->c, 100, 1e-4);
    EXPECT_EQ(stats.bpmHistory.size(), 385u);
    EXPECT_EQ(stats.actualTimeHistory.size(), 385u);
    // Of 400 entries the newest 385 stay, so the oldest 15 are gone.
    EXPECT_EQ(stats.actualTimeHistory.front(), start + 15 * clockSpacing);

    // Eight tenths (as a float) of the way through the newest 96 stamps.
    const double first = stats.timeHistory[385 - 96];
    const double last = stats.timeHistory.back();
    // The factor is 0.8f written out as a double. Over 95 spacings, about 1.98 s, a plain 0.8
    // would land some 24 ns away and fail the exact comparison.
    EXPECT_EQ(stats.timeAt(0.8f), std::uint64_t(first + (last - first) * 0.800000011920929));
    BPMHistoryStatistics few;
    EXPECT_EQ(few.timeAt(0.8f), 0u);
    few.record(120, 12345);
    EXPECT_EQ(few.timeAt(0.8f), 12345u);
    few.record(120, 22345);
    // Halfway between two stamps 10,000 apart is 12345 + 5000. An empty history gives 0, and a
    // lone stamp is returned whatever the fraction.
    EXPECT_EQ(few.timeAt(0.5f), 17345u);
}

TEST(BPMHistoryAveraging, AveragesTheNewestLimitPlusOneValues)
{
    // A limit of 2 keeps three values, so 40 pushes out 10. The deviation divides by one less than
    // the count, sqrt((100 + 0 + 100) / 2) = 10, and a lone value reports 0.
    BPMHistoryAveraging averaging(2);
    averaging.record(10);
    EXPECT_DOUBLE_EQ(averaging.results.avg, 10);
    EXPECT_DOUBLE_EQ(averaging.results.std, 0);
    for (double v : {20.0, 30.0, 40.0})
        averaging.record(v);
    EXPECT_EQ(averaging.bpmHistory, (std::vector<double>{20, 30, 40}));
    EXPECT_DOUBLE_EQ(averaging.results.avg, 30);
    EXPECT_DOUBLE_EQ(averaging.results.std, 10);

    BPMHistoryAveraging latest(0);
    latest.record(5);
    latest.record(7);
    EXPECT_DOUBLE_EQ(latest.results.avg, 7);
}

// End to end ------------------------------------------------------------------------------

struct TempoThroughTheManager : miditest::MIDIManagerTest {
    ManualClock manual;
};

TEST_F(TempoThroughTheManager, ClockFromASourceReachesTempoAndBeatObservers)
{
    HostClock::setTimebase(1, 1);
    auto source = addSource("Drum machine", 4242);
    makeManager();
    midi->openInput(MIDIUniqueID(4242));
    auto tempo = SXMIDITempoListener::make(0.98, 1);
    auto observer = std::make_shared<TempoRecorder>();
    auto beats = std::make_shared<BeatRecorder>();
    tempo->addObserver(observer);
    tempo->clockListener->addObserver(beats);
    midi->addListener(tempo);

    inject(source, {0xFA}, 1'000);
    std::uint64_t stamp = 1'000'000'000;
    // 49 clocks are two whole quarter notes and the first clock of a third.
    for (int i = 1; i <= 49; ++i, stamp += clockSpacing) {
        inject(source, {0xF8}, stamp);
        DispatchQueue::runMainUntilIdle();
    }
    EXPECT_EQ(observer->calls("tempo"), Calls{"tempo 120.06"});
    // The source's clock is handled away from the main thread, and the mode is announced from
    // there. The tempo entry above carries no such mark.
    EXPECT_EQ(observer->calls("leaderMode"), Calls{"leaderMode off main"});
    std::vector<std::string> quarters;
    for (const auto &c : beats->calls())
        if (c.starts_with("quarter") || c.starts_with("quantum t"))
            quarters.push_back(c);
    // Positions count from 1. Every quarter note adds an entry before its quantum, so clock 25
    // sits at 25 + 2 = 27 and the third quarter note at 48 + 2 + 1 = 51.
    const auto at = [&](int n) { return quarters[std::size_t(n - 1)]; };
    // Quarter notes arrive just before the quantum of clocks 1, 25 and 49.
    EXPECT_EQ(beats->calls("quarter"), (Calls{"quarter 1", "quarter 2", "quarter 3"}));
    EXPECT_EQ(at(1), "quarter 1");
    EXPECT_EQ(at(2), "quantum t1000000000 q1 b0 n1");
    EXPECT_EQ(at(26), "quarter 2");
    EXPECT_EQ(at(27), "quantum t" + std::to_string(1'000'000'000 + 24 * clockSpacing) + " q2 b3 n25");
    EXPECT_EQ(at(51), "quarter 3");

    // The test still owns the listener, so its watch goes on after the manager drops it and
    // reports the loss once 1.6 s have passed.
    midi->removeListener(*tempo);
    HostClock::advance(2.0);
    DispatchQueue::runMainUntilIdle();
    EXPECT_EQ(observer->calls("leaderEnabled"), Calls{"leaderEnabled"});
}
