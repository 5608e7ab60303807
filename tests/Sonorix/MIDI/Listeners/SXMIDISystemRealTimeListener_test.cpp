/*
 * Feeds raw MIDI bytes to the transport listener and raw controller numbers to the omni and
 * mono/poly listeners, then compares what comes out with tables of expected results. In the
 * transport table each row builds its own listener, puts it in a starting state, hands it one byte
 * and reads back the state, the observers' calls and the log. The mode listeners are subclassed so
 * that their change hooks write down what they see. Rows share no listener, so they can be added
 * or reordered freely.
 */
#include "ListenerRecorders.hpp"

#include "Platform/Foundation/Log.hpp"
#include "Sonorix/Internals/SXSettings.hpp"
#include "Sonorix/MIDI/Listeners/SXMIDIMonoPolyListener.hpp"
#include "Sonorix/MIDI/Listeners/SXMIDIOMNIListener.hpp"
#include "Sonorix/MIDI/Listeners/SXMIDISystemRealTimeListener.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using listenertest::TransportRecorder;
using SRTState = SXMIDISystemRealTimeListener::SRTState;

namespace {

const char *stateName(SRTState s)
{
    return s == SRTState::playing ? "playing" : s == SRTState::paused ? "paused" : "stopped";
}

/// Writes down each transport log line with the state the listener had when it was written.
struct TransportLog {
    // The sink keeps a reference to the listener and a pointer to this object, so the listener has
    // to outlive the log and the log must stay where it was built. Declaring it after the listener
    // gives that order, since locals are destroyed in reverse. The sink it replaced is put back at
    // the end.
    explicit TransportLog(const SXMIDISystemRealTimeListener &listener)
    {
        // The state is read while the log line is being written. A line written before the change
        // shows the old state, so 0xFA on a stopped listener must give "[Start] while stopped"
        // although it ends up playing.
        previous = setLogSink([this, &listener](const LogRecord &record) {
            for (const char *name : {"[Start]", "[Continue]", "[Stop]"})
                if (record.message.find(std::string("Incoming MMC ") + name) != std::string::npos)
                    lines.push_back(std::string(name) + " while " + stateName(listener.state()));
        });
    }
    ~TransportLog() { setLogSink(previous); }
    LogSink previous;
    std::vector<std::string> lines;
};

struct Transition {
    SRTState from;
    std::uint8_t byte;
    SRTState to;
    const char *told; // empty: nobody
    const char *logged;
};

} // namespace

TEST(SXMIDISystemRealTimeListener, FollowsTheTransportLoggingFirstAndTellingObserversAfter)
{
    SXSettings::resetToDefaults();
    // Stop works in two steps: 0xFC turns playing into paused, and a second 0xFC turns paused into
    // stopped. Start and continue lead to playing from every state and are announced even when it
    // was already playing. The last four rows hold bytes that change nothing, tell nobody and log
    // nothing.
    const Transition table[] = {
        {SRTState::stopped, 0xFA, SRTState::playing, "start playing", "[Start] while stopped"},
        {SRTState::stopped, 0xFB, SRTState::playing, "continue playing", "[Continue] while stopped"},
        {SRTState::stopped, 0xFC, SRTState::stopped, "stop stopped", "[Stop] while stopped"},
        {SRTState::playing, 0xFA, SRTState::playing, "start playing", "[Start] while playing"},
        {SRTState::playing, 0xFB, SRTState::playing, "continue playing", "[Continue] while playing"},
        {SRTState::playing, 0xFC, SRTState::paused, "stop paused", "[Stop] while playing"},
        {SRTState::paused, 0xFA, SRTState::playing, "start playing", "[Start] while paused"},
        {SRTState::paused, 0xFB, SRTState::playing, "continue playing", "[Continue] while paused"},
        {SRTState::paused, 0xFC, SRTState::stopped, "stop stopped", "[Stop] while paused"},
        {SRTState::playing, 0xF8, SRTState::playing, "", ""},
        {SRTState::paused, 0xF8, SRTState::paused, "", ""},
        {SRTState::stopped, 0xFE, SRTState::stopped, "", ""},
        {SRTState::playing, 0xF2, SRTState::playing, "", ""},
    };
    for (const auto &row : table) {
        SCOPED_TRACE(std::string(stateName(row.from)) + " + " + std::to_string(row.byte));
        SXMIDISystemRealTimeListener listener;
        auto first = std::make_shared<TransportRecorder>();
        auto second = std::make_shared<TransportRecorder>();
        listener.addObserver(first);
        listener.addObserver(second);
        // Both observers are already attached here, so the rows that expect no calls also show
        // that setting the state directly tells nobody. The log starts afterwards and sees the
        // message alone.
        listener.setState(row.from);
        TransportLog log(listener);
        const std::uint8_t message[] = {row.byte};
        listener.receivedMIDISystemCommand(message, std::nullopt, 0);

        EXPECT_EQ(listener.state(), row.to);
        // An empty text turns into an empty list, so such a row demands silence rather than
        // skipping the check.
        const auto expected = *row.told ? std::vector<std::string>{row.told} : std::vector<std::string>{};
        EXPECT_EQ(first->calls(), expected);
        EXPECT_EQ(second->calls(), expected);
        EXPECT_EQ(log.lines, *row.logged ? std::vector<std::string>{row.logged} : std::vector<std::string>{});
    }
}

