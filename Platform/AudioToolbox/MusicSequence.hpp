#pragma once

// Music sequences: a tempo track and event tracks with times in beats, iterators over them,
// Standard MIDI File import and export, and a player that sends due events to audio units
// and MIDI endpoints by the host clock. Handles are opaque pointers, null for none.

#include "Platform/AudioToolbox/AUAudioUnit.hpp"
#include "Platform/AudioToolbox/OSStatus.hpp"
#include "Platform/CoreMIDI/MIDIServices.hpp"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <vector>

using MusicTimeStamp = double;
using MusicEventType = std::uint32_t;

enum : MusicEventType {
    kMusicEventType_NULL = 0,
    kMusicEventType_ExtendedNote = 1,
    kMusicEventType_ExtendedTempo = 3,
    kMusicEventType_User = 4,
    kMusicEventType_Meta = 5,
    kMusicEventType_MIDINoteMessage = 6,
    kMusicEventType_MIDIChannelMessage = 7,
    kMusicEventType_MIDIRawData = 8,
    kMusicEventType_Parameter = 9,
    kMusicEventType_AUPreset = 10,
};

struct MIDINoteMessage {
    std::uint8_t channel = 0;
    std::uint8_t note = 0;
    std::uint8_t velocity = 0;
    std::uint8_t releaseVelocity = 0;
    float duration = 0;
};

struct MIDIChannelMessage {
    std::uint8_t status = 0;
    std::uint8_t data1 = 0;
    std::uint8_t data2 = 0;
    std::uint8_t reserved = 0;
};

/// Variable length: `length` bytes follow from `data` on.
struct MIDIRawData {
    std::uint32_t length = 0;
    std::uint8_t data[1] = {};
};

/// Variable length: `dataLength` bytes follow from `data` on.
struct MIDIMetaEvent {
    std::uint8_t metaEventType = 0;
    std::uint8_t unused1 = 0, unused2 = 0, unused3 = 0;
    std::uint32_t dataLength = 0;
    std::uint8_t data[1] = {};
};

struct ExtendedTempoEvent {
    double bpm = 120;
};

struct MusicTrackLoopInfo {
    MusicTimeStamp loopDuration = 0;
    std::int32_t numberOfLoops = 0;
};

/// Bytes for a variable-length record: the header then `bytes`, laid out as the record expects.
std::vector<std::uint8_t> MIDIMetaEventBytes(std::uint8_t metaType, std::span<const std::uint8_t> bytes);
std::vector<std::uint8_t> MIDIRawDataBytes(std::span<const std::uint8_t> bytes);

enum : std::uint32_t {
    kSequenceTrackProperty_LoopInfo = 0,
    kSequenceTrackProperty_OffsetTime = 1,
    kSequenceTrackProperty_MuteStatus = 2,
    kSequenceTrackProperty_SoloStatus = 3,
    kSequenceTrackProperty_AutomatedParameters = 4,
    kSequenceTrackProperty_TrackLength = 5,
    kSequenceTrackProperty_TimeResolution = 6,
};

using MusicSequenceFileTypeID = std::uint32_t;
inline constexpr MusicSequenceFileTypeID kMusicSequenceFile_AnyType = 0;
inline constexpr MusicSequenceFileTypeID kMusicSequenceFile_MIDIType = 0x6D696469; // 'midi'
using MusicSequenceLoadFlags = std::uint32_t;
using MusicSequenceFileFlags = std::uint32_t;
inline constexpr MusicSequenceFileFlags kMusicSequenceFileFlags_Default = 0;
inline constexpr MusicSequenceFileFlags kMusicSequenceFileFlags_EraseFile = 1;

/// What a file load refuses: bytes that are no Standard MIDI File, or one that ends early.
inline constexpr OSStatus kAudioFileInvalidFileError = 0x64746121; // 'dta!'
inline constexpr OSStatus kAudioFileUnsupportedDataFormatError = 0x666D743F; // 'fmt?'

