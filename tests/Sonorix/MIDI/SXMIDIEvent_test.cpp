/*
 * Builds SXMIDIEvent objects from raw bytes, named constructors, a MIDIPacket and Bluetooth data,
 * then compares the bytes they keep and the values derived from them. The longer tests walk a
 * table of rows and stream the input or a label into the failure message. What an event keeps can
 * depend on the gathering state behind SXMIDISysExState::shared(), which outlives a single event,
 * so tests that touch it set it first and read it back afterwards.
 */
#include "MIDITestSupport.hpp"

#include "Sonorix/MIDI/SXMIDIEvent.hpp"

using SXMIDIEventTest = MIDIGatheringTest;

TEST_F(SXMIDIEventTest, FromBytes)
{
    struct Case {
        Bytes input;
        Bytes data;
    };
    // The first byte decides the outcome: without a status bit (0x3C), or with 0xF4, the event
    // ends up empty. In the masked row 0xC8 is 200, and 200 - 128 = 72, which is 0x48.
    const Case cases[] = {
        {{}, {}},
        {{0x90, 0x3C, 0xC8}, {0x90, 0x3C, 0x48}}, // data bytes masked to 7 bits
        {{0x90, 0x3C}, {0x90, 0x3C}},             // kept short, never completed
        {{0x90, 0x3C, 0x64, 0x01}, {0x90, 0x3C, 0x64, 0x01}},
        {{0x3C, 0x40}, {}},
        {{0xF4, 0x01}, {}},
        {{0xF8}, {0xF8}},
        {{0xFF, 0x2F, 0x00}, {0xFF, 0x2F, 0x00}},
        {{0xF0, 0x7E, 0xFF, 0xF7}, {0xF0, 0x7E, 0xFF, 0xF7}}, // system bytes kept as they are
    };
    for (const auto &c : cases) {
        SXMIDIEvent event(c.input, 5);
        EXPECT_EQ(bytesOf(event), c.data) << SXMIDIBytes::list(c.input);
        // The offset is expected even in rows whose bytes were refused, so an empty event still
        // carries its time.
        EXPECT_EQ(event.offset, 5u);
        EXPECT_FALSE(event.positionInBeats);
    }
}

TEST_F(SXMIDIEventTest, DerivedValues)
{
    struct Case {
        Bytes data;
        // An empty optional means the accessor must answer nullopt, which differs from 0: channel
        // 0 is a real channel.
        std::optional<std::uint8_t> statusByte, channel, note;
        std::optional<SXMIDISystemCommand> command;
        std::optional<std::uint16_t> pitchBend;
        const char *description;
    };
    // Pitch bend takes the low seven bits first: 0x00 + 0x40 * 128 = 8192, and 0x7F + 0x7F * 128 =
    // 16383. With one data byte missing there is no value at all. Polyphonic aftertouch answers no
    // note number although its first data byte is 60.
    const Case cases[] = {
        {{}, {}, {}, {}, {}, {}, "Unhandled event []"},
        {{0x90, 60, 100}, 0x90, 0, 60, {}, {}, "Note On channel 0 - [144, 60, 100]"},
        {{0x90, 60, 0}, 0x90, 0, 60, {}, {}, "Note On channel 0 - [144, 60, 0]"}, // stays a note on
        {{0x8F, 61, 0}, 0x8F, 15, 61, {}, {}, "Note Off channel 15 - [143, 61, 0]"},
        {{0x90}, 0x90, 0, {}, {}, {}, "Note On channel 0 - [144]"},
        {{0xA0, 60, 10}, 0xA0, 0, {}, {}, {}, "Polyphonic Aftertouch / Pressure channel 0 - [160, 60, 10]"},
        {{0xE0, 0x00, 0x40}, 0xE0, 0, {}, {}, 8192, "Pitch Wheel channel 0 - [224, 0, 64]"},
        {{0xE3, 0x7F, 0x7F}, 0xE3, 3, {}, {}, 16383, "Pitch Wheel channel 3 - [227, 127, 127]"},
        {{0xE0, 0x01}, 0xE0, 0, {}, {}, {}, "Pitch Wheel channel 0 - [224, 1]"},
        {{0xF8}, {}, {}, {}, SXMIDISystemCommand::clock, {}, "Timing Clock - [248]"},
        {{0xFF, 0x2F, 0x00}, {}, {}, {}, {}, {}, "End of Track 0 bytes long  - [255, 47, 0]"},
        {{0xFF}, {}, {}, {}, {}, {}, "Unhandled event [255]"},
    };
    for (const auto &c : cases) {
        SXMIDIEvent event(c.data, 0);
        // The derived values mean nothing if the bytes were altered, so a mismatch here ends the
        // test instead of adding follow-on failures.
        ASSERT_EQ(bytesOf(event), c.data);
        EXPECT_EQ(event.status() ? std::optional<std::uint8_t>(event.status()->byte()) : std::nullopt,
                  c.statusByte);
        EXPECT_EQ(event.channel(), c.channel);
        EXPECT_EQ(event.noteNumber(), c.note);
        EXPECT_EQ(event.command(), c.command);
        EXPECT_EQ(event.pitchbendAmount(), c.pitchBend);
        EXPECT_EQ(event.description(), c.description);
        EXPECT_EQ(event.length(), static_cast<int>(c.data.size()));
    }
}

