/*
 * Keeps a pair of system music tracks: a working one that edits go to, and a backup that
 * resetToInit merges back. One walk function drives the event iterator and hands each event to a
 * callback; the selective deletes, the note listing and the note cutting in setLength are built on
 * it. The constructors set up both handles and throw when a sequence or track cannot be had, while
 * later calls check the working handle and log or return quietly without it. Positions and lengths
 * reach the system calls as beats, so the tempo of an SXDuration plays no part in them.
 */
#include "Sonorix/Sequencing/AppleSequencer/SXMusicTrack.hpp"

#include "Sonorix/Internals/SXLog.hpp"
#include "Sonorix/Sequencing/AppleSequencer/SXAppleSequencer.hpp"

#include <cstring>
#include <stdexcept>

namespace {

SXDuration beats(double value)
{
    // At tempo 60 one beat lasts one second, so the durations that getMIDINoteData returns convert
    // to seconds on that basis, whatever tempo the sequence plays at.
    return SXDuration(value, 60);
}

// Copies the bytes out instead of casting the pointer, so the payload needs no particular
// alignment. The caller must have checked that data is not null and that the event is a note.
MIDINoteMessage noteAt(const void *data)
{
    MIDINoteMessage note;
    std::memcpy(&note, data, sizeof note);
    return note;
}

// Throws for a null sequencer, an unset sequence or a null handle alike. It is called from the
// constructors, so a failure there leaves no half-built track behind.
MusicSequence sequenceOf(const std::shared_ptr<SXAppleSequencer> &sequencer)
{
    if (!sequencer || !sequencer->sequence || *sequencer->sequence == nullptr)
        throw std::runtime_error("no sequence for the music track");
    return *sequencer->sequence;
}

MusicTrack newTrackIn(MusicSequence sequence)
{
    MusicTrack track = nullptr;
    if (MusicSequenceNewTrack(sequence, &track) != noErr || track == nullptr)
        throw std::runtime_error("no track for the music track");
    return track;
}

} // namespace

bool walkMusicTrack(MusicTrack track, const SXMusicTrackEventHandler &handler)
{
    MusicEventIterator iterator = nullptr;
    if (NewMusicEventIterator(track, &iterator) != noErr || iterator == nullptr)
        return false;
    bool hasCurrent = false;
    MusicEventIteratorHasCurrentEvent(iterator, &hasCurrent);
    while (hasCurrent) {
        // Declared inside the loop so that each event starts from blank values and cannot show the
        // previous event's payload.
        MusicTimeStamp time = 0;
        MusicEventType type = 0;
        const void *data = nullptr;
        std::uint32_t size = 0;
        MusicEventIteratorGetEventInfo(iterator, &time, &type, &data, &size);
        bool deleted = false;
        handler(iterator, time, type, data, size, deleted);
        // Deleting an event already moves the iterator to the one after it. With events A, B and
        // C, deleting A leaves it on B, and a further step would skip B. A handler that deletes
        // must therefore set the flag.
        if (!deleted)
            MusicEventIteratorNextEvent(iterator);
        MusicEventIteratorHasCurrentEvent(iterator, &hasCurrent);
    }
    DisposeMusicEventIterator(iterator);
    return true;
}

void iterateMusicTrack(MusicTrack track, const SXMusicTrackEventHandler &handler)
{
    if (!walkMusicTrack(track, handler))
        SXLog({"Unable to create iterator"});
}

SXMusicTrack::SXMusicTrack(const std::string &name) : sequencer(std::make_shared<SXAppleSequencer>()), name_(name)
{
    // Both tracks go into the same sequence, and the backup starts out empty. nameTrack
    // dereferences the working handle, so it has to come after the handle is set.
    const auto sequence = sequenceOf(sequencer);
    internalMusicTrack = newTrackIn(sequence);
    initMusicTrack = newTrackIn(sequence);
    trackPointer = internalMusicTrack;
    initTrackPointer = initMusicTrack;
    nameTrack();
}

