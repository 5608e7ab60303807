/*
 * Decodes MIDI bytes, Core MIDI packets and Bluetooth packets into event values, and reads fields
 * back out of them. The constructors choose which bytes to keep and store them through `setData`;
 * the accessors look at them again through `data`, so nothing decoded is cached. Decoding from a
 * byte span first asks the shared system-exclusive state, so the result can depend on earlier
 * input. Input that is no usable message leaves the data empty, and callers must expect that.
 */
#include "Sonorix/MIDI/SXMIDIEvent.hpp"

#include "Sonorix/MIDI/MIDIFile/SXMIDIMetaEvent.hpp"
#include "Sonorix/MIDI/MIDIPacket+Sonorix.hpp"
#include "Sonorix/MIDI/SXMIDIBytes.hpp"
#include "Sonorix/MIDI/SXMIDISysExState.hpp"

#include <algorithm>

namespace {

constexpr std::uint8_t kSysEx = 0xF0;
constexpr std::uint8_t kSysExEnd = 0xF7;

bool isChannelStatus(std::uint8_t byte) noexcept
{
    return byte >= 0x80 && byte <= 0xEF;
}

bool isSystemCommand(std::uint8_t byte) noexcept
{
    return SXMIDISystemCommands::fromRawValue(byte).has_value();
}

} // namespace

SXMIDIEvent::SXMIDIEvent(Raw, std::span<const std::uint8_t> bytes, MIDITimeStamp offset) : offset(offset)
{
    setData(bytes);
}

SXMIDIEvent::SXMIDIEvent(std::span<const std::uint8_t> bytes, MIDITimeStamp offset) : offset(offset)
{
    // Asked before the first byte is looked at: during gathering, bytes that would otherwise be a
    // channel message count as a continuation.
    if (SXMIDISysExState::shared().isReceivingSysEx()) {
        auto end = std::find(bytes.begin(), bytes.end(), kSysExEnd);
        if (end != bytes.end())
            setData({bytes.begin(), end + 1});
        return;
    }
    if (bytes.empty())
        return;
    std::uint8_t first = bytes[0];
    if (isSystemCommand(first)) {
        setData(bytes);
    } else if (isChannelStatus(first)) {
        // The input is read-only, so the masking works on the stored copy. The status byte is
        // skipped, as it would lose its top bit; a data byte of 200 becomes 72.
        setData(bytes);
        for (auto &byte : mutableData().subspan(1))
            byte &= 0x7F;
    }
    // Data bytes and the undefined 0xF4, 0xF5, 0xF9, 0xFD are no message.
}

SXMIDIEvent::SXMIDIEvent(const MIDIPacket &packet) : offset(packet.timeStamp)
{
    std::uint8_t b0 = packet.data[0], b1 = packet.data[1], b2 = packet.data[2];
    // Three bytes are kept whatever the kind, so a program change carries one byte more than its
    // message needs.
    if (b0 < 0xF0) {
        const std::uint8_t bytes[] = {b0, b1, b2};
        setData(bytes);
        return;
    }
    auto command = SXMIDISystemCommands::fromRawValue(b0);
    if (!command)
        return;
    switch (*command) {
    case SXMIDISystemCommand::sysEx: {
        // The stated length is capped at the size of the data array, so the span cannot run past
        // it. The assignment replaces `offset` as well, which is why the time stamp is handed on
        // with the bytes.
        std::size_t valid = std::min<std::size_t>(packet.length, sizeof packet.data);
        *this = SXMIDIPacketReader::openSysEx({packet.data, valid}, packet.timeStamp).event;
        break;
    }
    case SXMIDISystemCommand::timeCodeQuarterFrame:
    case SXMIDISystemCommand::songSelect: {
        const std::uint8_t bytes[] = {b0, b1};
        setData(bytes);
        break;
    }
    case SXMIDISystemCommand::songPosition: {
        const std::uint8_t bytes[] = {b0, b1, b2};
        setData(bytes);
        break;
    }
    // An end byte that opens a packet leaves the event empty.
    case SXMIDISystemCommand::sysExEnd:
        break;
    // The remaining commands are stored as their status byte alone.
    default:
        setData({&b0, 1});
        break;
    }
}