// Values out of range are cut to their bit width: note 200 keeps its low seven bits, 200 - 128 =
// 72. Adding channel 16 unmasked would turn 0x90 into 0xA0, which is polyphonic aftertouch.
TEST_F(SXMIDIEventTest, NamedConstructors)
{
    EXPECT_EQ(bytesOf(SXMIDIEvent::noteOn(200, 100, 2)), (Bytes{0x92, 72, 100}));
    EXPECT_EQ(bytesOf(SXMIDIEvent::noteOff(60, 0, 15)), (Bytes{0x8F, 60, 0}));
    EXPECT_EQ(bytesOf(SXMIDIEvent::programChange(5, 1)), (Bytes{0xC1, 5}));
    EXPECT_EQ(bytesOf(SXMIDIEvent::controllerChange(64, 127, 0)), (Bytes{0xB0, 64, 127}));
    // A channel above 15 cannot turn a note on into another kind.
    EXPECT_EQ(SXMIDIEvent::noteOn(60, 100, 16).status()->type(), SXMIDIStatusType::noteOn);
}

// With gathering on, bytes count as the continuation of a system exclusive message. A leading 0x01
// is therefore kept here, though FromBytes expects a leading data byte to give an empty event.
// Nothing is kept without 0xF7, and what follows it (0x05) is dropped.
TEST_F(SXMIDIEventTest, WhileGatheringBytesAreKeptUpToTheEndByte)
{
    SXMIDISysExState::shared().startReceivingSysEx(Bytes{0xF0, 0x43});
    EXPECT_EQ(bytesOf(SXMIDIEvent({0x90, 0x3C, 0x64}, 0)), Bytes{});
    EXPECT_EQ(bytesOf(SXMIDIEvent({0x01, 0x02, 0xF7, 0x05}, 0)), (Bytes{0x01, 0x02, 0xF7}));
    EXPECT_EQ(bytesOf(SXMIDIEvent(Bytes{}, 0)), Bytes{});
}

TEST_F(SXMIDIEventTest, LongMessagesKeepEveryByte)
{
    Bytes sysEx(300, 0x11);
    sysEx.front() = 0xF0;
    sysEx.back() = 0xF7;
    SXMIDIEvent event(sysEx, 0);
    EXPECT_EQ(bytesOf(event), sysEx);
    SXMIDIEvent copy = event;
    EXPECT_EQ(copy, event);
    // Pieces hold at most 256 bytes here, so 300 bytes split into 256 + 44.
    auto pieces = event.internalPackets();
    ASSERT_EQ(pieces.size(), 2u);
    EXPECT_EQ(pieces[0].size(), 256u);
    EXPECT_EQ(pieces[1].size(), 44u);
    // Shrinks the event from 300 bytes to one, which shows that setData replaces the old content
    // and leaves no tail.
    event.setData(Bytes{0xF8});
    EXPECT_EQ(bytesOf(event), Bytes{0xF8});
}