SXMusicTrack::SXMusicTrack(MusicTrack musicTrack, const std::string &name)
    : internalMusicTrack(musicTrack), sequencer(std::make_shared<SXAppleSequencer>()), name_(name)
{
    // The name event is written before the backup is taken, so the backup carries it too. The new
    // sequencer holds only the backup: nothing here keeps the sequence of the wrapped track alive,
    // which is up to the caller.
    trackPointer = internalMusicTrack;
    nameTrack();
    takeBackup(sequenceOf(sequencer));
}

SXMusicTrack::SXMusicTrack(MusicTrack musicTrack, std::shared_ptr<SXAppleSequencer> owner)
    : internalMusicTrack(musicTrack), sequencer(std::move(owner))
{
    trackPointer = internalMusicTrack;
    // Reads the member, because owner has been moved from by now. No name event is written, and
    // name_ keeps its default.
    takeBackup(sequenceOf(sequencer));
}

void SXMusicTrack::nameTrack()
{
    // Type 0x03 is the track name in the standard MIDI file format. The event has a variable
    // length, so it is built as a byte buffer that must outlive the call below. It is added at
    // beat 0 and replaces no name event already there.
    const auto bytes = MIDIMetaEventBytes(
        0x03, std::span(reinterpret_cast<const std::uint8_t *>(name_.data()), name_.size()));
    if (MusicTrackNewMetaEvent(*internalMusicTrack, 0, reinterpret_cast<const MIDIMetaEvent *>(bytes.data())) != noErr)
        SXLog({"Unable to name Track"});
}

void SXMusicTrack::takeBackup(MusicSequence into)
{
    initMusicTrack = newTrackIn(into);
    initTrackPointer = initMusicTrack;
    // Length is read from the working track, so the whole of it is copied. Called from a
    // constructor, length() resolves to this class's version even when a derived class overrides
    // it.
    MusicTrackMerge(*internalMusicTrack, 0, length(), *initMusicTrack, 0);
}

// An absent handle and a null one both count as length 0, which lets callers use the result as a
// range end without checking first.
double SXMusicTrack::lengthOf(const std::optional<MusicTrack> &track)
{
    if (!track || *track == nullptr)
        return 0;
    MusicTimeStamp value = 0;
    std::uint32_t size = sizeof value;
    MusicTrackGetProperty(*track, kSequenceTrackProperty_TrackLength, &value, &size);
    return value;
}

void SXMusicTrack::setLengthOf(MusicTrack track, double value)
{
    MusicTrackSetProperty(track, kSequenceTrackProperty_TrackLength, &value, sizeof value);
}

double SXMusicTrack::length() const
{
    return lengthOf(internalMusicTrack);
}

double SXMusicTrack::initLength() const
{
    return lengthOf(initMusicTrack);
}

void SXMusicTrack::setNodeOutput(AUNode node)
{
    if (internalMusicTrack)
        MusicTrackSetDestNode(*internalMusicTrack, node);
}

void SXMusicTrack::setMIDIOutput(MIDIEndpointRef endpoint)
{
    if (internalMusicTrack)
        MusicTrackSetDestMIDIEndpoint(*internalMusicTrack, endpoint);
}

void SXMusicTrack::setLoopInfo(const SXDuration &duration, int numberOfLoops)
{
    if (!internalMusicTrack)
        return;
    const MusicTrackLoopInfo info{duration.beats, numberOfLoops};
    MusicTrackSetProperty(*internalMusicTrack, kSequenceTrackProperty_LoopInfo, &info, sizeof info);
}

// Changes the length property alone. Unlike setLength, it neither moves events nor shortens notes
// that ring past the new end.
void SXMusicTrack::setLengthSoft(const SXDuration &duration)
{
    if (internalMusicTrack)
        setLengthOf(*internalMusicTrack, duration.beats);
}

