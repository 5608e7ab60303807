/*
 * Stores music as tracks of timed events, converts between beats and seconds through the tempo
 * track, and keeps the registry that turns node numbers into instrument units. Each event is a
 * time, a type and a copy of its payload bytes, whose size comes from the type or from a length
 * field in the payload. Insertions keep a track in time order, and playback, seeking and the tempo
 * map rely on that. Track handles point into their sequence and iterators hold an index into a
 * track, so neither may outlive its owner. Edits take the sequence's mutex, which the player also
 * takes; the registry has a mutex of its own.
 */
#include "Platform/AudioToolbox/MusicSequenceInternal.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>

namespace {

// Headers are measured to the first payload byte, because sizeof would also count the declared
// data member and any padding.
constexpr std::size_t kMetaHeader = offsetof(MIDIMetaEvent, data);
constexpr std::size_t kRawHeader = offsetof(MIDIRawData, data);

std::mutex &nodeMutex()
{
    // Built on first use, so a unit can be registered during static initialisation in another
    // source file.
    static std::mutex mutex;
    return mutex;
}

// Call with nodeMutex() held. The shared pointers keep a unit alive for as long as it is
// registered.
std::map<AUNode, std::shared_ptr<AUAudioUnit>> &nodes()
{
    static std::map<AUNode, std::shared_ptr<AUAudioUnit>> registry;
    return registry;
}

// The common path of the event-adding functions. The payload is copied, so the caller's data may
// go away afterwards. Infinite, NaN and negative times are refused.
OSStatus addEvent(MusicTrack track, MusicTimeStamp time, MusicEventType type, const void *data)
{
    if (track == nullptr || data == nullptr || !std::isfinite(time) || time < 0)
        return kAudio_ParamError;
    // For meta and raw events the size is read from the data itself, so the caller's block must
    // really hold as many bytes as its length field says.
    const auto size = MusicEventPayloadSize(type, data);
    const auto *bytes = static_cast<const std::uint8_t *>(data);
    std::lock_guard lock(track->sequence->mutex);
    track->insert({time, type, std::vector<std::uint8_t>(bytes, bytes + size)});
    return noErr;
}

/// Copies [start, end) of the source to `destTime` on; both merging and copy-insert move no
/// destination event.
OSStatus mergeRange(MusicTrack source, MusicTimeStamp start, MusicTimeStamp end, MusicTrack dest,
                    MusicTimeStamp destTime)
{
    // The negated comparisons also turn away NaN.
    if (source == nullptr || dest == nullptr || !(end >= start) || !(destTime >= 0))
        return kAudio_ParamError;
    std::scoped_lock lock(source->sequence->mutex, dest->sequence->mutex);
    // All copies are made before the first insert. With the range [4, 8) and destTime 16, an event
    // at 5 becomes one at 17.
    std::vector<MusicSequenceEvent> copies;
    for (const auto &event : source->events)
        if (event.time >= start && event.time < end)
            copies.push_back({event.time - start + destTime, event.type, event.data});
    // Each copy goes after events already at its time, so existing events come first and the
    // copies keep their own order.
    for (auto &copy : copies)
        dest->events.insert(std::upper_bound(dest->events.begin(), dest->events.end(), copy.time,
                                             [](double t, const MusicSequenceEvent &e) { return t < e.time; }),
                            std::move(copy));
    // Covers the whole range even when its end holds no events: a four-beat range placed at 16
    // makes the track at least 20 long. A copied note that rings past the range adds nothing more.
    dest->length = std::max(dest->length, destTime + (end - start));
    return noErr;
}

} // namespace

// A position, not a link to an event: inserting or deleting earlier in the track changes which
// event the index names. An index equal to the event count means past the end.
struct OpaqueMusicEventIterator {
    MusicTrack track = nullptr;
    std::size_t index = 0;

    bool current() const { return index < track->events.size(); }
};

