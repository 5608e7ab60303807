/*
 * Builds packet lists in raw memory and checks byte offsets, the step from one packet to the next,
 * and the refusal of packets that do not fit. A list is initialised first; the packet pointer from
 * that call, and then from each successful add, is passed to the next add. Packets start on 4-byte
 * boundaries, so padding counts when working out whether another one fits.
 */
#include "Platform/CoreMIDI/MIDIPacket.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// A list buffer with the alignment the list needs.
struct ListBuffer {
    // Storage is rounded up to whole words while size keeps the exact byte count: 17 bytes get 5
    // words, yet the list is told 17.
    explicit ListBuffer(std::size_t size) : words((size + 3) / 4), size(size) {}
    MIDIPacketList *list() { return reinterpret_cast<MIDIPacketList *>(words.data()); }
    const std::uint8_t *bytes() { return reinterpret_cast<const std::uint8_t *>(words.data()); }
    std::vector<std::uint32_t> words;
    std::size_t size;
};

} // namespace

TEST(MIDIPacketList, PacketsLieAtTheLayoutsOffsets)
{
    ListBuffer buffer(64);
    MIDIPacket *packet = MIDIPacketListInit(buffer.list());
    const std::uint8_t first[] = {0x90, 0x3C, 0x64};
    const std::uint8_t second[] = {0xC0, 0x05};
    // Eight different bytes make the byte order visible: the lowest, 08, must come first.
    packet = MIDIPacketListAdd(buffer.list(), buffer.size, packet, 0x0102030405060708, 3, first);
    ASSERT_NE(packet, nullptr);
    packet = MIDIPacketListAdd(buffer.list(), buffer.size, packet, 9, 2, second);
    ASSERT_NE(packet, nullptr);

    const std::uint8_t *bytes = buffer.bytes();
    EXPECT_EQ(buffer.list()->numPackets, 2u);
    // First packet at 4: time stamp little-endian, length at +8, data at +10.
    EXPECT_EQ(bytes[4], 0x08);
    EXPECT_EQ(bytes[11], 0x01);
    EXPECT_EQ(bytes[12], 3);
    EXPECT_EQ(bytes[13], 0);
    EXPECT_EQ(std::memcmp(bytes + 14, first, 3), 0);
    // Next at 4 + 10 + 3 = 17, rounded up to 20.
    EXPECT_EQ(reinterpret_cast<const std::uint8_t *>(packet) - bytes, 20);
    EXPECT_EQ(bytes[20], 9);
    EXPECT_EQ(std::memcmp(bytes + 30, second, 2), 0);
}

TEST(MIDIPacketList, NextPacketRoundsUpToFourBytes)
{
    struct Case {
        std::uint16_t length;
        std::ptrdiff_t step;
    };
    // The step is 10 bytes of packet head plus the data, rounded up to 4: length 2 gives 12
    // exactly, length 3 gives 13 and so 16.
    for (auto [length, step] :
         {Case{0, 12}, Case{1, 12}, Case{2, 12}, Case{3, 16}, Case{6, 16}, Case{7, 20}}) {
        ListBuffer buffer(300);
        MIDIPacket *packet = MIDIPacketListInit(buffer.list());
        // Set by hand with no data written, since the step depends on the length alone.
        packet->length = length;
        auto distance = reinterpret_cast<const std::uint8_t *>(MIDIPacketNext(packet)) -
                        reinterpret_cast<const std::uint8_t *>(packet);
        EXPECT_EQ(distance, step) << "length " << length;
    }
}

TEST(MIDIPacketList, AddRefusesWhatDoesNotFit)
{
    const std::uint8_t note[] = {0x90, 0x3C, 0x64};
    // Head 4 + packet head 10 + 3 data bytes = 17 fit exactly; 16 do not.
    for (auto [size, fits] : {std::pair<std::size_t, bool>{17, true}, {16, false}}) {
        ListBuffer buffer(size);
        MIDIPacket *packet = MIDIPacketListInit(buffer.list());
        EXPECT_EQ(MIDIPacketListAdd(buffer.list(), size, packet, 0, 3, note) != nullptr, fits) << size;
        // A refused add must leave the count as it was.
        EXPECT_EQ(buffer.list()->numPackets, fits ? 1u : 0u);
    }

    ListBuffer buffer(40);
    MIDIPacket *packet = MIDIPacketListInit(buffer.list());
    packet = MIDIPacketListAdd(buffer.list(), buffer.size, packet, 0, 3, note);
    ASSERT_NE(packet, nullptr);
    // The second packet would start at 20 and end at 33: fits in 40, a third (36 + 13) does not.
    packet = MIDIPacketListAdd(buffer.list(), buffer.size, packet, 0, 3, note);
    ASSERT_NE(packet, nullptr);
    // Not assigned to packet, because a failed add returns null and the last good position would
    // be lost.
    EXPECT_EQ(MIDIPacketListAdd(buffer.list(), buffer.size, packet, 0, 3, note), nullptr);
    EXPECT_EQ(buffer.list()->numPackets, 2u);
}