struct OpaqueMusicSequence;
struct OpaqueMusicTrack;
struct OpaqueMusicPlayer;
struct OpaqueMusicEventIterator;
using MusicSequence = OpaqueMusicSequence *;
using MusicTrack = OpaqueMusicTrack *;
using MusicPlayer = OpaqueMusicPlayer *;
using MusicEventIterator = OpaqueMusicEventIterator *;

/// A unit's number in the small registry of units a track can play to.
using AUNode = std::int32_t;
/// The unit stays registered (and alive) until removed.
AUNode AUNodeRegistryAdd(std::shared_ptr<AUAudioUnit> unit);
void AUNodeRegistryRemove(AUNode node);
std::shared_ptr<AUAudioUnit> AUNodeRegistryUnit(AUNode node);

// Sequences. A new sequence has a tempo track at 480 ticks per quarter note.
OSStatus NewMusicSequence(MusicSequence *outSequence);
OSStatus DisposeMusicSequence(MusicSequence sequence);
OSStatus MusicSequenceNewTrack(MusicSequence sequence, MusicTrack *outTrack);
OSStatus MusicSequenceDisposeTrack(MusicSequence sequence, MusicTrack track);
/// Event tracks only: the tempo track is not counted.
OSStatus MusicSequenceGetTrackCount(MusicSequence sequence, std::uint32_t *outCount);
OSStatus MusicSequenceGetIndTrack(MusicSequence sequence, std::uint32_t index, MusicTrack *outTrack);
OSStatus MusicSequenceGetTempoTrack(MusicSequence sequence, MusicTrack *outTrack);
/// Through the tempo track's tempo events; 120 bpm before the first.
OSStatus MusicSequenceGetSecondsForBeats(MusicSequence sequence, MusicTimeStamp beats, double *outSeconds);
OSStatus MusicSequenceGetBeatsForSeconds(MusicSequence sequence, double seconds, MusicTimeStamp *outBeats);

/// Appends the file's tracks; tempo and time signatures go to the tempo track and the division
/// becomes the time resolution. Bytes that are no Standard MIDI File, a truncated one or one
/// counted in SMPTE frames give a non-zero status and leave the sequence as it was.
OSStatus MusicSequenceFileLoad(MusicSequence sequence, const std::filesystem::path &path,
                               MusicSequenceFileTypeID fileType, MusicSequenceLoadFlags flags);
OSStatus MusicSequenceFileLoadData(MusicSequence sequence, std::span<const std::uint8_t> data,
                                   MusicSequenceFileTypeID fileType, MusicSequenceLoadFlags flags);
/// A format-1 file: the tempo track first, then every event track. A resolution of 0 means 480.
OSStatus MusicSequenceFileCreateData(MusicSequence sequence, MusicSequenceFileTypeID fileType,
                                     MusicSequenceFileFlags flags, std::int16_t resolution,
                                     std::vector<std::uint8_t> *outData);

// Tracks. Events stay in time order; equal times keep their insertion order. Adding an event
// extends the track's length to the event's end; merging and copying extend it to the
// destination time plus the range; nothing else changes it.
OSStatus MusicTrackGetSequence(MusicTrack track, MusicSequence *outSequence);
OSStatus MusicTrackNewMIDINoteEvent(MusicTrack track, MusicTimeStamp time, const MIDINoteMessage *message);
OSStatus MusicTrackNewMIDIChannelEvent(MusicTrack track, MusicTimeStamp time, const MIDIChannelMessage *message);
OSStatus MusicTrackNewMIDIRawDataEvent(MusicTrack track, MusicTimeStamp time, const MIDIRawData *rawData);
OSStatus MusicTrackNewMetaEvent(MusicTrack track, MusicTimeStamp time, const MIDIMetaEvent *metaEvent);
OSStatus MusicTrackNewExtendedTempoEvent(MusicTrack track, MusicTimeStamp time, double bpm);
/// Removes the events at times in [start, end).
OSStatus MusicTrackClear(MusicTrack track, MusicTimeStamp start, MusicTimeStamp end);
/// Adds the source's events at times in [start, end) to the destination, moved to start at
/// `destTime`; the destination's own events stay where they are.
OSStatus MusicTrackMerge(MusicTrack source, MusicTimeStamp start, MusicTimeStamp end, MusicTrack dest,
                         MusicTimeStamp destTime);
