#pragma once

#include "Sonorix/MIDI/MIDIFile/SXMIDIFileChunk.hpp"
#include "Sonorix/MIDI/MIDIFile/SXMIDIMetaEvent.hpp"
#include "Sonorix/MIDI/SXMIDIEvent.hpp"

#include <optional>
#include <string>
#include <vector>

/// One track of a MIDI file: its messages and meta events placed in beats. Every member is
/// computed afresh from the chunk.
class SXMIDIFileTrack {
  public:
    explicit SXMIDIFileTrack(MIDIFileTrackChunk chunk) : chunk(std::move(chunk)) {}

    MIDIFileTrackChunk chunk;

    /// The MIDI messages in file order, meta events excluded.
    std::vector<SXMIDIEvent> events() const;
    /// The members of `events` that are channel messages.
    std::vector<SXMIDIEvent> channelEvents() const;
    std::vector<SXMIDIMetaEvent> metaEvents() const;
    /// The position in beats of the last meta event; 0 without one.
    double length() const;
    /// The text of the first track-name event.
    std::optional<std::string> name() const;
};

/// The first track of a format-1 file, which holds its tempo.
class SXMIDIFileTempoTrack {
  public:
    /// Absent when the chunk holds no set-tempo event.
    static std::optional<SXMIDIFileTempoTrack> from(const MIDIFileTrackChunk &chunk);

    const SXMIDIFileTrack &track() const noexcept { return track_; }
    /// The first set-tempo event's bytes.
    std::vector<std::uint8_t> tempoData;

    std::vector<SXMIDIEvent> events() const { return track_.events(); }
    std::vector<SXMIDIMetaEvent> metaEvents() const { return track_.metaEvents(); }
    std::optional<std::string> name() const { return track_.name(); }
    double length() const { return track_.length(); }
    /// Beats per minute, cut to four decimals; 120 without a usable tempo.
    float tempo() const noexcept;

  private:
    explicit SXMIDIFileTempoTrack(SXMIDIFileTrack track) : track_(std::move(track)) {}
    SXMIDIFileTrack track_;
};
