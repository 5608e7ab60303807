// The metronome and the periodic function: clicks and callbacks at their tempo, the beat
// counter, and handler calls on the main queue, rendered offline through the output.

#include "Platform/Foundation/DispatchQueue.hpp"
#include "Platform/Foundation/HostClock.hpp"
#include "Sonorix/Nodes/Generators/OperationGenerator/SXMetronome.hpp"
#include "Sonorix/Nodes/Generators/OperationGenerator/SXPeriodicFunction.hpp"
#include "Sonorix/Nodes/Mixing/SXMixer.hpp"
#include "tests/Sonorix/Nodes/support/NodeRender.hpp"
#include "tests/Sonorix/support/AllocationCounting.hpp"
#include "tests/Sonorix/support/SXGraphFixture.hpp"
#include "tests/support/TestSupport.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using sxtest::Channels;
// Renders the metronome and the periodic function offline through the engine, a second being 44100
// frames, and compares clicks and call counts with the tempo. The two report differently: a
// metronome's callback has run by the time the render returns, while a periodic function's handler
// waits until the main queue is pumped. Nodes are therefore set up and started first, then made
// the output or handed to SXManager, and only then rendered.
constexpr double rate = 44100.0;

struct Metronome : sxtest::GraphFixture {
    /// Frames where a click starts after at least 0.1 s of silence.
    static std::vector<std::size_t> onsets(const std::vector<float> &samples)
    {
        std::vector<std::size_t> found;
        // Starts at the full 0.1 s, so that a click on the very first frame counts.
        std::size_t quiet = 4410;
        for (std::size_t i = 0; i < samples.size(); ++i) {
            if (std::fabs(samples[i]) > 1e-4f) {
                if (quiet >= 4410) {
                    found.push_back(i);
                }
                // The few samples near zero inside a click's tone never add up to 4410, so a click
                // is found once.
                quiet = 0;
            } else {
                ++quiet;
            }
        }
        return found;
    }
    /// The tone of the click's hold stage.
    static double toneAt(const std::vector<float> &samples, std::size_t onset)
    {
        // Begins 1 ms into the click and covers about 9 ms: 18 cycles at 2000 Hz, 9 at 1000 Hz.
        // The samples must reach at least 444 past the onset.
        return sxtest::zeroCrossingFrequency(std::span<const float>(samples).subspan(onset + 44, 400), rate);
    }
};

