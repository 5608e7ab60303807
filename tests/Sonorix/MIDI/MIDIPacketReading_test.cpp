/*
 * Checks how raw MIDI packets are split into events, including system-exclusive messages spread
 * over several packets. readPacket() runs one packet through SXMIDIPacketReader and reduces the
 * events to bytes and offset, which tests compare with literal lists. An unfinished message lives
 * in the shared SXMIDISysExState between calls, so the order of readPacket() calls within a test
 * matters. The last test reads whole packet lists through SXMIDIEvent::midiEventsFrom() instead,
 * whose results differ in offsets and lengths.
 */
#include "MIDITestSupport.hpp"

#include "Sonorix/MIDI/MIDIPacket+Sonorix.hpp"

namespace {

struct Read {
    Bytes data;
    MIDITimeStamp offset;
    friend bool operator==(const Read &, const Read &) = default;
    // Lets a failed comparison print the bytes and offset in readable form.
    friend std::ostream &operator<<(std::ostream &out, const Read &read)
    {
        return out << SXMIDIBytes::list(read.data) << "@" << read.offset;
    }
};

// The default time is 7 rather than 0 so that results show which events take the packet's time and
// which are left at 0.
std::vector<Read> readPacket(const Bytes &bytes, MIDITimeStamp timeStamp = 7)
{
    std::vector<Read> reads;
    for (const auto &event : SXMIDIPacketReader(packetOf(bytes, timeStamp)).all())
        reads.push_back({bytesOf(event), event.offset});
    return reads;
}

// Packet lists built the way a port receives them.
class PacketListBuilder {
  public:
    // The 32-bit words give the list 4-byte alignment and 1024 bytes of room. words_ is declared
    // before packet_ because list() must already work when packet_ is initialised.
    PacketListBuilder() : words_(256), packet_(MIDIPacketListInit(list())) {}
    PacketListBuilder &add(const Bytes &bytes, MIDITimeStamp time)
    {
        // Each call takes the position returned by the one before, and null means the list is
        // full. packet_ points into words_, so the buffer must stay where it is while packets are
        // added.
        packet_ = MIDIPacketListAdd(list(), words_.size() * 4, packet_, time, bytes.size(), bytes.data());
        EXPECT_NE(packet_, nullptr);
        return *this;
    }
    MIDIPacketList *list() { return reinterpret_cast<MIDIPacketList *>(words_.data()); }

  private:
    std::vector<std::uint32_t> words_;
    MIDIPacket *packet_;
};

} // namespace

using MIDIPacketReading = MIDIGatheringTest;

TEST_F(MIDIPacketReading, MessagesOfOnePacket)
{
    struct Case {
        const char *what;
        Bytes packet;
        std::vector<Read> events;
    };
    // Channel and system common messages come out at offset 0; clock, system-exclusive and end
    // bytes carry the packet's 7. Reading stops at a data byte where a status byte is due and at
    // an undefined status, so the note after 0xF4 is lost. A system-exclusive message that does
    // not end in its packet yields an event without bytes.
    const Case cases[] = {
        {"two notes",
         {0x90, 0x3C, 0x64, 0x80, 0x3C, 0x00},
         {{{0x90, 0x3C, 0x64}, 0}, {{0x80, 0x3C, 0x00}, 0}}},
        {"two-byte message first",
         {0xC0, 0x05, 0x90, 0x40, 0x7F},
         {{{0xC0, 0x05}, 0}, {{0x90, 0x40, 0x7F}, 0}}},
        {"running status ends the packet", {0x90, 0x3C, 0x64, 0x3E, 0x64}, {{{0x90, 0x3C, 0x64}, 0}}},
        {"clock", {0xF8}, {{{0xF8}, 7}}},
        {"note then clock", {0x90, 0x3C, 0x64, 0xF8}, {{{0x90, 0x3C, 0x64}, 0}, {{0xF8}, 7}}},
        {"system common",
         {0xF3, 0x02, 0xF2, 0x01, 0x02, 0xF1, 0x33},
         {{{0xF3, 0x02}, 0}, {{0xF2, 0x01, 0x02}, 0}, {{0xF1, 0x33}, 0}}},
        {"lone end byte", {0xF7}, {{{}, 7}}},
        {"undefined byte", {0xF4, 0x90, 0x3C, 0x64}, {}},
        {"message cut by the length", {0x90, 0x3C}, {}},
        {"whole system exclusive", {0xF0, 0x43, 0x10, 0xF7}, {{{0xF0, 0x43, 0x10, 0xF7}, 7}}},
        {"messages after a system exclusive",
         {0xF0, 0x43, 0xF7, 0x90, 0x3C, 0x64},
         {{{0xF0, 0x43, 0xF7}, 7}, {{0x90, 0x3C, 0x64}, 0}}},
        {"system exclusive cut short by a status byte",
         {0xF0, 0x43, 0x10, 0x90, 0x3C, 0x64},
         {{{}, 7}, {{0x90, 0x3C, 0x64}, 0}}},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(readPacket(c.packet), c.events) << c.what;
        // Even the message cut short must not stay open, or it would swallow the packets of the
        // next case.
        EXPECT_FALSE(gathering()) << c.what;
    }
}

