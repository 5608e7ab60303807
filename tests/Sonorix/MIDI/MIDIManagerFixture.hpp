/*
 * Gives manager tests an isolated MIDI set-up and a way to see what comes out of it. A test adds
 * device endpoints, calls makeManager(), then pushes packets in with inject() or through a
 * TestSender, and compares the text lines that the RecordingListener kept. Both ways of sending
 * wait until MIDI is idle, so the lines can be read straight afterwards. Settings and the
 * system-exclusive state are shared by the whole process, which is why the fixture resets them
 * before and after each test.
 */
#pragma once

// A fresh MIDI manager per test over device endpoints the test adds, a listener that writes
// down every call, and a log to search.

#include "Platform/CoreMIDI/MIDITesting.hpp"
#include "Platform/Foundation/Log.hpp"
#include "Sonorix/Internals/SXSettings.hpp"
#include "Sonorix/MIDI/SXMIDI.hpp"
#include "Sonorix/MIDI/SXMIDISysExState.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

namespace miditest {

using Bytes = std::vector<std::uint8_t>;

inline std::string port(SXMIDIPortID id)
{
    return id ? std::to_string(*id) : "none";
}

/// Every call as one line: "noteOn 60 100 ch0 port5 t0".
class RecordingListener : public SXMIDIListener {
  public:
    // Returns a copy made under the lock, so a test can go through it while further calls are
    // being added.
    std::vector<std::string> calls() const
    {
        std::lock_guard guard(lock_);
        return calls_;
    }
    void receivedMIDINoteOn(std::uint8_t n, std::uint8_t v, std::uint8_t c, SXMIDIPortID p,
                            MIDITimeStamp t) override
    {
        add("noteOn " + three(n, v, c, p, t));
    }
    void receivedMIDINoteOff(std::uint8_t n, std::uint8_t v, std::uint8_t c, SXMIDIPortID p,
                             MIDITimeStamp t) override
    {
        add("noteOff " + three(n, v, c, p, t));
    }
    void receivedMIDIController(std::uint8_t n, std::uint8_t v, std::uint8_t c, SXMIDIPortID p,
                                MIDITimeStamp t) override
    {
        add("controller " + three(n, v, c, p, t));
    }
    void receivedMIDIAftertouch(std::uint8_t n, std::uint8_t v, std::uint8_t c, SXMIDIPortID p,
                                MIDITimeStamp t) override
    {
        // The two aftertouch overloads get different words, so a test can tell pressure on one
        // note from pressure on the whole channel.
        add("polyPressure " + three(n, v, c, p, t));
    }
    void receivedMIDIAftertouch(std::uint8_t v, std::uint8_t c, SXMIDIPortID p, MIDITimeStamp t) override
    {
        add("pressure " + std::to_string(v) + tail(c, p, t));
    }
    void receivedMIDIPitchWheel(std::uint16_t v, std::uint8_t c, SXMIDIPortID p, MIDITimeStamp t) override
    {
        add("pitchWheel " + std::to_string(v) + tail(c, p, t));
    }
    void receivedMIDIProgramChange(std::uint8_t v, std::uint8_t c, SXMIDIPortID p, MIDITimeStamp t) override
    {
        add("program " + std::to_string(v) + tail(c, p, t));
    }
    void receivedMIDISystemCommand(std::span<const std::uint8_t> d, SXMIDIPortID p, MIDITimeStamp t) override
    {
        // Bytes are written in decimal: F0 43 F7 becomes "system 240 67 247", followed by port and
        // time.
        std::string text = "system";
        for (auto b : d)
            text += " " + std::to_string(b);
        add(text + " port" + port(p) + " t" + std::to_string(t));
    }
    void receivedMIDISetupChange() override { add("setup"); }
    void receivedMIDIPropertyChange(const MIDIObjectPropertyChangeNotification &info) override
    {
        add("property " + info.propertyName);
    }
    void receivedMIDINotification(const MIDINotification &n) override
    {
        add("notification " + std::to_string(int(n.messageID)));
    }

