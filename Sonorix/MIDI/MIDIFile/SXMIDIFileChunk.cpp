/*
 * Splits a chunk's bytes into type, length and data, and turns a track's data into timed events.
 * Header and track chunks are both made through take, which checks the declared length before
 * copying, so such a chunk holds exactly its head and its declared data. The span accessors point
 * into the chunk's own bytes and must not outlive it. chunkEvents walks the data once, carrying
 * the running status and the tick total from event to event.
 */
#include "Sonorix/MIDI/MIDIFile/SXMIDIFileChunk.hpp"

#include "Sonorix/Internals/SXLog.hpp"
#include "Sonorix/MIDI/MIDIFile/MIDIVariableLengthQuantity.hpp"
#include "Sonorix/MIDI/MIDIFile/SXMIDIMetaEvent.hpp"
#include "Sonorix/MIDI/MIDISysExMessage.hpp"

#include <algorithm>

std::string MIDIFileChunkTypes::rawValue(MIDIFileChunkType type)
{
    return type == MIDIFileChunkType::track ? "MTrk" : "MThd";
}

std::optional<MIDIFileChunkType> MIDIFileChunkTypes::fromRawValue(const std::string &rawValue) noexcept
{
    if (rawValue == "MTrk")
        return MIDIFileChunkType::track;
    if (rawValue == "MThd")
        return MIDIFileChunkType::header;
    return std::nullopt;
}

std::span<const std::uint8_t> SXMIDIFileChunk::typeData() const noexcept
{
    return std::span(rawData_).first(std::min<std::size_t>(4, rawData_.size()));
}

// Gives fewer than four bytes when the head is cut short, which isTypeValid detects by size.
std::span<const std::uint8_t> SXMIDIFileChunk::lengthData() const noexcept
{
    std::span<const std::uint8_t> bytes = rawData_;
    if (bytes.size() <= 4)
        return {};
    return bytes.subspan(4, std::min<std::size_t>(4, bytes.size() - 4));
}

std::span<const std::uint8_t> SXMIDIFileChunk::data() const noexcept
{
    std::span<const std::uint8_t> bytes = rawData_;
    return bytes.size() <= 8 ? std::span<const std::uint8_t>() : bytes.subspan(8);
}

std::optional<MIDIFileChunkType> SXMIDIFileChunk::type() const
{
    auto bytes = typeData();
    return MIDIFileChunkTypes::fromRawValue(std::string(bytes.begin(), bytes.end()));
}

std::uint32_t SXMIDIFileChunk::length() const noexcept
{
    std::uint32_t value = 0;
    // Most significant byte first: 00 00 01 02 gives 258.
    for (auto byte : lengthData())
        value = (value << 8) | byte;
    return value;
}

std::optional<std::uint64_t> SXMIDIFileChunk::declaredLength(std::span<const std::uint8_t> bytes) noexcept
{
    if (bytes.size() < 8)
        return std::nullopt;
    return (std::uint64_t(bytes[4]) << 24) | (bytes[5] << 16) | (bytes[6] << 8) | bytes[7];
}

// The body of this template is visible just in this source file, so a from function that uses it
// has to be defined here as well.
template <class Chunk>
std::optional<Chunk> SXMIDIFileChunk::take(std::span<const std::uint8_t> bytes, MIDIFileChunkType type)
{
    auto length = declaredLength(bytes);
    // The size test comes first because the length is absent below 8 bytes. Asking for 9 also
    // refuses a bare 8-byte head at the end of the input, even one that declares no data.
    if (bytes.size() < 9 || bytes.size() < *length + 8)
        return std::nullopt;
    Chunk chunk(
        std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(*length + 8)));
    if (!chunk.isValid() || chunk.type() != type)
        return std::nullopt;
    return chunk;
}

std::optional<MIDIFileHeaderChunk> MIDIFileHeaderChunk::from(std::span<const std::uint8_t> bytes)
{
    return take<MIDIFileHeaderChunk>(bytes, MIDIFileChunkType::header);
}

std::optional<MIDIFileTrackChunk> MIDIFileTrackChunk::from(std::span<const std::uint8_t> bytes)
{
    return take<MIDIFileTrackChunk>(bytes, MIDIFileChunkType::track);
}