std::vector<std::uint8_t> MIDIMetaEventBytes(std::uint8_t metaType, std::span<const std::uint8_t> bytes)
{
    // An empty payload still gets one zero byte of storage, while the length field says 0.
    std::vector<std::uint8_t> record(kMetaHeader + std::max<std::size_t>(bytes.size(), 1), 0);
    record[0] = metaType;
    const auto length = static_cast<std::uint32_t>(bytes.size());
    // Copied bytewise because a byte vector promises no alignment for a 32-bit field.
    std::memcpy(record.data() + offsetof(MIDIMetaEvent, dataLength), &length, sizeof length);
    std::copy(bytes.begin(), bytes.end(), record.begin() + kMetaHeader);
    return record;
}

std::vector<std::uint8_t> MIDIRawDataBytes(std::span<const std::uint8_t> bytes)
{
    std::vector<std::uint8_t> record(kRawHeader + std::max<std::size_t>(bytes.size(), 1), 0);
    const auto length = static_cast<std::uint32_t>(bytes.size());
    // In a raw record the length is the first field; in a meta record it comes after the type.
    std::memcpy(record.data(), &length, sizeof length);
    std::copy(bytes.begin(), bytes.end(), record.begin() + kRawHeader);
    return record;
}

// Gives the number of bytes to copy for an event. An unknown type gives 0, and so an empty
// payload. The variable types read their length from `data`, which must therefore be a complete
// record.
std::uint32_t MusicEventPayloadSize(MusicEventType type, const void *data)
{
    std::uint32_t length = 0;
    switch (type) {
    case kMusicEventType_ExtendedTempo:
        return sizeof(ExtendedTempoEvent);
    case kMusicEventType_MIDINoteMessage:
        return sizeof(MIDINoteMessage);
    case kMusicEventType_MIDIChannelMessage:
        return sizeof(MIDIChannelMessage);
    case kMusicEventType_Meta:
        std::memcpy(&length, static_cast<const std::uint8_t *>(data) + offsetof(MIDIMetaEvent, dataLength),
                    sizeof length);
        return static_cast<std::uint32_t>(kMetaHeader) + length;
    case kMusicEventType_MIDIRawData:
        std::memcpy(&length, data, sizeof length);
        return static_cast<std::uint32_t>(kRawHeader) + length;
    default:
        return 0;
    }
}

// Caller holds the sequence's mutex. An event goes after others at the same time, so arrival order
// is play order.
void OpaqueMusicTrack::insert(MusicSequenceEvent event)
{
    // Must come before the insert, which moves the payload out of `event`. The length only grows
    // here; it is never cut back.
    length = std::max(length, endOf(event));
    events.insert(std::upper_bound(events.begin(), events.end(), event.time,
                                   [](double t, const MusicSequenceEvent &e) { return t < e.time; }),
                  std::move(event));
}

// A note reaches to the end of its duration, so a note at beat 3 lasting 2 makes the track at
// least 5 long. Other events are points in time.
MusicTimeStamp OpaqueMusicTrack::endOf(const MusicSequenceEvent &event)
{
    // The size test keeps the copy below from reading past a short payload.
    if (event.type == kMusicEventType_MIDINoteMessage && event.data.size() >= sizeof(MIDINoteMessage)) {
        MIDINoteMessage note;
        std::memcpy(&note, event.data.data(), sizeof note);
        return event.time + std::max(0.0, double(note.duration));
    }
    return event.time;
}

namespace {

/// (beat, bpm) in time order, 120 from beat 0 when the first change comes later.
std::vector<std::pair<double, double>> tempoMap(const OpaqueMusicTrack &tempoTrack)
{
    // Built anew on each conversion, so a tempo edit takes effect at the next call. The order
    // comes from the track's own sorting.
    std::vector<std::pair<double, double>> map;
    for (const auto &event : tempoTrack.events) {
        if (event.type != kMusicEventType_ExtendedTempo)
            continue;
        double bpm = 0;
        std::memcpy(&bpm, event.data.data(), sizeof bpm);
        // The conversions divide by this value, so zero, negative and non-finite tempos are left
        // out.
        if (bpm > 0 && std::isfinite(bpm))
            map.emplace_back(event.time, bpm);
    }
    // Ensures at least one entry and a start no later than beat 0, which both conversions depend
    // on.
    if (map.empty() || map.front().first > 0)
        map.insert(map.begin(), {0.0, 120.0});
    return map;
}

} // namespace