TEST(SXMIDISystemRealTimeListener, ObserverListsAllowDuplicatesAndRemoveByIdentity)
{
    SXMIDISystemRealTimeListener listener;
    auto twice = std::make_shared<TransportRecorder>();
    auto once = std::make_shared<TransportRecorder>();
    auto stranger = std::make_shared<TransportRecorder>();
    listener.addObserver(twice);
    listener.addObserver(once);
    listener.addObserver(twice);
    const std::uint8_t start[] = {0xFA};
    listener.receivedMIDISystemCommand(start, 0);
    EXPECT_EQ(twice->calls().size(), 2u);

    // Removal takes out both entries of the same observer: three entries become one.
    listener.removeObserver(*twice);
    ASSERT_EQ(listener.observers()->size(), 1u);
    EXPECT_EQ(listener.observers()->front(), once);
    listener.removeObserver(*stranger);
    EXPECT_EQ(listener.observers()->size(), 1u);

    // The argument does not narrow this call. The stranger is not in the list, yet the remaining
    // observer goes too.
    listener.removeAllObserver(*stranger);
    EXPECT_TRUE(listener.observers()->empty());
    // C++ has no arrays of length zero, so an empty span is laid over one byte. The empty message
    // must leave the playing state from the earlier start alone.
    const std::uint8_t empty[] = {0};
    listener.receivedMIDISystemCommand(std::span<const std::uint8_t>(empty, 0), 0);
    EXPECT_EQ(listener.state(), SRTState::playing);
}

namespace {

struct CountingOmni : SXMIDIOMNIListener {
    using SXMIDIOMNIListener::SXMIDIOMNIListener;
    std::vector<bool> changes;
    // Reading the mode inside the hook shows whether the new value was stored before the hook ran.
    void omniStateChange() override { changes.push_back(omniMode()); }
};

struct CountingMonoPoly : SXMIDIMonoPolyListener {
    using SXMIDIMonoPolyListener::SXMIDIMonoPolyListener;
    std::vector<bool> changes;
    void monoPolyChange() override { changes.push_back(monoMode()); }
};

struct ModeCase {
    bool initial;
    std::vector<std::uint8_t> controllers;
    bool final;
    std::vector<bool> hooks; // the mode as each hook saw it
};

} // namespace

TEST(SXMIDIModeListeners, HooksFireOnlyOnARealChangeWithTheNewModeInPlace)
{
    // Controller 125 turns omni on and 124 turns it off. In the last row 125 gives the hook true,
    // 7 and 126 pass without effect, and 124 gives it false.
    const ModeCase omniCases[] = {
        {true, {125}, true, {}},
        {true, {124}, false, {false}},
        {true, {124, 124}, false, {false}},
        {false, {125, 7, 126, 124}, false, {true, false}},
    };
    for (const auto &c : omniCases) {
        CountingOmni omni(c.initial);
        SXMIDIListener &asListener = omni;
        for (std::size_t i = 0; i < c.controllers.size(); ++i) {
            // Alternate the two ways in; channel and value are not consulted.
            if (i % 2)
                asListener.receivedMIDIController(c.controllers[i], 0, 9, 3, 0);
            else
                omni.receivedMIDIController(c.controllers[i], 127, 0, MIDITimeStamp(0));
        }
        EXPECT_EQ(omni.omniMode(), c.final);
        EXPECT_EQ(omni.changes, c.hooks);
    }

    // Here 126 selects mono and 127 poly. The repeated 126 in the third row fires no second hook,
    // and the omni controllers in the last row leave the mode as it was.
    const ModeCase monoCases[] = {
        {false, {127}, false, {}},
        {false, {126}, true, {true}},
        {false, {126, 126, 127}, false, {true, false}},
        {true, {125, 124, 126}, true, {}},
    };
    for (const auto &c : monoCases) {
        CountingMonoPoly mono(c.initial);
        SXMIDIListener &asListener = mono;
        for (std::size_t i = 0; i < c.controllers.size(); ++i) {
            if (i % 2)
                asListener.receivedMIDIController(c.controllers[i], 0, 15, std::nullopt, 0);
            else
                mono.receivedMIDIController(c.controllers[i], 0, 0, MIDITimeStamp(0));
        }
        EXPECT_EQ(mono.monoMode(), c.final);
        EXPECT_EQ(mono.changes, c.hooks);
    }
}