OSStatus MusicTrackCopyInsert(MusicTrack source, MusicTimeStamp start, MusicTimeStamp end, MusicTrack dest,
                              MusicTimeStamp destTime);
/// Loop info (0), length (5, beats) and, on the tempo track, the time resolution (6, 16-bit).
OSStatus MusicTrackGetProperty(MusicTrack track, std::uint32_t propertyID, void *outData, std::uint32_t *ioLength);
OSStatus MusicTrackSetProperty(MusicTrack track, std::uint32_t propertyID, const void *data, std::uint32_t length);
OSStatus MusicTrackSetDestNode(MusicTrack track, AUNode node);
OSStatus MusicTrackSetDestMIDIEndpoint(MusicTrack track, MIDIEndpointRef endpoint);

// Iterators: they start on the first event. Deleting leaves the iterator on the next event.
OSStatus NewMusicEventIterator(MusicTrack track, MusicEventIterator *outIterator);
OSStatus DisposeMusicEventIterator(MusicEventIterator iterator);
/// Moves to the first event at or after the time.
OSStatus MusicEventIteratorSeek(MusicEventIterator iterator, MusicTimeStamp time);
OSStatus MusicEventIteratorNextEvent(MusicEventIterator iterator);
OSStatus MusicEventIteratorPreviousEvent(MusicEventIterator iterator);
OSStatus MusicEventIteratorHasPreviousEvent(MusicEventIterator iterator, bool *outHasPrevious);
OSStatus MusicEventIteratorHasNextEvent(MusicEventIterator iterator, bool *outHasNext);
OSStatus MusicEventIteratorHasCurrentEvent(MusicEventIterator iterator, bool *outHasCurrent);
/// The payload stays valid until the track changes. Any output may be null.
OSStatus MusicEventIteratorGetEventInfo(MusicEventIterator iterator, MusicTimeStamp *outTime,
                                        MusicEventType *outType, const void **outData, std::uint32_t *outSize);
/// Replaces the current event's payload; the time stays.
OSStatus MusicEventIteratorSetEventInfo(MusicEventIterator iterator, MusicEventType type, const void *data);
OSStatus MusicEventIteratorDeleteEvent(MusicEventIterator iterator);

// The player. With the host clock on real time a thread of its own sends what falls due;
// with a manual clock nothing is sent until `MusicPlayerPump`.
OSStatus NewMusicPlayer(MusicPlayer *outPlayer);
OSStatus DisposeMusicPlayer(MusicPlayer player);
OSStatus MusicPlayerSetSequence(MusicPlayer player, MusicSequence sequence);
OSStatus MusicPlayerPreroll(MusicPlayer player);
OSStatus MusicPlayerStart(MusicPlayer player);
OSStatus MusicPlayerStop(MusicPlayer player);
OSStatus MusicPlayerIsPlaying(MusicPlayer player, bool *outIsPlaying);
OSStatus MusicPlayerSetTime(MusicPlayer player, MusicTimeStamp time);
OSStatus MusicPlayerGetTime(MusicPlayer player, MusicTimeStamp *outTime);
OSStatus MusicPlayerSetPlayRateScalar(MusicPlayer player, double scalar);
OSStatus MusicPlayerGetPlayRateScalar(MusicPlayer player, double *outScalar);
/// Sends every event that fell due up to the host clock's now (tests).
OSStatus MusicPlayerPump(MusicPlayer player);

/// Prints a text description of a sequence to standard output.
void CAShow(MusicSequence sequence);