// Sets the length, then passes the events through a scratch track and shortens notes that cross
// the new end. Both early returns come before the track is touched, so a failure there leaves its
// events and length as they were.
void SXMusicTrack::setLength(const SXDuration &duration)
{
    const double L = duration.beats;
    MusicSequence scratch = nullptr;
    if (NewMusicSequence(&scratch) != noErr || scratch == nullptr) {
        SXLog({"Unable to create temp sequence in setLength"});
        return;
    }
    MusicTrack held = nullptr;
    if (MusicSequenceNewTrack(scratch, &held) != noErr || !internalMusicTrack) {
        SXLog({"internalMusicTrack does not exist"});
        DisposeMusicSequence(scratch);
        return;
    }
    const auto track = *internalMusicTrack;
    setLengthOf(track, L);
    if (isNotEmpty()) {
        // From the clear until the copy back, the scratch track holds the only copy of these
        // events, so it must not be disposed of earlier. The track is cleared first because
        // otherwise the events copied back would join the ones still there.
        MusicTrackCopyInsert(track, 0, L, held, 0);
        clear();
        setLengthOf(track, L);
        MusicTrackCopyInsert(held, 0, L, track, 0);
        // The walk has no way to stop early, so after a null payload this flag turns the remaining
        // calls into no-ops and later notes stay uncut.
        bool broken = false;
        const bool walked = walkMusicTrack(track, [&](MusicEventIterator iterator, MusicTimeStamp time,
                                                      MusicEventType type, const void *data, std::uint32_t, bool &) {
            if (broken || type != kMusicEventType_MIDINoteMessage)
                return;
            if (data == nullptr) {
                SXLog({"Problem with raw midi note message"});
                broken = true;
                return;
            }
            const auto note = noteAt(data);
            // Only a note that starts before the length can be cut to end at it; one at or
            // after it would get a negative duration.
            if (time < L && L < time + double(note.duration)) {
                // With L = 4, a note at beat 3 lasting 2 would end at 5 and is cut to 4 - 3 = 1.
                // One at beat 3 lasting 1 ends exactly at 4 and is left alone. The release
                // velocity of a cut note becomes 0.
                const MIDINoteMessage cut{note.channel, note.note, note.velocity, 0, float(L - time)};
                MusicEventIteratorSetEventInfo(iterator, kMusicEventType_MIDINoteMessage, &cut);
            }
        });
        if (!walked)
            SXLog({"Unable to create iterator in setLength"});
    } else {
        setLengthOf(track, L);
    }
    DisposeMusicSequence(scratch);
}

void SXMusicTrack::clear()
{
    if (!internalMusicTrack) {
        SXLog({"internalMusicTrack does not exist"});
        return;
    }
    // Meta events go through the iterator, which does not depend on the track length. The check
    // that follows then sees whether anything else is left, since a name event alone already makes
    // a track not empty.
    clearMetaEvents();
    if (isNotEmpty())
        MusicTrackClear(*internalMusicTrack, 0, length());
}

void SXMusicTrack::clearMetaEvents()
{
    clearHelper(kMusicEventType_Meta, "clearMetaEvents");
}

void SXMusicTrack::clearSysExEvents()
{
    // Raw data is the event type that addSysEx inserts.
    clearHelper(kMusicEventType_MIDIRawData, "clearSysExEvents");
}

bool deleteMusicTrackEvents(MusicTrack track, const std::function<bool(MusicEventType type, const void *data)> &pick)
{
    return walkMusicTrack(track, [&](MusicEventIterator iterator, MusicTimeStamp, MusicEventType type,
                                     const void *data, std::uint32_t, bool &deleted) {
        // The test runs before the delete because data points at the event's own payload.
        if (pick(type, data)) {
            MusicEventIteratorDeleteEvent(iterator);
            deleted = true;
        }
    });
}

void SXMusicTrack::clearHelper(MusicEventType eventType, const std::string &from)
{
    if (!internalMusicTrack) {
        SXLog({"internalMusicTrack does not exist"});
        return;
    }
    if (!deleteMusicTrackEvents(*internalMusicTrack, [&](MusicEventType type, const void *) { return type == eventType; }))
        SXLog({"Unable to create iterator in " + from});
}