TEST_F(Metronome, ClicksOnceASecondAccentedOnTheFirstBeatAndCallsBackPerBeat)
{
    const auto metronome = SXMetronome::make();
    EXPECT_EQ(metronome->patch(), SXMetronome::program);
    // Register 0 is the tempo and register 1 the subdivision; 2000 and 1000 are the tones of the
    // accented and the plain click.
    EXPECT_EQ(metronome->parameters(), (std::vector<double>{60, 4, -1, 2000, 1000, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(metronome->currentBeat(), 1);
    int beats = 0;
    metronome->setCallback([&] { ++beats; });
    metronome->start();
    SXManager::setOutput(metronome);
    startOffline();
    Channels out = sxtest::renderOutput(512);
    // The first beat falls at the very start, so one short render already calls back.
    EXPECT_EQ(beats, 1);
    EXPECT_EQ(metronome->currentBeat(), 2) << "it names the beat that comes next";
    // Completes exactly four seconds, with beats at 0, 1, 2 and 3 s; the one at 4 s is left out.
    const Channels rest = sxtest::renderOutput(4 * 44100 - 512);
    out[0].insert(out[0].end(), rest[0].begin(), rest[0].end());
    // Only channel 0 was extended, so the index must stay within the first 512 frames.
    EXPECT_EQ(out[1][100], out[0][100]);

    const auto clicks = onsets(out[0]);
    ASSERT_EQ(clicks.size(), 4u);
    for (std::size_t k = 0; k < clicks.size(); ++k) {
        // The trigger's phase is a float sum of 1/44100 steps: a tempo error below 0.1 %.
        EXPECT_NEAR(double(clicks[k]), k * rate, 2.0 + 0.001 * k * rate) << k;
        EXPECT_NEAR(toneAt(out[0], clicks[k]), k == 0 ? 2000.0 : 1000.0, 10.0) << k;
    }
    EXPECT_NEAR(sxtest::peak(std::span<const float>(out[0]).subspan(clicks[1], 600)), 0.4, 0.01);
    EXPECT_EQ(beats, 4);
}

TEST_F(Metronome, ASubdivisionOfThreeAccentsEveryThirdBeat)
{
    const auto metronome = SXMetronome::make();
    metronome->setSubdivision(3);
    // 240 beats a minute are four a second, one each 44100 / 4 = 11025 frames.
    metronome->setTempo(240);
    EXPECT_EQ(metronome->parameters().at(1), 3.0);
    EXPECT_EQ(metronome->parameters().at(0), 240.0);
    metronome->start();
    SXManager::setOutput(metronome);
    startOffline();
    const Channels out = sxtest::renderOutput(44100);
    std::vector<std::size_t> clicks;
    for (std::size_t k = 0; k < 4; ++k) {
        // Onsets are computed from the tempo and not searched for: 0, 11025, 22050 and 33075.
        clicks.push_back(k * 11025);
    }
    // The fourth beat opens the next group of three, so the accent returns there.
    const double tones[] = {2000, 1000, 1000, 2000};
    for (std::size_t k = 0; k < 4; ++k) {
        EXPECT_NEAR(toneAt(out[0], clicks[k] + 1), tones[k], 10.0) << k;
    }
}

TEST_F(Metronome, TwoMetronomesKeepTheirOwnCallbacks)
{
    const auto slow = SXMetronome::make();
    const auto fast = SXMetronome::make();
    fast->setTempo(120);
    int slowBeats = 0, fastBeats = 0;
    slow->setCallback([&] { ++slowBeats; });
    fast->setCallback([&] { ++fastBeats; });
    slow->start();
    fast->start();
    // The mixer renders both in the same cycles, so a callback shared between them would show in
    // the counts.
    SXManager::setOutput(SXMixer::make({slow, fast}));
    startOffline();
    sxtest::renderOutput(9 * 44100 / 4); // clear of the beats at 2.0 and 2.5 s
    // In 2.25 s the slow one beats at 0, 1 and 2 s, and the fast one each half second from 0 to 2
    // s, which makes five.
    EXPECT_EQ(slowBeats, 3);
    EXPECT_EQ(fastBeats, 5);
}

TEST_F(Metronome, AnUnstartedMetronomeIsSilentAndCallsNothing)
{
    const auto metronome = SXMetronome::make();
    int beats = 0;
    metronome->setCallback([&] { ++beats; });
    SXManager::setOutput(metronome);
    startOffline();
    EXPECT_EQ(sxtest::peak(sxtest::renderOutput(44100)[0]), 0.0);
    EXPECT_EQ(beats, 0);
    metronome->reset();
    // A reset without a start leaves the counter on the first beat.
    EXPECT_EQ(metronome->currentBeat(), 1);
}

// Puts the host clock under the test's control, so timers come due only when it is advanced. The
// clock is shared by the whole process, so the destructor must give real time back to later tests.
struct PeriodicFunction : sxtest::GraphFixture {
    PeriodicFunction() { HostClock::useManualTime(); }
    ~PeriodicFunction() override { HostClock::useRealTime(); }
    /// Lets the main run loop's timers come due and run.
    static void pumpMainQueue()
    {
        // Two intervals, so that a drain timer set at any moment before this is surely due.
        HostClock::advance(SXPeriodicFunction::drainInterval * 2);
        DispatchQueue::runMainUntilIdle();
    }
};

TEST_F(PeriodicFunction, AFrequencyIsItsPeriodsInverse)
{
    const auto every = SXPeriodicFunction::make(0.25, [] {});
    const auto frequency = SXPeriodicFunction::withFrequency(4, [] {});
    EXPECT_EQ(every->patch(), "0.25 dmetro (_triggerFunction fe) 0 0");
    // A frequency of 4 is stored as 1 / 4 = 0.25 s, so both ways build the same program text.
    EXPECT_EQ(frequency->patch(), every->patch());
    EXPECT_EQ(frequency->duration(), 0.25);
}

TEST_F(PeriodicFunction, EachTriggerIsOneHandlerCallOnTheMainQueue)
{
    int calls = 0;
    const auto function = SXPeriodicFunction::make(0.25, [&] {
        EXPECT_TRUE(Thread::isMainThread());
        ++calls;
    });
    // Handed to the manager like the other but not started, so any call of its handler fails the
    // test.
    const auto idle = SXPeriodicFunction::make(0.25, [&] { ADD_FAILURE() << "not started"; });
    function->start();
    // The output is an unrelated tone: periodic functions are rendered because SXManager::start is
    // given them, not because they feed the output.
    SXManager::setOutput(std::make_shared<sxtest::ToneNode>());
    SXManager::start({function, idle});
    EXPECT_EQ(calls, 0);
    engine()->stop();
    // The real-time engine may have rendered a cycle before it stopped; count from the offline start.
    pumpMainQueue();
    calls = 0;
    startOffline();
    const Channels out = sxtest::renderOutput(44100);
    EXPECT_EQ(calls, 0) << "none on the render thread";
    pumpMainQueue();
    // One second holds triggers at 0, 0.25, 0.5 and 0.75 s. The half second below adds those at
    // 1.0 and 1.25 s.
    EXPECT_EQ(calls, 4);
    sxtest::renderOutput(22050);
    pumpMainQueue();
    EXPECT_EQ(calls, 6);
}

TEST_F(PeriodicFunction, BeatsAndCountedTriggersDoNotAllocateOnTheRenderThread)
{
    int beats = 0, calls = 0;
    const auto metronome = SXMetronome::make();
    // 6000 beats a minute are 100 a second, one each 441 frames, the same pace as the period of
    // 0.01 s below.
    metronome->setTempo(6000);
    metronome->setCallback([&] { ++beats; });
    metronome->start();
    const auto function = SXPeriodicFunction::make(0.01, [&] { ++calls; });
    function->start();
    SXManager::setOutput(metronome);
    SXManager::start({function});
    engine()->stop();
    startOffline();
    auto buffer = AVAudioPCMBuffer::make(SXSettings::audioFormat(), 512);
    // One render before counting, so that work done only in the first cycle is not measured.
    engine()->renderOffline(512, *buffer);
    const auto allocations = sxtest::allocationsDuring([&] {
        for (int i = 0; i < 20; ++i) {
            // Twenty renders are 10240 frames, enough for about 23 beats and as many triggers.
            engine()->renderOffline(512, *buffer);
        }
    });
    EXPECT_EQ(allocations.cpp + allocations.c, 0u);
    EXPECT_GT(beats, 20);
    pumpMainQueue();
    // Handlers run only in the pump above, outside the measured stretch.
    EXPECT_GT(calls, 20);
}

} // namespace
