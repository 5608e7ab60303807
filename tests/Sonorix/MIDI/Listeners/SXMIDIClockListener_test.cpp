/*
 * Tests how the clock listener divides incoming MIDI clocks into quanta, MIDI beats, quarter notes
 * and a count of four. Transport bytes enter through the system real-time listener, which passes
 * them to the clock listener as its observer, while clocks are fed to the clock listener directly.
 * The order matters: a start or continue only arms a pending first beat, and a later clock
 * delivers it. Most tests compare the recorder's lines, and some also read the public counters.
 * The last test covers construction limits and ownership among the three listeners.
 */
#include "ListenerRecorders.hpp"

#include "Platform/Foundation/ManualClock.hpp"

#include "Platform/Foundation/Log.hpp"
#include "Sonorix/Internals/SXSettings.hpp"
#include "Sonorix/MIDI/Listeners/SXMIDIClockListener.hpp"
#include "Sonorix/MIDI/Listeners/SXMIDITempoListener.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

using listenertest::BeatRecorder;
using Calls = std::vector<std::string>;

namespace {

/// A clock listener as its tempo listener makes it, with one beat observer, driven directly.
struct ClockTest : ::testing::Test {
    ClockTest()
    {
        // Settings are shared by the whole process, so they are reset before any listener is made;
        // otherwise an earlier test could influence this one.
        SXSettings::resetToDefaults();
        tempo = SXMIDITempoListener::make(0.98, 1);
        clock = tempo->clockListener;
        clock->addObserver(beats);
    }
    // Sends a single system real-time byte: 0xFA is start, 0xFB continue and 0xFC stop.
    void transport(std::uint8_t byte)
    {
        const std::uint8_t message[] = {byte};
        tempo->srtListener->receivedMIDISystemCommand(message, 0);
    }
    // Time is raised before each call, so the nth clock of a test carries time stamp n, starting
    // at 1.
    void clocks(int count)
    {
        for (int i = 0; i < count; ++i)
            clock->midiClockBeat(++time);
    }

    // Declared first, so it is constructed before the listeners and destroyed after them.
    ManualClock manual;
    std::shared_ptr<SXMIDITempoListener> tempo;
    std::shared_ptr<SXMIDIClockListener> clock;
    std::shared_ptr<BeatRecorder> beats = std::make_shared<BeatRecorder>();
    std::uint64_t time = 0;
};

} // namespace

TEST_F(ClockTest, ClocksWhileNotPlayingMoveOnlyTheQuantumCounter)
{
    // These two clocks arrive before any start and still count. The later line shows n3, so
    // neither the start nor the stop resets the quantum counter.
    clocks(2);
    transport(0xFA);
    transport(0xFC); // paused
    beats->clear();
    clocks(1);
    EXPECT_EQ(beats->calls(), (Calls{"quantum t3 q0 b0 n3"}));
    EXPECT_EQ(clock->quantumCounter, 3u);
    EXPECT_EQ(clock->quarterNoteQuantumCounter, 0u);
    EXPECT_EQ(clock->sppMIDIBeatQuantumCounter, 0u);
    EXPECT_EQ(clock->fourCount, 0u);
    EXPECT_EQ(clock->sppMIDIBeatCounter, 0u);
}

TEST_F(ClockTest, AStartOpensQuarterNotesOnClocks1And25)
{
    transport(0xFA);
    EXPECT_EQ(beats->calls(), Calls{"prepare false"});
    beats->clear();
    clocks(1);
    // Fixes the order within one clock: the first beat, then the quarter note, the quantum and
    // last the MIDI beat. The quantum line already carries the new quarter number.
    EXPECT_EQ(beats->calls(), (Calls{"first false", "quarter 1", "quantum t1 q1 b0 n1", "beat 0"}));
    clocks(23);
    EXPECT_EQ(beats->calls("first").size(), 1u);
    EXPECT_EQ(beats->calls("quarter"), Calls{"quarter 1"});
    EXPECT_EQ(beats->calls("quantum").size(), 24u);
    // A MIDI beat is six clocks, so beats 0 to 3 open on clocks 1, 7, 13 and 19. Clock 25 opens
    // both beat 4 and quarter 2.
    EXPECT_EQ(beats->calls("beat"), (Calls{"beat 0", "beat 1", "beat 2", "beat 3"}));
    EXPECT_EQ(clock->quarterNoteQuantumCounter, 0u);
    clocks(1);
    EXPECT_EQ(beats->calls("quarter"), (Calls{"quarter 1", "quarter 2"}));
    EXPECT_EQ(beats->calls().back(), "beat 4");
}

TEST_F(ClockTest, FourCountCyclesAndLogsItsPosition)
{
    LogCapture log;
    transport(0xFA);
    // 120 clocks open five quarter notes, one more than the cycle holds, so the fifth is numbered
    // 1 again.
    clocks(24 * 5);
    EXPECT_EQ(beats->calls("quarter"),
              (Calls{"quarter 1", "quarter 2", "quarter 3", "quarter 4", "quarter 1"}));
    std::vector<std::string> counts;
    // Other messages are captured too, so only those with one of the four patterns are kept. The
    // differing blanks and digits keep a line from matching two patterns.
    for (const auto &m : log.messages())
        for (const char *line : {":  1 (", ":   2 (", ":    3 (", ":     4 ("})
            if (m.find(line) != std::string::npos)
                counts.push_back(line);
    // fourCount blanks, one more, then the count.
    EXPECT_EQ(counts, (Calls{":  1 (", ":   2 (", ":    3 (", ":     4 (", ":  1 ("}));
}

