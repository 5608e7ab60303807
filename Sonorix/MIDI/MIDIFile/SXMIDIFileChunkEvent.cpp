/*
 * Works out the time, kind and full message of one stored track event, and converts it to an
 * SXMIDIEvent. The stored bytes begin with the delta time, so the accessors decode that prefix to
 * find where the event starts.
 */
#include "Sonorix/MIDI/MIDIFile/SXMIDIFileChunkEvent.hpp"

#include "Sonorix/MIDI/MIDIFile/MIDIVariableLengthQuantity.hpp"
#include "Sonorix/MIDI/SXMIDIEvent.hpp"

std::uint32_t SXMIDIFileChunkEvent::deltaTime() const noexcept
{
    return MIDIVariableLengthQuantity::read(data).second;
}

double SXMIDIFileChunkEvent::positionInBeats() const noexcept
{
    // With an offset of 480, a delta of 240 and a division of 480, the position is 720 / 480 = 1.5
    // beats.
    double ticks = static_cast<double>(timeOffset) + static_cast<double>(deltaTime());
    return timeDivision == 0 ? ticks : ticks / static_cast<double>(timeDivision);
}

std::span<const std::uint8_t> SXMIDIFileChunkEvent::eventData() const noexcept
{
    return std::span(data).subspan(MIDIVariableLengthQuantity::read(data).first);
}

std::optional<std::size_t> SXMIDIFileChunkEvent::typeIndex() const noexcept
{
    std::size_t n = MIDIVariableLengthQuantity::read(data).first;
    if (n >= data.size())
        return std::nullopt;
    std::uint8_t b = data[n];
    // For a meta event the kind is in the byte after 0xFF: 00 FF 03 gives index 2.
    if (b == 0xFF && n + 1 < data.size())
        return n + 1;
    if ((b >> 4) >= 0x8 && (b >> 4) <= 0xE)
        return n;
    if (SXMIDISystemCommands::fromRawValue(b))
        return n;
    return std::nullopt;
}

std::vector<std::uint8_t> SXMIDIFileChunkEvent::messageBytes() const
{
    std::vector<std::uint8_t> bytes;
    if (runningStatus)
        bytes.push_back(runningStatus->byte());
    auto rest = eventData();
    bytes.insert(bytes.end(), rest.begin(), rest.end());
    return bytes;
}

std::optional<SXMIDIEvent> SXMIDIEvent::fromFileEvent(const SXMIDIFileChunkEvent &event)
{
    auto bytes = event.messageBytes();
    if (bytes.empty() || bytes[0] == 0xFF)
        return std::nullopt;
    SXMIDIEvent midi(bytes, 0);
    // Frame-based ticks do not count beats, so no position is set for them.
    if (event.timeFormat == MIDITimeFormat::ticksPerBeat)
        midi.positionInBeats = event.positionInBeats();
    return midi;
}