  private:
    static std::string tail(std::uint8_t c, SXMIDIPortID p, MIDITimeStamp t)
    {
        // Starts with a space because it is appended straight after the last value.
        return " ch" + std::to_string(c) + " port" + port(p) + " t" + std::to_string(t);
    }
    static std::string three(std::uint8_t a, std::uint8_t b, std::uint8_t c, SXMIDIPortID p, MIDITimeStamp t)
    {
        return std::to_string(a) + " " + std::to_string(b) + tail(c, p, t);
    }
    void add(std::string call)
    {
        // Every recording method ends here, so this lock and the one in calls() cover all access
        // to calls_.
        std::lock_guard guard(lock_);
        calls_.push_back(std::move(call));
    }
    mutable std::mutex lock_;
    std::vector<std::string> calls_;
};

/// Another application: a client with one output port that sends to any destination.
struct TestSender {
    TestSender()
    {
        MIDIClientCreateWithBlock("Test sender", &client, {});
        MIDIOutputPortCreate(client, "Test out", &port);
    }
    // Disposing a client also disposes the ports made from it, so the output port needs no call of
    // its own.
    ~TestSender() { MIDIClientDispose(client); }
    void send(MIDIEndpointRef destination, const MIDITestPacketList &list) const
    {
        EXPECT_EQ(MIDISend(port, destination, list.list()), noErr);
        // Returns after delivery has finished, so callers need no wait before they look at the
        // effects.
        EXPECT_TRUE(MIDITestWaitUntilIdle());
    }
    void send(MIDIEndpointRef destination, const Bytes &bytes) const
    {
        send(destination, MIDITestPacketList().add(bytes));
    }
    MIDIClientRef client = 0;
    MIDIPortRef port = 0;
};

struct MIDIManagerTest : ::testing::Test {
    MIDIManagerTest()
    {
        // Clears what an earlier test in the same process may have left, before this one adds
        // devices or a manager.
        SXSettings::resetToDefaults();
        SXMIDISysExState::shared().stopReceivingSysEx();
    }
    ~MIDIManagerTest() override
    {
        // midi stays null in a test that never calls makeManager(). The manager's ports go first,
        // then the device endpoints they may be connected to.
        if (midi) {
            midi->destroyVirtualPorts();
            if (midi->outputPort() != 0)
                MIDIPortDispose(midi->outputPort());
            for (const auto &[uid, port] : midi->inputPorts())
                MIDIPortDispose(port);
        }
        for (MIDIEndpointRef endpoint : devices)
            MIDITestRemoveEndpoint(endpoint);
        // Lets deliveries and notifications caused by the removals finish before the shared state
        // is reset; otherwise they could run against, or alter, the state the next test starts
        // from.
        MIDITestWaitUntilIdle();
        SXMIDISysExState::shared().stopReceivingSysEx();
        SXSettings::resetToDefaults();
    }

    /// A named device source with a unique ID of its own choosing.
    MIDIEndpointRef addSource(const std::string &name, MIDIUniqueID uid)
    {
        auto source = MIDITestAddSource({{{"name", name}}, {{"uniqueID", uid}}});
        // Remembered so that the destructor can remove it; an endpoint left behind would be
        // visible to later tests.
        devices.push_back(source);
        return source;
    }
    MIDIEndpointRef addDestination(const std::string &name, MIDIUniqueID uid)
    {
        auto destination = MIDITestAddDestination({{{"name", name}}, {{"uniqueID", uid}}});
        devices.push_back(destination);
        return destination;
    }
    /// A manager made after the devices, and the notifications their addition caused.
    void makeManager()
    {
        // The wait has to come before make(), or the notifications for the new devices could still
        // arrive once the manager exists. The listener is added after make() and so hears nothing
        // that happens inside it.
        MIDITestWaitUntilIdle();
        midi = SXMIDI::make();
        listener = std::make_shared<RecordingListener>();
        midi->addListener(listener);
    }
    static void inject(MIDIEndpointRef source, const MIDITestPacketList &list)
    {
        // A failed ASSERT returns from this helper only, and the calling test goes on.
        ASSERT_EQ(MIDITestInject(source, list.list()), noErr);
        ASSERT_TRUE(MIDITestWaitUntilIdle());
    }
    static void inject(MIDIEndpointRef source, const Bytes &bytes, MIDITimeStamp time = 0)
    {
        inject(source, MIDITestPacketList().add(bytes, time));
    }
    /// What the listener heard of messages, without the set-up notifications.
    std::vector<std::string> heard() const
    {
        // Needs makeManager() first, as listener is null until then.
        auto calls = listener->calls();
        // Lines starting with "notification" are kept, and the remaining calls stay in order.
        std::erase_if(calls, [](const std::string &c) { return c == "setup" || c.starts_with("property"); });
        return calls;
    }
    static std::size_t count(const LogCapture &log, const std::string &text)
    {
        auto messages = log.messages();
        // Counts log messages, not occurrences: a message that contains the text twice counts
        // once.
        return std::size_t(std::count_if(messages.begin(), messages.end(), [&](const std::string &m) {
            return m.find(text) != std::string::npos;
        }));
    }

    std::vector<MIDIEndpointRef> devices;
    std::shared_ptr<SXMIDI> midi;
    std::shared_ptr<RecordingListener> listener;
};

} // namespace miditest