TEST_F(MIDIPacketReading, SystemExclusiveAcrossThreePackets)
{
    // The opening packet gives an empty event, the middle one nothing, and the closing one the
    // whole message at its own time, 3.
    EXPECT_EQ(readPacket({0xF0, 0x43, 0x10}, 1), (std::vector<Read>{{{}, 1}}));
    EXPECT_TRUE(gathering());
    EXPECT_EQ(readPacket({0x4C, 0x00}, 2), std::vector<Read>{});
    EXPECT_TRUE(gathering());
    EXPECT_EQ(readPacket({0x7F, 0xF7}, 3),
              (std::vector<Read>{{{0xF0, 0x43, 0x10, 0x4C, 0x00, 0x7F, 0xF7}, 3}}));
    EXPECT_FALSE(gathering());
    // The finished bytes can still be read after gathering has ended.
    EXPECT_EQ(gathered(), (Bytes{0xF0, 0x43, 0x10, 0x4C, 0x00, 0x7F, 0xF7}));
}

TEST_F(MIDIPacketReading, MessagesAfterTheEndOfAGatheredMessageAreKept)
{
    readPacket({0xF0, 0x43});
    EXPECT_EQ(readPacket({0x01, 0x02, 0xF7, 0x90, 0x3C, 0x64}, 9),
              (std::vector<Read>{{{0xF0, 0x43, 0x01, 0x02, 0xF7}, 9}, {{0x90, 0x3C, 0x64}, 0}}));
    EXPECT_FALSE(gathering());
}

TEST_F(MIDIPacketReading, RealTimeBytesDoNotEndGathering)
{
    readPacket({0xF0, 0x43});
    EXPECT_EQ(readPacket({0x01, 0xF8}), std::vector<Read>{});
    // Gathering is left open here on purpose; TearDown() closes it.
    EXPECT_TRUE(gathering());
}

TEST_F(MIDIPacketReading, AnUnendedMessageEndsAtTheNextStatusByte)
{
    readPacket({0xF0, 0x43, 0x10});
    ASSERT_TRUE(gathering());
    // The unfinished message is dropped without an event, and the status byte that ended it starts
    // a normal note.
    EXPECT_EQ(readPacket({0x90, 0x3C, 0x64}), (std::vector<Read>{{{0x90, 0x3C, 0x64}, 0}}));
    EXPECT_FALSE(gathering());
    // Later MIDI from anywhere is no longer swallowed.
    EXPECT_EQ(bytesOf(SXMIDIEvent({0x90, 0x3C, 0x64}, 0)), (Bytes{0x90, 0x3C, 0x64}));
}

TEST_F(MIDIPacketReading, AnOverlongMessageIsAbandoned)
{
    readPacket({0xF0, 0x43});
    Bytes filler(256, 0x11);
    // One packet more than fit whole into the limit, so the filler alone exceeds maximumLength,
    // whatever its value. 256 bytes is also all that a MIDIPacket's data array holds.
    std::size_t packets = SXMIDISysExState::maximumLength / filler.size() + 1;
    // Stops at the packet that ends gathering, since a further one would test something else. That
    // packet yields no event either.
    for (std::size_t i = 0; i < packets && gathering(); ++i)
        EXPECT_EQ(readPacket(filler), std::vector<Read>{});
    EXPECT_FALSE(gathering());
    EXPECT_LE(gathered().size(), SXMIDISysExState::maximumLength);
    EXPECT_EQ(readPacket({0x90, 0x3C, 0x64}), (std::vector<Read>{{{0x90, 0x3C, 0x64}, 0}}));
}

TEST_F(MIDIPacketReading, PacketListsYieldTheirPacketsInOrder)
{
    PacketListBuilder empty;
    EXPECT_EQ(SXMIDIPackets(*empty.list()).begin(), SXMIDIPackets(*empty.list()).end());
    EXPECT_TRUE(SXMIDIEvent::midiEventsFrom(empty.list()).empty());

    PacketListBuilder builder;
    builder.add({0x90, 0x3C, 0x64}, 10).add({0xC0, 0x05}, 11).add({0xF8}, 12).add({0xB0, 0x40, 0x7F}, 13);
    std::vector<MIDITimeStamp> stamps;
    for (const MIDIPacket &packet : SXMIDIPackets(*builder.list()))
        stamps.push_back(MIDITimeStamp{packet.timeStamp}); // a copy: the field may sit on 4 bytes only
    EXPECT_EQ(stamps, (std::vector<MIDITimeStamp>{10, 11, 12, 13}));

    std::vector<Read> events;
    for (const auto &event : SXMIDIEvent::midiEventsFrom(builder.list()))
        events.push_back({bytesOf(event), event.offset});
    // The packet constructor takes three bytes of every channel message; bytes past a
    // packet's length read as zero, never as the next packet's.
    EXPECT_EQ(
        events,
        (std::vector<Read>{
            {{0x90, 0x3C, 0x64}, 10}, {{0xC0, 0x05, 0x00}, 11}, {{0xF8}, 12}, {{0xB0, 0x40, 0x7F}, 13}}));
}
