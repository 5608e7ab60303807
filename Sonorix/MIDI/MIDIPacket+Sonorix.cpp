/*
 * Splits a packet's bytes into MIDI events and carries an unfinished system-exclusive message from
 * one packet to the next. `next` first asks the shared gathering state whether such a message is
 * open; if so, the bytes go to `continueSysEx`, otherwise the status byte decides how the message
 * is read. Since that state is shared by all readers, the packets of one message must be read in
 * order, without packets of another stream between them.
 */
#include "Sonorix/MIDI/MIDIPacket+Sonorix.hpp"

#include "Sonorix/Internals/SXLog.hpp"
#include "Sonorix/MIDI/SXMIDIBytes.hpp"
#include "Sonorix/MIDI/SXMIDISysExState.hpp"

#include <algorithm>
#include <cstring>

namespace {

constexpr std::uint8_t kSysExEnd = 0xF7;

struct SysExEnd {
    std::size_t index; ///< of the end byte, of the status byte that cuts the message short, or `to`
    bool closed;       ///< ended by 0xF7
};

/// Where a system-exclusive message ends: at its 0xF7, or cut short by any status byte but
/// a real-time one (which may stand inside it).
SysExEnd findSysExEnd(const std::uint8_t *bytes, std::size_t from, std::size_t to) noexcept
{
    // Searching from index 1, F0 01 F8 02 F7 gives {4, true}, the F8 being passed over, while F0
    // 01 90 gives {2, false}.
    for (std::size_t i = from; i < to; ++i) {
        if (bytes[i] == kSysExEnd)
            return {i, true};
        if (bytes[i] >= 0x80 && !isRealTimeByte(bytes[i]))
            return {i, false};
    }
    return {to, false};
}

void logCutShort(std::uint8_t statusByte)
{
    SXLog({"SysEx without end byte dropped at status byte " + SXMIDIBytes::hex(statusByte)},
          SXLogCategory::midi(), OSLogType::error);
}

SXMIDIEvent emptyEvent(MIDITimeStamp timeStamp)
{
    SXMIDIEvent event;
    event.offset = timeStamp;
    return event;
}

} // namespace

MIDIPacket SXMIDIPacketCopy(const MIDIPacket &packet) noexcept
{
    MIDIPacket copy{};
    copy.timeStamp = packet.timeStamp;
    // The clamp bounds the `memcpy` below by the copy's own data area.
    copy.length = std::min<std::uint16_t>(packet.length, sizeof copy.data);
    std::memcpy(copy.data, packet.data, copy.length);
    return copy;
}

SXMIDIPacketReader::SXMIDIPacketReader(const MIDIPacket &packet) noexcept
    : timeStamp_(packet.timeStamp), length_(std::min<std::size_t>(packet.length, 256)), data_{}
{
    std::memcpy(data_.data(), packet.data, length_);
}

SXMIDIPacketReader::SysExOpening SXMIDIPacketReader::openSysEx(std::span<const std::uint8_t> bytes,
                                                               MIDITimeStamp timeStamp)
{
    auto &state = SXMIDISysExState::shared();
    // Starts at 1 because 0xF0 is itself a status byte and would end the search at once.
    auto end = findSysExEnd(bytes.data(), 1, bytes.size());
    if (end.closed) {
        auto message = bytes.first(end.index + 1);
        state.startReceivingSysEx(message);
        SXMIDIEvent event(SXMIDIEvent::Raw{}, message, timeStamp);
        // Closes the gathering state again, so `next` reads the following byte as a new message
        // and not as a continuation.
        state.stopReceivingSysEx();
        return {std::move(event), end.index + 1};
    }
    // Only the bytes before the status byte are consumed. In F0 01 90 3C 40 that is 2, and `next`
    // then reads the note-on at 90. Gathering was never started here, so there is nothing to stop.
    if (end.index < bytes.size()) {
        logCutShort(bytes[end.index]);
        return {emptyEvent(timeStamp), end.index};
    }
    // No end in this packet: the bytes are stored, and the reader of the next packet carries on
    // from them.
    state.startReceivingSysEx(bytes);
    return {emptyEvent(timeStamp), bytes.size()};
}

std::optional<SXMIDIEvent> SXMIDIPacketReader::continueSysEx()
{
    auto &state = SXMIDISysExState::shared();
    const std::uint8_t *bytes = data_.data();
    auto end = findSysExEnd(bytes, position_, length_);
    if (end.closed) {
        std::size_t from = position_;
        position_ = end.index + 1;
        // Moving `position_` before this test lets the reader go on behind the message even when
        // the append is refused.
        if (!state.appendSysEx({bytes + from, position_ - from}))
            return std::nullopt;
        auto gathered = state.incomingSysEx();
        state.stopReceivingSysEx();
        return SXMIDIEvent(SXMIDIEvent::Raw{}, gathered, timeStamp_);
    }
    if (end.index < length_) {
        logCutShort(bytes[end.index]);
        state.stopReceivingSysEx();
        // Stays on the status byte instead of passing it, so that it opens the next message; the
        // bytes gathered so far are given up.
        position_ = end.index;
        return std::nullopt;
    }
    // The rest of the packet belongs to the message. This reader is finished, but the gathering
    // state stays open.
    state.appendSysEx({bytes + position_, length_ - position_});
    position_ = length_;
    ended_ = true;
    return std::nullopt;
}

std::optional<SXMIDIEvent> SXMIDIPacketReader::next()
{
    while (!ended_) {
        if (position_ >= length_)
            break;
        // Tested on every pass, since a message may close in the middle of a packet and be
        // followed by others. A pass without an event has advanced, stopped the gathering or ended
        // the reader.
        if (SXMIDISysExState::shared().isReceivingSysEx()) {
            if (auto event = continueSysEx())
                return event;
            continue;
        }
        std::uint8_t c = data_[position_++];
        // `position_` is already past the status byte, so the message starts at `position_ - 1`. A
        // three-byte message starting at index 4 needs `length_` to be at least 7. 0xF0 is exempt
        // because its length is known only once its end is found.
        std::size_t size = static_cast<std::size_t>(messageLength(c));
        // A message cut short by the packet's length gives no event and ends the packet.
        if (c != 0xF0 && (size == 0 || position_ - 1 + size > length_))
            break;
        auto command = SXMIDISystemCommands::fromRawValue(c);
        if (c < 0xF0 || command == SXMIDISystemCommand::timeCodeQuarterFrame ||
            command == SXMIDISystemCommand::songSelect || command == SXMIDISystemCommand::songPosition) {
            std::span<const std::uint8_t> message(&data_[position_ - 1], size);
            // The status byte was counted when it was read, leaving `size - 1`.
            position_ += size - 1;
            return SXMIDIEvent(message, 0);
        }
        if (command == SXMIDISystemCommand::sysEx) {
            std::size_t start = position_ - 1;
            auto opening = openSysEx({&data_[start], length_ - start}, timeStamp_);
            position_ = start + opening.consumed;
            return std::move(opening.event);
        }
        // An end byte with no message open still gives an event, an empty one with the packet's
        // time stamp.
        if (command == SXMIDISystemCommand::sysExEnd)
            return emptyEvent(timeStamp_);
        // What remains is a status byte on its own, such as the timing clock 0xF8.
        return SXMIDIEvent(SXMIDIEvent::Raw{}, {&c, 1}, timeStamp_);
    }
    ended_ = true;
    return std::nullopt;
}

std::vector<SXMIDIEvent> SXMIDIPacketReader::all()
{
    std::vector<SXMIDIEvent> events;
    while (auto event = next())
        events.push_back(std::move(*event));
    return events;
}
