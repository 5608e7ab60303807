#pragma once

// The records behind the music-sequence handles, shared by the sequence, file and player code.

#include "Platform/AudioToolbox/MusicSequence.hpp"

#include <memory>
#include <mutex>
#include <vector>

struct MusicSequenceEvent {
    MusicTimeStamp time = 0;
    MusicEventType type = kMusicEventType_NULL;
    std::vector<std::uint8_t> data;
};

struct OpaqueMusicTrack {
    MusicSequence sequence = nullptr;
    std::vector<MusicSequenceEvent> events; // sorted by time, equal times in insertion order
    MusicTimeStamp length = 0;
    MusicTrackLoopInfo loopInfo;
    AUNode destNode = 0;
    MIDIEndpointRef destEndpoint = 0;

    /// After the events at the same time.
    void insert(MusicSequenceEvent event);
    /// The end of an event: a note's end, any other event's time.
    static MusicTimeStamp endOf(const MusicSequenceEvent &event);
};

struct OpaqueMusicSequence {
    OpaqueMusicTrack tempoTrack;
    std::vector<std::unique_ptr<OpaqueMusicTrack>> tracks;
    std::int16_t resolution = 480;
    /// Serialises edits against the player's thread.
    std::recursive_mutex mutex;

    double secondsForBeats(MusicTimeStamp beats) const;
    MusicTimeStamp beatsForSeconds(double seconds) const;
};

/// The payload size of an event of the type whose data starts at `data`; 0 for an unknown type.
std::uint32_t MusicEventPayloadSize(MusicEventType type, const void *data);

namespace smf {
/// Parses a whole Standard MIDI File into fresh tracks for `into` (its tempo track gains the
/// tempo and signature events, its resolution the division); `into` is left untouched on failure.
OSStatus read(std::span<const std::uint8_t> bytes, OpaqueMusicSequence &into);
std::vector<std::uint8_t> write(const OpaqueMusicSequence &sequence, std::int16_t resolution);
} // namespace smf
