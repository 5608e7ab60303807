/*
 * Sorts a track chunk's parsed events into messages and meta events, and reads a length, name and
 * tempo from them. The event queries rebuild full messages, running status included, before
 * deciding what to keep. The tempo track wraps an ordinary track and keeps the bytes of its first
 * set-tempo event, which tempo decodes on request.
 */
#include "Sonorix/MIDI/MIDIFile/SXMIDIFileTrack.hpp"

#include <algorithm>
#include <cmath>

std::vector<SXMIDIEvent> SXMIDIFileTrack::events() const
{
    std::vector<SXMIDIEvent> result;
    for (const auto &chunkEvent : chunk.chunkEvents())
        if (auto event = SXMIDIEvent::fromFileEvent(chunkEvent))
            result.push_back(std::move(*event));
    return result;
}

std::vector<SXMIDIEvent> SXMIDIFileTrack::channelEvents() const
{
    auto result = events();
    std::erase_if(result, [](const SXMIDIEvent &event) {
        auto bytes = event.data();
        // Keeps status bytes 0x80 to 0xEF, which drops system messages.
        return bytes.empty() || bytes[0] < 0x80 || bytes[0] > 0xEF;
    });
    return result;
}

std::vector<SXMIDIMetaEvent> SXMIDIFileTrack::metaEvents() const
{
    std::vector<SXMIDIMetaEvent> result;
    for (const auto &chunkEvent : chunk.chunkEvents()) {
        auto meta = SXMIDIMetaEvent::from(chunkEvent.messageBytes());
        if (!meta)
            continue;
        if (chunkEvent.timeFormat == MIDITimeFormat::ticksPerBeat)
            meta->positionInBeats = chunkEvent.positionInBeats();
        result.push_back(std::move(*meta));
    }
    return result;
}

double SXMIDIFileTrack::length() const
{
    auto metas = metaEvents();
    if (metas.empty())
        return 0;
    // A last meta event without a position, as with frame-based timing, counts as 0.
    return metas.back().positionInBeats.value_or(0);
}

std::optional<std::string> SXMIDIFileTrack::name() const
{
    constexpr auto trackName = static_cast<std::uint8_t>(SXMIDIMetaEventType::trackName);
    for (const auto &chunkEvent : chunk.chunkEvents()) {
        std::optional<std::uint8_t> typeByte;
        if (chunkEvent.runningStatus)
            typeByte = chunkEvent.runningStatus->byte();
        else if (auto index = chunkEvent.typeIndex())
            typeByte = chunkEvent.data[*index];
        // An event with no type byte compares unequal and is skipped as well.
        if (typeByte != trackName)
            continue;
        auto meta = SXMIDIMetaEvent::from(chunkEvent.messageBytes());
        // The first match decides: if it cannot be parsed, later name events are not tried.
        if (!meta)
            return std::nullopt;
        return meta->name();
    }
    return std::nullopt;
}

std::optional<SXMIDIFileTempoTrack> SXMIDIFileTempoTrack::from(const MIDIFileTrackChunk &chunk)
{
    SXMIDIFileTrack track(chunk);
    for (const auto &meta : track.metaEvents()) {
        if (meta.type() != SXMIDIMetaEventType::setTempo)
            continue;
        // Moving the track here leaves meta valid, because metaEvents returned a separate list
        // that lives as long as the loop.
        SXMIDIFileTempoTrack tempoTrack(std::move(track));
        tempoTrack.tempoData.assign(meta.data().begin(), meta.data().end());
        return tempoTrack;
    }
    return std::nullopt;
}

float SXMIDIFileTempoTrack::tempo() const noexcept
{
    constexpr float defaultTempo = 120;
    if (tempoData.empty())
        return defaultTempo;
    std::uint32_t microsecondsPerBeat = 0;
    // The tempo is the last three bytes, most significant first: 07 A1 20 gives 500000
    // microseconds per beat, or 120 beats per minute. Fewer than three bytes are read as they are.
    for (std::size_t i = tempoData.size() - std::min<std::size_t>(3, tempoData.size()); i < tempoData.size();
         ++i)
        microsecondsPerBeat = (microsecondsPerBeat << 8) | tempoData[i];
    // Also keeps the division below from dividing by zero.
    if (microsecondsPerBeat == 0)
        return defaultTempo;
    float beatsPerMinute = 60'000'000.0f / static_cast<float>(microsecondsPerBeat);
    // Cuts rather than rounds: 450000 microseconds gives 133.33333, scaled to 1333333 and back to
    // 133.3333.
    return static_cast<float>(std::trunc(static_cast<double>(beatsPerMinute) * 10'000.0) * 0.0001);
}