void SXMusicTrack::clearNote(std::uint8_t note)
{
    if (!internalMusicTrack) {
        SXLog({"internalMusicTrack does not exist"});
        return;
    }
    const auto picks = [&](MusicEventType type, const void *data) {
        // The type is tested first, since only a note event's payload may be read as a note. The
        // channel is not compared, so the note number is removed on all channels.
        return type == kMusicEventType_MIDINoteMessage && data != nullptr && noteAt(data).note == note;
    };
    if (!deleteMusicTrackEvents(*internalMusicTrack, picks))
        SXLog({"Unable to create iterator in clearNote"});
}

// Events of every type count, a track name included. Without a handle or an iterator the answer is
// true, which makes clear and clearRange skip their work.
bool SXMusicTrack::isEmpty() const
{
    if (!internalMusicTrack) {
        SXLog({"internalMusicTrack does not exist"});
        return true;
    }
    MusicEventIterator iterator = nullptr;
    if (NewMusicEventIterator(*internalMusicTrack, &iterator) != noErr) {
        SXLog({"Unable to create iterator in isEmpty"});
        return true;
    }
    bool hasCurrent = false;
    MusicEventIteratorHasCurrentEvent(iterator, &hasCurrent);
    DisposeMusicEventIterator(iterator);
    return !hasCurrent;
}

void SXMusicTrack::clearRange(const SXDuration &start, const SXDuration &duration)
{
    if (!internalMusicTrack) {
        SXLog({"internalMusicTrack does not exist"});
        return;
    }
    // The second bound is an end, not a length: start 2 with duration 3 clears from beat 2 to beat
    // 5. Later events keep their positions.
    if (isNotEmpty())
        MusicTrackClear(*internalMusicTrack, start.beats, start.beats + duration.beats);
}

void SXMusicTrack::add(std::uint8_t noteNumber, std::uint8_t velocity, const SXDuration &position,
                       const SXDuration &duration, std::uint8_t channel)
{
    if (!internalMusicTrack) {
        SXLog({"internalMusicTrack does not exist"});
        return;
    }
    // The fourth field is the release velocity. The duration is narrowed to a float, while the
    // position stays a double.
    const MIDINoteMessage note{channel, noteNumber, velocity, 0, float(duration.beats)};
    MusicTrackNewMIDINoteEvent(*internalMusicTrack, position.beats, &note);
}

void SXMusicTrack::add(const SXMIDINoteData &data)
{
    add(data.noteNumber, data.velocity, data.position, data.duration, data.channel);
}

void SXMusicTrack::replaceMIDINoteData(const std::vector<SXMIDINoteData> &noteData)
{
    // Clears the range whatever the event type, so controllers, bends and other events in it go
    // along with the notes. An empty list just leaves the range cleared.
    clearRange(beats(0), beats(length()));
    for (const auto &note : noteData)
        add(note);
}

void SXMusicTrack::addChannelMessage(std::uint8_t status, std::uint8_t data1, std::uint8_t data2,
                                     const SXDuration &position)
{
    if (!internalMusicTrack) {
        SXLog({"internalMusicTrack does not exist"});
        return;
    }
    const MIDIChannelMessage message{status, data1, data2, 0};
    MusicTrackNewMIDIChannelEvent(*internalMusicTrack, position.beats, &message);
}

void SXMusicTrack::addController(std::uint8_t controller, std::uint8_t value, const SXDuration &position,
                                 std::uint8_t channel)
{
    // The high half of the status byte is the message kind and the low half the channel, so
    // channel 2 gives 0xB2. The mask keeps a larger channel from changing the kind: 17 becomes 1.
    addChannelMessage(std::uint8_t(0xB0 | (channel & 0x0F)), controller, value, position);
}

void SXMusicTrack::addAftertouch(std::uint8_t noteNumber, std::uint8_t pressure, const SXDuration &position,
                                 std::uint8_t channel)
{
    addChannelMessage(std::uint8_t(0xA0 | (channel & 0x0F)), noteNumber, pressure, position);
}