// Adds up the seconds of each tempo segment up to `beats`. With 120 bpm from beat 0 and 60 from
// beat 4, beat 6 is 4 * 0.5 + 2 * 1 = 4 s. Caller holds the mutex.
double OpaqueMusicSequence::secondsForBeats(MusicTimeStamp beats) const
{
    const auto map = tempoMap(tempoTrack);
    double seconds = 0;
    for (std::size_t i = 0; i < map.size(); ++i) {
        const double from = map[i].first;
        // A segment ends at the next tempo change or at the target, whichever is first; the last
        // segment has no change to end it.
        const double to = i + 1 < map.size() ? std::min(map[i + 1].first, beats) : beats;
        if (to <= from)
            break;
        seconds += (to - from) * 60.0 / map[i].second;
    }
    return seconds;
}

// The inverse walk. With 120 bpm from beat 0 and 60 from beat 4, 4 s is past the first span of 2
// s, so the result is 4 + (4 - 2) * 60 / 60 = beat 6.
MusicTimeStamp OpaqueMusicSequence::beatsForSeconds(double seconds) const
{
    const auto map = tempoMap(tempoTrack);
    double elapsed = 0;
    for (std::size_t i = 0; i < map.size(); ++i) {
        // The last tempo holds for ever, so its infinite span catches whatever is left.
        const double span = i + 1 < map.size() ? (map[i + 1].first - map[i].first) * 60.0 / map[i].second : INFINITY;
        if (seconds <= elapsed + span)
            return map[i].first + (seconds - elapsed) * map[i].second / 60.0;
        elapsed += span;
    }
    // Reached for NaN, which fails each comparison above.
    return 0;
}

AUNode AUNodeRegistryAdd(std::shared_ptr<AUAudioUnit> unit)
{
    std::lock_guard lock(nodeMutex());
    // One above the highest node in use, starting at 1, so 0 stays free to mean no node in a
    // track's destination.
    const AUNode node = nodes().empty() ? 1 : nodes().rbegin()->first + 1;
    nodes()[node] = std::move(unit);
    return node;
}

void AUNodeRegistryRemove(AUNode node)
{
    std::lock_guard lock(nodeMutex());
    nodes().erase(node);
}

// Returns a share of the unit, so it stays alive for the caller even if the node is removed
// meanwhile. An unknown node gives null.
std::shared_ptr<AUAudioUnit> AUNodeRegistryUnit(AUNode node)
{
    std::lock_guard lock(nodeMutex());
    const auto found = nodes().find(node);
    return found == nodes().end() ? nullptr : found->second;
}

OSStatus NewMusicSequence(MusicSequence *outSequence)
{
    if (outSequence == nullptr)
        return kAudio_ParamError;
    *outSequence = new OpaqueMusicSequence;
    (*outSequence)->tempoTrack.sequence = *outSequence;
    return noErr;
}

OSStatus DisposeMusicSequence(MusicSequence sequence)
{
    if (sequence == nullptr)
        return kAudio_ParamError;
    // The tracks go with it, so no player, iterator or track handle may still refer to this
    // sequence.
    delete sequence;
    return noErr;
}

OSStatus MusicSequenceNewTrack(MusicSequence sequence, MusicTrack *outTrack)
{
    if (sequence == nullptr || outTrack == nullptr)
        return kAudio_ParamError;
    std::lock_guard lock(sequence->mutex);
    // Tracks are allocated one by one, so handles already given out stay valid when the vector
    // grows.
    sequence->tracks.push_back(std::make_unique<OpaqueMusicTrack>());
    sequence->tracks.back()->sequence = sequence;
    *outTrack = sequence->tracks.back().get();
    return noErr;
}

OSStatus MusicSequenceDisposeTrack(MusicSequence sequence, MusicTrack track)
{
    if (sequence == nullptr)
        return kAudio_ParamError;
    std::lock_guard lock(sequence->mutex);
    // The tempo track is not in this list, so it cannot be disposed; asking for that gives
    // TrackNotFound, as a null track does.
    const auto found = std::find_if(sequence->tracks.begin(), sequence->tracks.end(),
                                    [&](const auto &own) { return own.get() == track; });
    if (found == sequence->tracks.end())
        return kAudioToolboxErr_TrackNotFound;
    sequence->tracks.erase(found);
    return noErr;
}

