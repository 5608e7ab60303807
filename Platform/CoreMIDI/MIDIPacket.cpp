/*
 * Builds and walks packet lists in memory the caller owns: Init empties the list, and each Add
 * steps from the packet returned before it to the next aligned slot, checks the room left, then
 * writes.
 */
#include "Platform/CoreMIDI/MIDIPacket.hpp"

#include <cstring>
#include <limits>

namespace {

std::uintptr_t nextAddress(const MIDIPacket *packet) noexcept
{
    auto end = reinterpret_cast<std::uintptr_t>(packet) + kMIDIPacketHeaderSize + packet->length;
    // Adding 3 and clearing the low two bits rounds up to a multiple of 4: a 3-byte packet at
    // address 100 ends at 113, so the next starts at 116.
    return (end + 3) & ~std::uintptr_t(3);
}

} // namespace

const MIDIPacket *MIDIPacketNext(const MIDIPacket *packet) noexcept
{
    return reinterpret_cast<const MIDIPacket *>(nextAddress(packet));
}

MIDIPacket *MIDIPacketNext(MIDIPacket *packet) noexcept
{
    return reinterpret_cast<MIDIPacket *>(nextAddress(packet));
}

MIDIPacket *MIDIPacketListInit(MIDIPacketList *list) noexcept
{
    list->numPackets = 0;
    return &list->packet[0];
}

MIDIPacket *MIDIPacketListAdd(MIDIPacketList *list, ByteCount listSize, MIDIPacket *current,
                              MIDITimeStamp time, ByteCount byteCount, const std::uint8_t *data) noexcept
{
    if (list == nullptr || current == nullptr || byteCount > std::numeric_limits<std::uint16_t>::max())
        return nullptr;
    MIDIPacket *packet = list->numPackets == 0 ? &list->packet[0] : MIDIPacketNext(current);
    auto listStart = reinterpret_cast<std::uintptr_t>(list);
    auto packetStart = reinterpret_cast<std::uintptr_t>(packet);
    // Testing the offset against listSize first keeps the unsigned subtraction from wrapping.
    if (packetStart < listStart || packetStart - listStart > listSize ||
        listSize - (packetStart - listStart) < kMIDIPacketHeaderSize + byteCount)
        return nullptr;
    packet->timeStamp = time;
    packet->length = static_cast<std::uint16_t>(byteCount);
    if (byteCount > 0)
        std::memcpy(packet->data, data, byteCount);
    ++list->numPackets;
    return packet;
}