void SXMusicTrack::addChannelAftertouch(std::uint8_t pressure, const SXDuration &position, std::uint8_t channel)
{
    // Channel pressure has a single data byte, so the second one is 0.
    addChannelMessage(std::uint8_t(0xD0 | (channel & 0x0F)), pressure, 0, position);
}

void SXMusicTrack::addPitchBend(int value, const SXDuration &position, std::uint8_t channel)
{
    // A bend is a 14-bit number from 0 to 16383, sent low seven bits first. 10000 becomes 16 and
    // 78, as 78 * 128 + 16 = 10000. Higher bits are dropped.
    addChannelMessage(std::uint8_t(0xE0 | (channel & 0x0F)), std::uint8_t(value & 0x7F),
                      std::uint8_t((value >> 7) & 0x7F), position);
}

void SXMusicTrack::resetPitchBend(const SXDuration &position, std::uint8_t channel)
{
    // 8192 is the middle of the range, meaning no bend, and goes out as the bytes 0 and 64.
    addPitchBend(8192, position, channel);
}

void SXMusicTrack::addSysEx(const std::vector<std::uint8_t> &data, const SXDuration &position)
{
    if (!internalMusicTrack) {
        SXLog({"internalMusicTrack does not exist"});
        return;
    }
    const auto bytes = MIDIRawDataBytes(data);
    if (MusicTrackNewMIDIRawDataEvent(*internalMusicTrack, position.beats,
                                      reinterpret_cast<const MIDIRawData *>(bytes.data())) != noErr)
        SXLog({"Unable to insert raw midi data"});
}

std::vector<SXMIDINoteData> SXMusicTrack::getMIDINoteData() const
{
    std::vector<SXMIDINoteData> notes;
    if (!internalMusicTrack)
        return notes;
    iterateMusicTrack(*internalMusicTrack, [&](MusicEventIterator, MusicTimeStamp time, MusicEventType type,
                                               const void *data, std::uint32_t, bool &) {
        if (type != kMusicEventType_MIDINoteMessage)
            return;
        if (data == nullptr) {
            SXLog({"Problem with raw midi note message"});
            return;
        }
        const auto note = noteAt(data);
        // The fields are filled by position, and duration comes before position. Both have the
        // same type, so swapping them would still compile. An event with a null payload is skipped
        // and the listing goes on.
        notes.push_back({note.note, note.velocity, note.channel, beats(double(note.duration)), beats(time)});
    });
    return notes;
}

void SXMusicTrack::copyAndMergeTo(const SXMusicTrack &other) const
{
    if (!internalMusicTrack || !other.internalMusicTrack) {
        SXLog({"internalMusicTrack does not exist"});
        return;
    }
    // A merge overlays: what the other track already holds stays. The range is this track's
    // length, not the other's.
    MusicTrackMerge(*internalMusicTrack, 0, length(), *other.internalMusicTrack, 0);
}

std::shared_ptr<SXMusicTrack> SXMusicTrack::copyOf() const
{
    // The copy gets its own sequencer and name event, and the merge then adds the source's events,
    // meta events included. Only the copy's working track is filled.
    auto copy = std::make_shared<SXMusicTrack>("Unnamed");
    if (internalMusicTrack)
        MusicTrackMerge(*internalMusicTrack, 0, length(), *copy->internalMusicTrack, 0);
    return copy;
}

void SXMusicTrack::resetToInit()
{
    const double backupLength = initLength();
    clear();
    if (!initMusicTrack)
        return;
    // This has to precede the merge, which takes its range from length(). With a backup of 8 beats
    // the working track is set to 8, and beats 0 to 8 are merged back. Without a backup handle the
    // track simply stays cleared.
    setLength(beats(backupLength));
    setLengthOf(*initMusicTrack, backupLength);
    if (internalMusicTrack)
        MusicTrackMerge(*initMusicTrack, 0, length(), *internalMusicTrack, 0);
}