TEST_F(ClockTest, ContinueKeepsCountingAndStartWithContinueSendsOneFirstBeat)
{
    transport(0xFA);
    // 51 clocks stop three clocks into quarter note 3. Continue keeps that position, so 21 more
    // are needed to finish the quarter (51 + 21 = 72).
    clocks(24 * 2 + 3);
    transport(0xFC);
    transport(0xFB);
    beats->clear();
    clocks(21); // the rest of quarter note 3
    EXPECT_EQ(beats->calls("first"), Calls{});
    // The pending first beat waits for the quarter note boundary, so it comes with clock 73 and
    // not with the first clock after the continue.
    clocks(1);
    EXPECT_EQ(beats->calls("first"), Calls{"first true"});
    EXPECT_EQ(beats->calls("quarter"), Calls{"quarter 4"});

    // Start and continue with no clock between them share one first beat, reported as a continue.
    // The position is still that of a start, so quarter 1 opens at once.
    transport(0xFA);
    transport(0xFB);
    beats->clear();
    clocks(1);
    EXPECT_EQ(beats->calls("first"), Calls{"first true"});
    EXPECT_EQ(beats->calls("quarter"), Calls{"quarter 1"});
    EXPECT_FALSE(clock->sendStart);
    EXPECT_FALSE(clock->sendContinue);
}

TEST_F(ClockTest, ObserversRemoveByIdentityAndTheCountIsLogged)
{
    LogCapture log;
    auto other = std::make_shared<BeatRecorder>();
    clock->addObserver(other);
    // The list takes duplicates: with the entry from the fixture it now holds beats, other, beats,
    // hence the logged count of 3. One removal takes out both entries for beats and leaves 1.
    clock->addObserver(beats);
    clock->removeObserver(*beats);
    ASSERT_EQ(clock->observers()->size(), 1u);
    EXPECT_EQ(clock->observers()->front(), other);
    BeatRecorder stranger;
    // Removing an observer that was never added changes nothing but is still logged with the
    // current count.
    clock->removeObserver(stranger);
    auto messages = log.messages();
    ASSERT_EQ(messages.size(), 4u);
    EXPECT_NE(messages[1].find("[SXMIDIClockListener:addObserver] (3 observers)"), std::string::npos);
    EXPECT_NE(messages[2].find("[SXMIDIClockListener:removeObserver] (1 observers)"), std::string::npos);
    EXPECT_NE(messages[3].find("[SXMIDIClockListener:removeObserver] (1 observers)"), std::string::npos);
    clock->removeAllObservers();
    EXPECT_TRUE(clock->observers()->empty());
}

TEST_F(ClockTest, FollowerAndLeaderOperationsResetOnlyTheQuarterNotePosition)
{
    transport(0xFA);
    // 30 clocks are one quarter note of 24 plus six. That puts fourCount at 2, and the MIDI beat
    // counter at 4, the beat spanning clocks 25 to 30.
    clocks(30);
    for (auto op :
         {&SXMIDIClockListener::midiClockFollowerMode, &SXMIDIClockListener::midiClockSlaveMode,
          &SXMIDIClockListener::midiClockLeaderEnabled, &SXMIDIClockListener::midiClockMasterEnabled}) {
        // Set again on every pass, since the previous operation left it at zero and the next would
        // pass without doing anything.
        clock->quarterNoteQuantumCounter = 5;
        (clock.get()->*op)();
        EXPECT_EQ(clock->quarterNoteQuantumCounter, 0u);
        EXPECT_EQ(clock->quantumCounter, 30u);
        EXPECT_EQ(clock->fourCount, 2u);
        EXPECT_EQ(clock->sppMIDIBeatCounter, 4u);
    }
}

TEST(SXMIDIClockListener, RefusesFewerThanTwoQuantaAndHoldsItsOwnersWeakly)
{
    ManualClock manual;
    auto srt = std::make_shared<SXMIDISystemRealTimeListener>();
    EXPECT_THROW(SXMIDIClockListener::make(srt, 1, nullptr), std::invalid_argument);
    EXPECT_THROW(SXMIDIClockListener::make(srt, 0, nullptr), std::invalid_argument);
    // The refusal must come before the listener registers itself, so a failed make leaves no
    // observer behind.
    EXPECT_TRUE(srt->observers()->empty());

    auto tempo = SXMIDITempoListener::make(0.5, 0);
    std::weak_ptr<SXMIDITempoListener> weakTempo = tempo;
    std::weak_ptr<SXMIDIClockListener> weakClock = tempo->clockListener;
    std::weak_ptr<SXMIDISystemRealTimeListener> weakSrt = tempo->srtListener;
    EXPECT_EQ(tempo->clockListener->tempoListener(), tempo);
    ASSERT_EQ(tempo->srtListener->observers()->size(), 1u);
    // The tempo listener holds the last outside reference to the group. If the clock listener held
    // either of its owners strongly, a cycle would keep them alive and these weak pointers would
    // not expire.
    tempo.reset();
    EXPECT_TRUE(weakTempo.expired());
    EXPECT_TRUE(weakClock.expired());
    EXPECT_TRUE(weakSrt.expired());
}