OSStatus MusicSequenceGetTrackCount(MusicSequence sequence, std::uint32_t *outCount)
{
    if (sequence == nullptr || outCount == nullptr)
        return kAudio_ParamError;
    std::lock_guard lock(sequence->mutex);
    *outCount = static_cast<std::uint32_t>(sequence->tracks.size());
    return noErr;
}

OSStatus MusicSequenceGetIndTrack(MusicSequence sequence, std::uint32_t index, MusicTrack *outTrack)
{
    if (sequence == nullptr || outTrack == nullptr)
        return kAudio_ParamError;
    std::lock_guard lock(sequence->mutex);
    if (index >= sequence->tracks.size())
        return kAudioToolboxErr_TrackIndexError;
    *outTrack = sequence->tracks[index].get();
    return noErr;
}

// Needs no lock: the tempo track is part of the sequence object and its address does not change.
OSStatus MusicSequenceGetTempoTrack(MusicSequence sequence, MusicTrack *outTrack)
{
    if (sequence == nullptr || outTrack == nullptr)
        return kAudio_ParamError;
    *outTrack = &sequence->tempoTrack;
    return noErr;
}

OSStatus MusicSequenceGetSecondsForBeats(MusicSequence sequence, MusicTimeStamp beats, double *outSeconds)
{
    if (sequence == nullptr || outSeconds == nullptr || !(beats >= 0))
        return kAudio_ParamError;
    std::lock_guard lock(sequence->mutex);
    *outSeconds = sequence->secondsForBeats(beats);
    return noErr;
}

OSStatus MusicSequenceGetBeatsForSeconds(MusicSequence sequence, double seconds, MusicTimeStamp *outBeats)
{
    if (sequence == nullptr || outBeats == nullptr || !(seconds >= 0))
        return kAudio_ParamError;
    std::lock_guard lock(sequence->mutex);
    *outBeats = sequence->beatsForSeconds(seconds);
    return noErr;
}

OSStatus MusicSequenceFileLoad(MusicSequence sequence, const std::filesystem::path &path,
                               MusicSequenceFileTypeID fileType, MusicSequenceLoadFlags flags)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return kAudioFileInvalidFileError;
    // Stream buffer iterators read raw bytes; formatted input would skip those that look like
    // white space.
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    return MusicSequenceFileLoadData(sequence, bytes, fileType, flags);
}

// Standard MIDI is the one format read, and AnyType is taken as that. The load flags are ignored.
OSStatus MusicSequenceFileLoadData(MusicSequence sequence, std::span<const std::uint8_t> data,
                                   MusicSequenceFileTypeID fileType, MusicSequenceLoadFlags)
{
    if (sequence == nullptr)
        return kAudio_ParamError;
    if (fileType != kMusicSequenceFile_MIDIType && fileType != kMusicSequenceFile_AnyType)
        return kAudioToolboxErr_InvalidSequenceType;
    // Held for the whole read, so a playing thread does not see a half-loaded sequence.
    std::lock_guard lock(sequence->mutex);
    return smf::read(data, *sequence);
}

OSStatus MusicSequenceFileCreateData(MusicSequence sequence, MusicSequenceFileTypeID fileType, MusicSequenceFileFlags,
                                     std::int16_t resolution, std::vector<std::uint8_t> *outData)
{
    if (sequence == nullptr || outData == nullptr || resolution < 0)
        return kAudio_ParamError;
    // Unlike loading, AnyType is refused here.
    if (fileType != kMusicSequenceFile_MIDIType)
        return kAudioToolboxErr_InvalidSequenceType;
    // A resolution of 0 picks 480 ticks; a negative one was refused above.
    std::lock_guard lock(sequence->mutex);
    *outData = smf::write(*sequence, resolution == 0 ? 480 : resolution);
    return noErr;
}

OSStatus MusicTrackGetSequence(MusicTrack track, MusicSequence *outSequence)
{
    if (track == nullptr || outSequence == nullptr)
        return kAudio_ParamError;
    *outSequence = track->sequence;
    return noErr;
}

