#pragma once

// Packets and packet lists as the MIDI services lay them out: a list is a 32-bit count
// followed by packets, each a 64-bit time stamp, a 16-bit length and its data bytes. Packets
// lie back to back, each starting on a 4-byte boundary.

#include <cstddef>
#include <cstdint>

using MIDITimeStamp = std::uint64_t;
using ByteCount = std::size_t;

#pragma pack(push, 4)
struct MIDIPacket {
    /// Within a list this may sit on a 4-byte boundary: copy it, never bind a reference to it.
    MIDITimeStamp timeStamp;
    std::uint16_t length;
    /// Nominally 256 bytes; inside a list a packet may hold more, and holds only `length`.
    std::uint8_t data[256];
};

struct MIDIPacketList {
    std::uint32_t numPackets;
    MIDIPacket packet[1];
};
#pragma pack(pop)

static_assert(offsetof(MIDIPacket, length) == 8);
static_assert(offsetof(MIDIPacket, data) == 10);
static_assert(offsetof(MIDIPacketList, packet) == 4);

/// Bytes of a packet's head before its data.
inline constexpr ByteCount kMIDIPacketHeaderSize = offsetof(MIDIPacket, data);
/// Bytes of a packet list's head before its first packet.
inline constexpr ByteCount kMIDIPacketListHeaderSize = offsetof(MIDIPacketList, packet);

/// The packet after `packet` in its list: at its start + 10 + length, rounded up to a
/// multiple of 4.
const MIDIPacket *MIDIPacketNext(const MIDIPacket *packet) noexcept;
MIDIPacket *MIDIPacketNext(MIDIPacket *packet) noexcept;

/// Empties a list and returns where its first packet goes.
MIDIPacket *MIDIPacketListInit(MIDIPacketList *list) noexcept;

/// Appends a packet of `byteCount` bytes after `current` (the value returned by the last
/// Init or Add) in a list of `listSize` bytes. Returns the new packet, or null when it does
/// not fit in the list or holds more bytes than a packet's 16-bit length can count; the
/// list is then unchanged.
MIDIPacket *MIDIPacketListAdd(MIDIPacketList *list, ByteCount listSize, MIDIPacket *current,
                              MIDITimeStamp time, ByteCount byteCount, const std::uint8_t *data) noexcept;