// Like the other factories, this goes through the decoding constructor, which masks the data
// bytes: note 130 becomes 2.
SXMIDIEvent SXMIDIEvent::noteOn(std::uint8_t note, std::uint8_t velocity, std::uint8_t channel)
{
    return SXMIDIEvent({SXMIDIStatus(SXMIDIStatusType::noteOn, channel).byte(), note, velocity}, 0);
}

SXMIDIEvent SXMIDIEvent::noteOff(std::uint8_t note, std::uint8_t velocity, std::uint8_t channel)
{
    return SXMIDIEvent({SXMIDIStatus(SXMIDIStatusType::noteOff, channel).byte(), note, velocity}, 0);
}

SXMIDIEvent SXMIDIEvent::programChange(std::uint8_t program, std::uint8_t channel)
{
    return SXMIDIEvent({SXMIDIStatus(SXMIDIStatusType::programChange, channel).byte(), program}, 0);
}

SXMIDIEvent SXMIDIEvent::controllerChange(std::uint8_t controller, std::uint8_t value, std::uint8_t channel)
{
    return SXMIDIEvent({SXMIDIStatus(SXMIDIStatusType::controllerChange, channel).byte(), controller, value},
                       0);
}

// Walks the packet once, collecting one message at a time. After the two leading bytes, 90 3C 64
// 3E 64 gives 90 3C 64 and then, by running status, 90 3E 64. Time stamps are skipped, so the
// events have offset 0. A message still open when the bytes run out gives no event.
std::vector<SXMIDIEvent> SXMIDIEvent::generateFrom(std::span<const std::uint8_t> bluetoothData)
{
    std::vector<SXMIDIEvent> events;
    // The least useful packet is a header, a time stamp with its top bit set, and one message
    // byte. The loop starts after the first two.
    if (bluetoothData.size() < 3 || (bluetoothData[1] & 0x80) == 0)
        return events;
    std::uint8_t runningStatus = 0;
    std::vector<std::uint8_t> message;
    bool expectTimeStamp = false; // a message was just completed
    auto complete = [&] {
        events.emplace_back(message, 0);
        message.clear();
        expectTimeStamp = true;
    };
    for (std::size_t i = 2; i < bluetoothData.size(); ++i) {
        std::uint8_t b = bluetoothData[i];
        bool inSysEx = !message.empty() && message[0] == kSysEx;
        if (b & 0x80) {
            // Must come first: a time stamp has its top bit set and would otherwise be taken for a
            // status byte.
            if (expectTimeStamp) {
                expectTimeStamp = false;
                continue;
            }
            if (isRealTimeByte(b)) {
                // Stands alone, even inside another message, and leaves running status alone.
                events.emplace_back(std::span<const std::uint8_t>(&b, 1), 0);
                // Between messages another time stamp may follow. Inside an open message the next
                // bytes still belong to that message.
                expectTimeStamp = message.empty();
                continue;
            }
            if (inSysEx && b != kSysExEnd) {
                // Within a system-exclusive message a time stamp comes before its end byte.
                continue;
            }
            // A new status byte drops an unfinished message and becomes the running status. The
            // end byte does neither, so it closes the message collected so far.
            if (b != kSysExEnd) {
                message.clear();
                runningStatus = b;
            }
            message.push_back(b);
        } else {
            // A data byte with no open message reuses the last status, or is ignored when there is
            // none.
            if (message.empty()) {
                if (runningStatus == 0 || runningStatus == kSysEx)
                    continue;
                message.push_back(runningStatus);
            }
            message.push_back(b);
        }
        // System-exclusive messages have no fixed length and end at their end byte; others end
        // when their byte count is reached.
        bool done = message[0] == kSysEx
                        ? b == kSysExEnd
                        : message.size() >= static_cast<std::size_t>(messageLength(message[0]));
        if (done) {
            // Reads the first byte before `complete` empties the message.
            if (message[0] >= 0xF0)
                runningStatus = 0; // system common messages cancel running status
            complete();
        }
    }
    return events;
}

std::vector<SXMIDIEvent> SXMIDIEvent::midiEventsFrom(const MIDIPacketList *packetList)
{
    std::vector<SXMIDIEvent> events;
    if (packetList == nullptr)
        return events;
    // The constructor reads three data bytes whatever the packet's length, and a packet inside a
    // list may be shorter, so it is given a copy. A packet without a usable message still adds an
    // empty event.
    for (const MIDIPacket &packet : SXMIDIPackets(*packetList))
        events.emplace_back(SXMIDIPacketCopy(packet));
    return events;
}

