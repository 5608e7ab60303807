/*
 * Reads one meta event from the front of a byte run and describes it in words. `from` checks the
 * marker and type, decodes the length quantity and copies the event's own bytes; the payload, its
 * text and the description are then derived from that copy. The declared size is kept apart from
 * the bytes held, so an event cut short by the end of its input can be told from a complete one.
 */
#include "Sonorix/MIDI/MIDIFile/SXMIDIMetaEvent.hpp"

#include "Sonorix/MIDI/MIDIFile/MIDIVariableLengthQuantity.hpp"
#include "Sonorix/MIDI/MIDIHelper.hpp"

#include <algorithm>

// Casting any byte would yield enum values without a name, so only the listed ones pass: 0x0A is
// accepted, 0x0B is not.
std::optional<SXMIDIMetaEventType> SXMIDIMetaEventTypes::fromRawValue(std::uint8_t rawValue) noexcept
{
    switch (rawValue) {
    case 0x00:
    case 0x01:
    case 0x02:
    case 0x03:
    case 0x04:
    case 0x05:
    case 0x06:
    case 0x07:
    case 0x08:
    case 0x09:
    case 0x0A:
    case 0x0C:
    case 0x20:
    case 0x21:
    case 0x2F:
    case 0x51:
    case 0x54:
    case 0x58:
    case 0x59:
    case 0x7F:
        return static_cast<SXMIDIMetaEventType>(rawValue);
    default:
        return std::nullopt;
    }
}

std::string description(SXMIDIMetaEventType type)
{
    switch (type) {
    case SXMIDIMetaEventType::sequenceNumber:
        return "Sequence Number";
    case SXMIDIMetaEventType::textEvent:
        return "Text Event";
    case SXMIDIMetaEventType::copyright:
        return "Copyright";
    case SXMIDIMetaEventType::trackName:
        return "Track Name";
    case SXMIDIMetaEventType::instrumentName:
        return "Instrument Name";
    case SXMIDIMetaEventType::lyric:
        return "Lyric";
    case SXMIDIMetaEventType::marker:
        return "Marker";
    case SXMIDIMetaEventType::cuePoint:
        return "Cue Point";
    case SXMIDIMetaEventType::programName:
        return "Program Name";
    case SXMIDIMetaEventType::devicePortName:
        return "Device (Port) Name";
    case SXMIDIMetaEventType::metaEvent10:
        return "Meta Event 10";
    case SXMIDIMetaEventType::metaEvent12:
        return "Meta Event 12";
    case SXMIDIMetaEventType::channelPrefix:
        return "Channel Prefix";
    case SXMIDIMetaEventType::midiPort:
        return "MIDI Port";
    case SXMIDIMetaEventType::endOfTrack:
        return "End of Track";
    case SXMIDIMetaEventType::setTempo:
        return "Set Tempo";
    case SXMIDIMetaEventType::smtpeOffset:
        return "SMPTE Offset";
    case SXMIDIMetaEventType::timeSignature:
        return "Time Signature";
    case SXMIDIMetaEventType::keySignature:
        return "Key Signature";
    case SXMIDIMetaEventType::sequencerSpecificMetaEvent:
        return "Sequence Specific";
    }
    // Reached only by a value outside the enumerators, which a cast can produce.
    return {};
}

std::optional<SXMIDIMetaEvent> SXMIDIMetaEvent::from(std::span<const std::uint8_t> bytes)
{
    if (bytes.size() <= 2 || bytes[0] != 0xFF)
        return std::nullopt;
    auto type = SXMIDIMetaEventTypes::fromRawValue(bytes[1]);
    if (!type)
        return std::nullopt;
    // The size check above leaves at least one byte for the quantity.
    auto [count, value] = MIDIVariableLengthQuantity::read(bytes.subspan(2));
    SXMIDIMetaEvent event;
    event.type_ = *type;
    event.length_ = value;
    // For FF 51 03 07 A1 20 the quantity takes 1 byte and holds 3, so the size is 2 + 1 + 3 = 6.
    event.declaredSize_ = 2 + std::uint64_t(count) + value;
    // Drops whatever follows the event, and stops at the end of the input when the declared length
    // runs past it.
    auto kept = std::min<std::uint64_t>(event.declaredSize_, bytes.size());
    event.data_.assign(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(kept));
    return event;
}

std::span<const std::uint8_t> SXMIDIMetaEvent::payload() const noexcept
{
    std::span<const std::uint8_t> bytes = data_;
    // Counting from the end avoids needing the width of the length quantity: a complete FF 03 02
    // 48 69 yields its last 2 bytes, "Hi". `last` requires a count no larger than the span, hence
    // the minimum.
    return bytes.last(std::min(length_, bytes.size()));
}

std::optional<std::string> SXMIDIMetaEvent::name() const
{
    return MIDIHelper::convertToASCII(payload());
}

std::string SXMIDIMetaEvent::description() const
{
    // The `::` is needed because the member of the same name hides the free function. A track name
    // "Hi" becomes "Track Name 2 bytes long - Hi"; types outside the cases below keep the trailing
    // space.
    std::string text = ::description(type_) + " " + std::to_string(length_) + " bytes long ";
    switch (type_) {
    case SXMIDIMetaEventType::trackName:
    case SXMIDIMetaEventType::instrumentName:
    case SXMIDIMetaEventType::programName:
    case SXMIDIMetaEventType::devicePortName:
    case SXMIDIMetaEventType::metaEvent10:
    case SXMIDIMetaEventType::metaEvent12:
        // Text that is not UTF-8 is left out rather than shown garbled.
        text += "- " + name().value_or("");
        break;
    default:
        break;
    }
    return text;
}