OSStatus MusicTrackNewMIDINoteEvent(MusicTrack track, MusicTimeStamp time, const MIDINoteMessage *message)
{
    return addEvent(track, time, kMusicEventType_MIDINoteMessage, message);
}

OSStatus MusicTrackNewMIDIChannelEvent(MusicTrack track, MusicTimeStamp time, const MIDIChannelMessage *message)
{
    return addEvent(track, time, kMusicEventType_MIDIChannelMessage, message);
}

OSStatus MusicTrackNewMIDIRawDataEvent(MusicTrack track, MusicTimeStamp time, const MIDIRawData *rawData)
{
    return addEvent(track, time, kMusicEventType_MIDIRawData, rawData);
}

OSStatus MusicTrackNewMetaEvent(MusicTrack track, MusicTimeStamp time, const MIDIMetaEvent *metaEvent)
{
    return addEvent(track, time, kMusicEventType_Meta, metaEvent);
}

OSStatus MusicTrackNewExtendedTempoEvent(MusicTrack track, MusicTimeStamp time, double bpm)
{
    // Checked before storing, since tempoMap() would pass over such a value silently. The track is
    // not checked: on a track other than the tempo track the event is kept but does not affect
    // conversions.
    if (!(bpm > 0) || !std::isfinite(bpm))
        return kAudio_ParamError;
    const ExtendedTempoEvent tempo{bpm};
    return addEvent(track, time, kMusicEventType_ExtendedTempo, &tempo);
}

// Removes events that start in [start, end). A note that begins earlier and rings into the range
// stays, and the track length does not change.
OSStatus MusicTrackClear(MusicTrack track, MusicTimeStamp start, MusicTimeStamp end)
{
    if (track == nullptr || !(end >= start))
        return kAudio_ParamError;
    std::lock_guard lock(track->sequence->mutex);
    std::erase_if(track->events, [&](const MusicSequenceEvent &e) { return e.time >= start && e.time < end; });
    return noErr;
}

OSStatus MusicTrackMerge(MusicTrack source, MusicTimeStamp start, MusicTimeStamp end, MusicTrack dest,
                         MusicTimeStamp destTime)
{
    return mergeRange(source, start, end, dest, destTime);
}

OSStatus MusicTrackCopyInsert(MusicTrack source, MusicTimeStamp start, MusicTimeStamp end, MusicTrack dest,
                              MusicTimeStamp destTime)
{
    return mergeRange(source, start, end, dest, destTime);
}

OSStatus MusicTrackGetProperty(MusicTrack track, std::uint32_t propertyID, void *outData, std::uint32_t *ioLength)
{
    if (track == nullptr || outData == nullptr || ioLength == nullptr)
        return kAudio_ParamError;
    std::lock_guard lock(track->sequence->mutex);
    // `*ioLength` is the caller's room on entry and the size written on return. If the room is too
    // small nothing is written and the length stays as it was.
    const auto give = [&](const auto &value) {
        if (*ioLength < sizeof value)
            return kAudio_ParamError;
        std::memcpy(outData, &value, sizeof value);
        *ioLength = sizeof value;
        return noErr;
    };
    switch (propertyID) {
    case kSequenceTrackProperty_LoopInfo:
        return give(track->loopInfo);
    case kSequenceTrackProperty_TrackLength:
        return give(track->length);
    case kSequenceTrackProperty_TimeResolution:
        // The resolution belongs to the sequence, so only its tempo track answers for it.
        if (track != &track->sequence->tempoTrack)
            return kAudio_ParamError;
        return give(track->sequence->resolution);
    default:
        return kAudio_ParamError;
    }
}