MIDIFileTrackChunk MIDIFileTrackChunk::withTime(MIDITimeFormat timeFormat, int timeDivision) const
{
    MIDIFileTrackChunk chunk = *this;
    chunk.timeFormat_ = timeFormat;
    chunk.timeDivision_ = timeDivision;
    return chunk;
}

// Each pass reads a delta time, classifies the bytes after it, stores the event unless it is
// passed over, and steps on by the size the event declares.
std::vector<SXMIDIFileChunkEvent> MIDIFileTrackChunk::chunkEvents() const
{
    std::vector<SXMIDIFileChunkEvent> events;
    auto track = data();
    std::size_t p = 0;
    std::optional<SXMIDIStatus> running;
    std::uint64_t ticks = 0;
    while (p < track.size()) {
        auto [timeBytes, delta] = MIDIVariableLengthQuantity::read(track.subspan(p));
        auto time = track.subspan(p, timeBytes);
        p += timeBytes;
        // A delta time with nothing after it makes no event.
        if (p >= track.size())
            break;
        auto rest = track.subspan(p);
        std::uint8_t b = rest[0];

        std::span<const std::uint8_t> eventBytes;
        // The size the event claims, which can exceed the bytes left in the track; eventBytes
        // holds what is really there.
        std::uint64_t occupied = 0;
        std::optional<SXMIDIStatus> eventRunning;
        bool passOver = false;
        // The order of these tests matters: meta and SysEx forms carry their own length, so they
        // are tried before the byte is taken as a plain status.
        if (auto meta = SXMIDIMetaEvent::from(rest)) {
            eventBytes = rest.first(meta->data().size());
            occupied = meta->declaredSize();
            // Meta and SysEx events cancel running status, so a bare data byte straight after one
            // is a parse error.
            running.reset();
        } else if (b == 0xFF && rest.size() >= 3) {
            auto [count, length] = MIDIVariableLengthQuantity::read(rest.subspan(2));
            occupied = 2 + std::uint64_t(count) + length;
            passOver = true;
            running.reset();
        } else if (auto sysEx = MIDISysExMessage::from(rest)) {
            eventBytes = rest.first(sysEx->data().size());
            occupied = sysEx->declaredSize();
            running.reset();
        } else if (b == 0xF7 && rest.size() >= 2) {
            auto [count, length] = MIDIVariableLengthQuantity::read(rest.subspan(1));
            occupied = 1 + std::uint64_t(count) + length;
            passOver = true;
            running.reset();
        } else if (auto status = SXMIDIStatus::fromByte(b)) {
            occupied = static_cast<std::uint64_t>(status->length());
            eventBytes = rest.first(std::min<std::size_t>(occupied, rest.size()));
            running = status;
        } else if (running) {
            // The status byte is not stored again, so a three-byte message takes two bytes here.
            // eventRunning records the status for messageBytes to put back.
            occupied = static_cast<std::uint64_t>(running->length() - 1);
            eventBytes = rest.first(std::min<std::size_t>(occupied, rest.size()));
            eventRunning = running;
        } else {
            SXLog({"error parsing midi file - byte is " + std::to_string(b) + ", processed " +
                   std::to_string(p) + " of " + std::to_string(track.size())},
                  SXLogCategory::midi(), OSLogType::error);
            return events;
        }

        if (!passOver) {
            SXMIDIFileChunkEvent event;
            event.data.assign(time.begin(), time.end());
            event.data.insert(event.data.end(), eventBytes.begin(), eventBytes.end());
            event.timeFormat = timeFormat_;
            event.timeDivision = timeDivision_;
            event.runningStatus = eventRunning;
            event.timeOffset = ticks;
            events.push_back(std::move(event));
        }
        // Added after the event is stored, since timeOffset excludes the event's own delta.
        // Passed-over events count too, or everything after them would sit too early.
        ticks += delta;
        // The cut-off event has already been stored with the bytes that were left, unless it was
        // passed over.
        if (occupied > rest.size()) {
            SXLog({"error parsing midi file - event at " + std::to_string(p) +
                   " runs past the end of the track"},
                  SXLogCategory::midi(), OSLogType::error);
            break;
        }
        p += static_cast<std::size_t>(occupied);
    }
    return events;
}
