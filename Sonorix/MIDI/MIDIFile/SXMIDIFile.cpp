/*
 * Loads a file into memory, cuts it into header and track chunks, and answers queries from them.
 * The constructor does the parsing, then gives the track chunks the header's time division, since
 * a chunk taken alone assumes 480 ticks per beat. The queries decode or copy from the public chunk
 * list on every call, so a change to that list shows in later results.
 */
#include "Sonorix/MIDI/MIDIFile/SXMIDIFile.hpp"

#include "Sonorix/Internals/SXLog.hpp"

#include <fstream>
#include <iterator>

namespace {

std::optional<std::vector<std::uint8_t>> readWholeFile(const std::filesystem::path &path)
{
    std::ifstream stream(path, std::ios::binary);
    if (!stream)
        return std::nullopt;
    // The extra parentheses around the first iterator keep this line from being parsed as a
    // function declaration.
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(stream)),
                                    std::istreambuf_iterator<char>());
    if (stream.bad())
        return std::nullopt;
    return bytes;
}

} // namespace

SXMIDIFile::SXMIDIFile(const std::filesystem::path &path) : filename(path.filename().string())
{
    auto file = readWholeFile(path);
    // After a failed read the chunk list stays empty, so the numeric header queries give 0 and the
    // optional ones are absent; filename is still set.
    if (!file) {
        SXLog({"could not read MIDI file " + path.string()}, SXLogCategory::midi(), OSLogType::error);
        return;
    }
    std::span<const std::uint8_t> bytes = *file;
    std::size_t p = 0;
    // Every pass either moves p on by at least the 8 bytes of a chunk head or leaves the loop, so
    // it ends for any input.
    while (p < bytes.size()) {
        auto rest = bytes.subspan(p);
        if (auto header = MIDIFileHeaderChunk::from(rest)) {
            // The size is taken before the chunk is moved from; afterwards its bytes are gone and
            // p would not advance properly.
            p += header->rawData().size();
            chunks.emplace_back(std::move(*header));
        } else if (auto track = MIDIFileTrackChunk::from(rest)) {
            p += track->rawData().size();
            chunks.emplace_back(std::move(*track));
        } else {
            auto length = SXMIDIFileChunk::declaredLength(rest);
            // The length is held in 64 bits, so adding 8 cannot wrap even for a declared length
            // near 2^32.
            if (length && *length + 8 <= rest.size()) {
                p += static_cast<std::size_t>(*length + 8); // a chunk of a type we do not read
                continue;
            }
            SXLog({"MIDI file " + filename + " ends in " + std::to_string(rest.size()) +
                   " bytes that form no whole chunk, at byte " + std::to_string(p)},
                  SXLogCategory::midi(), OSLogType::error);
            break;
        }
    }

    // Without a header the tracks keep their defaults. For frame-based timing ticksPerBeat is
    // absent, and the raw 16-bit division is stored instead.
    if (header()) {
        auto format = timeFormat().value_or(MIDITimeFormat::ticksPerBeat);
        int division = ticksPerBeat().value_or(timeDivision());
        for (auto &chunk : chunks)
            if (auto *track = std::get_if<MIDIFileTrackChunk>(&chunk))
                *track = track->withTime(format, division);
    }
}

const MIDIFileHeaderChunk *SXMIDIFile::header() const
{
    for (const auto &chunk : chunks)
        if (auto *header = std::get_if<MIDIFileHeaderChunk>(&chunk))
            return header;
    return nullptr;
}

std::uint16_t SXMIDIFile::headerField(std::size_t offset) const
{
    auto *chunk = header();
    if (chunk == nullptr || chunk->data().size() < offset + 2)
        return 0;
    auto data = chunk->data();
    // Header fields are big-endian: bytes 0x01 0xE0 give 480.
    return static_cast<std::uint16_t>((data[offset] << 8) | data[offset + 1]);
}

int SXMIDIFile::format() const
{
    return headerField(0);
}

int SXMIDIFile::numberOfTracks() const
{
    return headerField(2);
}

std::uint16_t SXMIDIFile::timeDivision() const
{
    return headerField(4);
}

std::optional<MIDITimeFormat> SXMIDIFile::timeFormat() const
{
    if (!header())
        return std::nullopt;
    return (timeDivision() & 0x8000) ? MIDITimeFormat::framesPerSecond : MIDITimeFormat::ticksPerBeat;
}

std::optional<int> SXMIDIFile::ticksPerBeat() const
{
    // An absent time format compares unequal to any value, so a missing header also ends here.
    if (timeFormat() != MIDITimeFormat::ticksPerBeat)
        return std::nullopt;
    return timeDivision() & 0x7FFF;
}

std::optional<int> SXMIDIFile::framesPerSecond() const
{
    if (timeFormat() != MIDITimeFormat::framesPerSecond)
        return std::nullopt;
    // The high byte is the negated frame rate in two's complement: a division of 0xE728 gives 256
    // - 231 = 25 frames, and its low byte gives 40 ticks per frame.
    return 256 - (timeDivision() >> 8);
}

std::optional<int> SXMIDIFile::ticksPerFrame() const
{
    if (timeFormat() != MIDITimeFormat::framesPerSecond)
        return std::nullopt;
    return timeDivision() & 0xFF;
}

std::vector<MIDIFileTrackChunk> SXMIDIFile::trackChunks() const
{
    std::vector<MIDIFileTrackChunk> tracks;
    std::size_t i = 0;
    while (i < chunks.size()) {
        auto *header = std::get_if<MIDIFileHeaderChunk>(&chunks[i]);
        if (header == nullptr || !header->isValid())
            break;
        ++i;
    }
    for (; i < chunks.size(); ++i) {
        auto *track = std::get_if<MIDIFileTrackChunk>(&chunks[i]);
        // A second header after the first track lands here and discards the tracks gathered so
        // far, not just the rest.
        if (track == nullptr)
            return {};
        tracks.push_back(*track);
    }
    return tracks;
}

std::vector<SXMIDIFileTrack> SXMIDIFile::tracks() const
{
    auto chunks = trackChunks();
    bool skipTempoTrack = header() && format() == 1;
    std::vector<SXMIDIFileTrack> result;
    // Starting at 1 is fine for an empty list too, as the loop then does not run.
    for (std::size_t i = skipTempoTrack ? 1 : 0; i < chunks.size(); ++i)
        result.emplace_back(std::move(chunks[i]));
    return result;
}

std::optional<SXMIDIFileTempoTrack> SXMIDIFile::tempoTrack() const
{
    if (!header() || format() != 1)
        return std::nullopt;
    auto chunks = trackChunks();
    if (chunks.empty())
        return std::nullopt;
    return SXMIDIFileTempoTrack::from(chunks.front());
}