OSStatus MusicTrackSetProperty(MusicTrack track, std::uint32_t propertyID, const void *data, std::uint32_t length)
{
    if (track == nullptr || data == nullptr)
        return kAudio_ParamError;
    std::lock_guard lock(track->sequence->mutex);
    // Copied out and checked before it is stored, so a bad value leaves the old loop in place. A
    // count of 0 passes and makes the player loop without end.
    if (propertyID == kSequenceTrackProperty_LoopInfo && length >= sizeof(MusicTrackLoopInfo)) {
        MusicTrackLoopInfo info;
        std::memcpy(&info, data, sizeof info);
        if (!(info.loopDuration >= 0) || info.numberOfLoops < 0)
            return kAudio_ParamError;
        track->loopInfo = info;
        return noErr;
    }
    // May be set shorter than the last event. A looping track then turns back at this point, and a
    // later insert that reaches further stretches the length again.
    if (propertyID == kSequenceTrackProperty_TrackLength && length >= sizeof(MusicTimeStamp)) {
        MusicTimeStamp value = 0;
        std::memcpy(&value, data, sizeof value);
        if (!(value >= 0) || !std::isfinite(value))
            return kAudio_ParamError;
        track->length = value;
        return noErr;
    }
    // Unknown properties, data too short for its type and attempts to set the resolution end here.
    return kAudio_ParamError;
}

OSStatus MusicTrackSetDestNode(MusicTrack track, AUNode node)
{
    // A node must be registered at the moment it is set; 0 clears the destination.
    if (track == nullptr || (node != 0 && AUNodeRegistryUnit(node) == nullptr))
        return kAudioToolboxErr_IllegalTrackDestination;
    std::lock_guard lock(track->sequence->mutex);
    track->destNode = node;
    // A track has one destination at a time, so choosing a node drops the endpoint, and choosing
    // an endpoint drops the node.
    track->destEndpoint = 0;
    return noErr;
}

OSStatus MusicTrackSetDestMIDIEndpoint(MusicTrack track, MIDIEndpointRef endpoint)
{
    if (track == nullptr)
        return kAudioToolboxErr_IllegalTrackDestination;
    std::lock_guard lock(track->sequence->mutex);
    track->destEndpoint = endpoint;
    track->destNode = 0;
    return noErr;
}

OSStatus NewMusicEventIterator(MusicTrack track, MusicEventIterator *outIterator)
{
    if (track == nullptr || outIterator == nullptr)
        return kAudio_ParamError;
    *outIterator = new OpaqueMusicEventIterator{track, 0};
    return noErr;
}

OSStatus DisposeMusicEventIterator(MusicEventIterator iterator)
{
    if (iterator == nullptr)
        return kAudio_ParamError;
    delete iterator;
    return noErr;
}

// Goes to the first event at or after `time`. With events at 0, 2, 2 and 5, seeking 2 gives index
// 1, and seeking 6 gives 4, which is past the end.
OSStatus MusicEventIteratorSeek(MusicEventIterator iterator, MusicTimeStamp time)
{
    if (iterator == nullptr)
        return kAudio_ParamError;
    const auto &events = iterator->track->events;
    iterator->index = static_cast<std::size_t>(
        std::lower_bound(events.begin(), events.end(), time,
                         [](const MusicSequenceEvent &e, double t) { return e.time < t; }) -
        events.begin());
    return noErr;
}

OSStatus MusicEventIteratorNextEvent(MusicEventIterator iterator)
{
    if (iterator == nullptr)
        return kAudio_ParamError;
    // Stepping off the last event succeeds and leaves no current event; only the step after that
    // reports EndOfTrack.
    if (!iterator->current())
        return kAudioToolboxErr_EndOfTrack;
    ++iterator->index;
    return noErr;
}

OSStatus MusicEventIteratorPreviousEvent(MusicEventIterator iterator)
{
    if (iterator == nullptr)
        return kAudio_ParamError;
    if (iterator->index == 0)
        return kAudioToolboxErr_StartOfTrack;
    // With three events and the index at 3, past the end, this lands on index 2, the last event.
    iterator->index = std::min(iterator->index, iterator->track->events.size()) - 1;
    return noErr;
}

OSStatus MusicEventIteratorHasPreviousEvent(MusicEventIterator iterator, bool *outHasPrevious)
{
    if (iterator == nullptr || outHasPrevious == nullptr)
        return kAudio_ParamError;
    *outHasPrevious = iterator->index > 0 && !iterator->track->events.empty();
    return noErr;
}