std::span<const std::uint8_t> SXMIDIEvent::data() const noexcept
{
    // A filled `long_` is the sign that the bytes are there and not in the inline array. The
    // returned span points into this event and is good only until the bytes are next set or the
    // event goes away.
    if (!long_.empty())
        return long_;
    return {inline_.data(), inlineCount_};
}

std::span<std::uint8_t> SXMIDIEvent::mutableData() noexcept
{
    if (!long_.empty())
        return long_;
    return {inline_.data(), inlineCount_};
}

void SXMIDIEvent::setData(std::span<const std::uint8_t> bytes)
{
    if (bytes.size() <= inlineCapacity) {
        std::copy(bytes.begin(), bytes.end(), inline_.begin());
        inlineCount_ = static_cast<std::uint8_t>(bytes.size());
        // Needed even for short messages, as `data` would otherwise go on returning the old long
        // bytes. Sixteen bytes stay inline; seventeen go to the vector.
        long_.clear();
    } else {
        long_.assign(bytes.begin(), bytes.end());
        inlineCount_ = 0;
    }
}

std::optional<SXMIDIStatus> SXMIDIEvent::status() const noexcept
{
    auto bytes = data();
    if (bytes.empty())
        return std::nullopt;
    return SXMIDIStatus::fromByte(bytes[0]);
}

std::optional<SXMIDISystemCommand> SXMIDIEvent::command() const noexcept
{
    auto bytes = data();
    if (bytes.empty() || bytes[0] == 0xFF)
        return std::nullopt;
    return SXMIDISystemCommands::fromRawValue(bytes[0]);
}

std::optional<std::uint8_t> SXMIDIEvent::channel() const noexcept
{
    auto bytes = data();
    if (bytes.empty() || !isChannelStatus(bytes[0]))
        return std::nullopt;
    return bytes[0] & 0x0F;
}

std::optional<std::uint8_t> SXMIDIEvent::noteNumber() const noexcept
{
    auto bytes = data();
    if (bytes.size() < 2)
        return std::nullopt;
    auto kind = SXMIDIStatusTypes::from(bytes[0]);
    if (kind != SXMIDIStatusType::noteOn && kind != SXMIDIStatusType::noteOff)
        return std::nullopt;
    return bytes[1];
}

std::optional<std::uint16_t> SXMIDIEvent::pitchbendAmount() const noexcept
{
    auto bytes = data();
    if (bytes.size() < 3 || SXMIDIStatusTypes::from(bytes[0]) != SXMIDIStatusType::pitchWheel)
        return std::nullopt;
    // With 7-bit data bytes the range is 0 to 16383; the bytes 0 and 64 give 8192, the centre.
    return static_cast<std::uint16_t>(bytes[1] + 128 * bytes[2]);
}

std::string SXMIDIEvent::description() const
{
    auto bytes = data();
    auto list = SXMIDIBytes::list(bytes);
    if (auto kind = status())
        return kind->description() + " - " + list;
    // `command` is absent for 0xFF, which lets such bytes fall through to the meta-event reading
    // below.
    if (auto system = command())
        return ::description(*system) + " - " + list;
    if (auto meta = SXMIDIMetaEvent::from(bytes))
        return meta->description() + " - " + list;
    return "Unhandled event " + list;
}

std::vector<std::vector<std::uint8_t>> SXMIDIEvent::internalPackets() const
{
    auto bytes = data();
    std::vector<std::vector<std::uint8_t>> pieces;
    // Ends at the first piece shorter than 256. 300 bytes give pieces of 256 and 44, 256 bytes
    // give a full piece and an empty one, and no bytes give one empty piece.
    for (std::size_t start = 0;; start += 256) {
        std::size_t count = std::min<std::size_t>(256, bytes.size() - start);
        pieces.emplace_back(bytes.begin() + start, bytes.begin() + start + count);
        if (count < 256)
            break;
    }
    return pieces;
}

// Compares the bytes wherever they are stored, and the times too, so the same message at two times
// is not equal.
bool operator==(const SXMIDIEvent &a, const SXMIDIEvent &b) noexcept
{
    auto x = a.data(), y = b.data();
    return a.offset == b.offset && a.positionInBeats == b.positionInBeats &&
           std::equal(x.begin(), x.end(), y.begin(), y.end());
}