TEST_F(SXMIDIEventTest, FromAPacket)
{
    struct Case {
        Bytes area; // the data area's first bytes
        std::uint16_t length;
        Bytes data;
        bool gatheringAfter;
    };
    const Case cases[] = {
        {{0x90, 0x3C, 0x64}, 3, {0x90, 0x3C, 0x64}, false},
        {{0xC0, 0x05, 0x33}, 2, {0xC0, 0x05, 0x33}, false}, // three bytes whatever the length
        {{0x3C, 0x40, 0x00}, 2, {0x3C, 0x40, 0x00}, false}, // copied as they stand
        {{0xF3, 0x02}, 2, {0xF3, 0x02}, false},
        {{0xF2, 0x01, 0x02}, 3, {0xF2, 0x01, 0x02}, false},
        {{0xFA}, 1, {0xFA}, false},
        {{0xF7}, 1, {}, false},
        {{0xF9}, 1, {}, false},
        {{0xF0, 0x7E, 0x01, 0xF7, 0x90}, 5, {0xF0, 0x7E, 0x01, 0xF7}, false},
        {{0xF0, 0x7E, 0x01}, 3, {}, true},
    };
    for (const auto &c : cases) {
        // The state is shared by all rows, so one left gathering would change how the next packet
        // is read.
        SXMIDISysExState::shared().stopReceivingSysEx();
        MIDIPacket packet = packetOf(c.area, 42);
        // Set by hand so that a row can claim fewer bytes than its area holds, as the 0xC0 row
        // does with 2 of 3.
        packet.length = c.length;
        SXMIDIEvent event(packet);
        EXPECT_EQ(bytesOf(event), c.data) << SXMIDIBytes::list(c.area);
        EXPECT_EQ(event.offset, 42u);
        EXPECT_EQ(gathering(), c.gatheringAfter) << SXMIDIBytes::list(c.area);
    }
    // Reads what the last row left behind. The unfinished 0xF0 row has to stay last, because the
    // reset at the top of the loop ends its gathering.
    EXPECT_EQ(gathered(), (Bytes{0xF0, 0x7E, 0x01}));
}

TEST_F(SXMIDIEventTest, FromBluetoothData)
{
    struct Case {
        const char *what;
        Bytes input;
        std::vector<Bytes> events;
    };
    // In the running status row 0x3E 0x64 has no status of its own and reuses 0x90. In the row
    // after it, 0x81 is a time stamp and the 0x80 behind it the status. A real-time byte inside a
    // note comes out first, then the note is completed. The 0x81 before 0xF7 is a time stamp too,
    // so it is missing from the system exclusive event.
    const Case cases[] = {
        {"too short", {0x80, 0x80}, {}},
        {"no time stamp", {0x80, 0x10, 0x90}, {}},
        {"running status",
         {0x80, 0x80, 0x90, 0x3C, 0x64, 0x3E, 0x64},
         {{0x90, 0x3C, 0x64}, {0x90, 0x3E, 0x64}}},
        {"time stamp then status",
         {0x80, 0x80, 0x90, 0x3C, 0x64, 0x3E, 0x64, 0x81, 0x80, 0x3C, 0x00},
         {{0x90, 0x3C, 0x64}, {0x90, 0x3E, 0x64}, {0x80, 0x3C, 0x00}}},
        {"two-byte message",
         {0x80, 0x80, 0xC0, 0x05, 0x81, 0x90, 0x3C, 0x64},
         {{0xC0, 0x05}, {0x90, 0x3C, 0x64}}},
        {"channel pressure in running status", {0x80, 0x80, 0xD2, 0x10, 0x20}, {{0xD2, 0x10}, {0xD2, 0x20}}},
        {"real-time message", {0x80, 0x80, 0xF8, 0x81, 0x90, 0x3C, 0x64}, {{0xF8}, {0x90, 0x3C, 0x64}}},
        {"real-time inside a message", {0x80, 0x80, 0x90, 0x3C, 0xF8, 0x64}, {{0xF8}, {0x90, 0x3C, 0x64}}},
        {"system exclusive",
         {0x80, 0x80, 0xF0, 0x01, 0x02, 0x81, 0xF7, 0x82, 0x90, 0x3C, 0x64},
         {{0xF0, 0x01, 0x02, 0xF7}, {0x90, 0x3C, 0x64}}},
        {"incomplete message dropped", {0x80, 0x80, 0x90, 0x3C}, {}},
        {"data without status", {0x80, 0x80, 0x3C, 0x64, 0x00}, {}},
    };
    for (const auto &c : cases) {
        auto events = SXMIDIEvent::generateFrom(c.input);
        std::vector<Bytes> got;
        for (const auto &event : events) {
            got.push_back(bytesOf(event));
            // Time stamps in the input are not carried over: the events have offset 0 even after
            // 0x81 or 0x82.
            EXPECT_EQ(event.offset, 0u);
        }
        EXPECT_EQ(got, c.events) << c.what;
    }
}