// Asks for an event after the current one, so it is false on the last event although NextEvent can
// still step past it.
OSStatus MusicEventIteratorHasNextEvent(MusicEventIterator iterator, bool *outHasNext)
{
    if (iterator == nullptr || outHasNext == nullptr)
        return kAudio_ParamError;
    *outHasNext = iterator->index + 1 < iterator->track->events.size();
    return noErr;
}

OSStatus MusicEventIteratorHasCurrentEvent(MusicEventIterator iterator, bool *outHasCurrent)
{
    if (iterator == nullptr || outHasCurrent == nullptr)
        return kAudio_ParamError;
    *outHasCurrent = iterator->current();
    return noErr;
}

OSStatus MusicEventIteratorGetEventInfo(MusicEventIterator iterator, MusicTimeStamp *outTime,
                                        MusicEventType *outType, const void **outData, std::uint32_t *outSize)
{
    if (iterator == nullptr)
        return kAudio_ParamError;
    if (!iterator->current())
        return kAudioToolboxErr_EndOfTrack;
    // The data handed out points into the track's own storage and is good only until that event or
    // the track is changed. Each output may be null if not wanted.
    const auto &event = iterator->track->events[iterator->index];
    if (outTime)
        *outTime = event.time;
    if (outType)
        *outType = event.type;
    if (outData)
        *outData = event.data.empty() ? nullptr : event.data.data();
    if (outSize)
        *outSize = static_cast<std::uint32_t>(event.data.size());
    return noErr;
}

// Replaces type and payload but not the time, so the track stays sorted. The track length is not
// worked out again, even if a note becomes longer.
OSStatus MusicEventIteratorSetEventInfo(MusicEventIterator iterator, MusicEventType type, const void *data)
{
    if (iterator == nullptr || data == nullptr)
        return kAudio_ParamError;
    if (!iterator->current())
        return kAudioToolboxErr_EndOfTrack;
    std::lock_guard lock(iterator->track->sequence->mutex);
    auto &event = iterator->track->events[iterator->index];
    const auto *bytes = static_cast<const std::uint8_t *>(data);
    event.type = type;
    event.data.assign(bytes, bytes + MusicEventPayloadSize(type, data));
    return noErr;
}

// The index stays put and so names the event that followed, or the end if the last was deleted. A
// loop that deletes must not also step forward, or it would skip an event.
OSStatus MusicEventIteratorDeleteEvent(MusicEventIterator iterator)
{
    if (iterator == nullptr)
        return kAudio_ParamError;
    if (!iterator->current())
        return kAudioToolboxErr_EndOfTrack;
    std::lock_guard lock(iterator->track->sequence->mutex);
    auto &events = iterator->track->events;
    events.erase(events.begin() + static_cast<std::ptrdiff_t>(iterator->index));
    return noErr;
}

namespace {

void describeTrack(std::ostream &out, const OpaqueMusicTrack &track)
{
    out << "  length " << track.length << ", loop " << track.loopInfo.loopDuration << " x "
        << track.loopInfo.numberOfLoops << ", " << track.events.size() << " events\n";
    for (const auto &event : track.events) {
        out << "    " << event.time << ": type " << event.type << " [";
        // The cast to int prints each payload byte as a decimal number; uninterpreted, it would
        // come out as a character.
        for (std::size_t i = 0; i < event.data.size(); ++i)
            out << (i ? " " : "") << int(event.data[i]);
        out << "]\n";
    }
}

} // namespace

// Prints the tempo track first, then the others under the index MusicSequenceGetIndTrack() takes.
// The lock is held throughout, so a player on this sequence waits until printing is done.
void CAShow(MusicSequence sequence)
{
    if (sequence == nullptr) {
        std::cout << "MusicSequence: none\n";
        return;
    }
    std::lock_guard lock(sequence->mutex);
    std::cout << "MusicSequence: " << sequence->tracks.size() << " tracks, resolution " << sequence->resolution
              << "\n tempo track\n";
    describeTrack(std::cout, sequence->tempoTrack);
    for (std::size_t i = 0; i < sequence->tracks.size(); ++i) {
        std::cout << " track " << i << "\n";
        describeTrack(std::cout, *sequence->tracks[i]);
    }
}
