/*
 * Drives a system music sequence and the player attached to it, with a wrapper in `tracks` for
 * each event track it loads or makes. The tempo track is not among them: it is fetched from the
 * sequence when needed, and tempo and time signature changes live there. Loading replaces the
 * sequence's content and then rebuilds `tracks` from it; adding or deleting a track changes both.
 * Looping is set track by track, so it is applied again after tracks are loaded or copied in.
 * Without a sequence or player, calls that need one do nothing or return a default.
 */
#include "Sonorix/Sequencing/AppleSequencer/SXAppleSequencer.hpp"

#include "Platform/Foundation/Bundle.hpp"
#include "Sonorix/Internals/SXLog.hpp"

#include <cmath>
#include <fstream>
#include <iterator>

namespace {

// Wraps a beat count with a nominal tempo of 60, not the tempo in force. The code here reads back
// just the `beats` member of such a value.
SXDuration beats(double value)
{
    return SXDuration(value, 60);
}

/// The tempo track's walks log like every track walk when they cannot start.
void deleteWhere(MusicTrack track, const std::function<bool(MusicEventType, const void *)> &pick)
{
    if (!deleteMusicTrackEvents(track, pick))
        SXLog({"Unable to create iterator"});
}

void deleteTimeSignatures(MusicTrack track)
{
    deleteWhere(track, [](MusicEventType type, const void *data) {
        // A meta event's data begins with its type byte, and 0x58 is the time signature type in
        // Standard MIDI Files. Other meta events on the tempo track are kept.
        return type == kMusicEventType_Meta && data != nullptr && static_cast<const std::uint8_t *>(data)[0] == 0x58;
    });
}

} // namespace

// The sequence is made first so that the player can be attached to it. If either call fails, its
// optional stays empty, and the other methods test for that.
SXAppleSequencer::SXAppleSequencer()
{
    MusicSequence made = nullptr;
    if (NewMusicSequence(&made) == noErr && made != nullptr) {
        sequence = made;
        sequencePointer = made;
    }
    MusicPlayer player = nullptr;
    if (NewMusicPlayer(&player) == noErr && player != nullptr) {
        musicPlayer_ = player;
        if (sequence)
            MusicPlayerSetSequence(player, *sequence);
    }
}

SXAppleSequencer::SXAppleSequencer(const std::string &filename) : SXAppleSequencer()
{
    loadMIDIFile(filename);
}

// A file that fails to load still gives a sequencer, one with no tracks, and not a null pointer.
std::shared_ptr<SXAppleSequencer> SXAppleSequencer::fromURL(const std::filesystem::path &fileURL)
{
    auto sequencer = std::make_shared<SXAppleSequencer>();
    sequencer->loadMIDIFile(fileURL);
    return sequencer;
}

SXAppleSequencer::~SXAppleSequencer()
{
    SXLog({"deinit:"});
    // The player goes first because it still refers to the sequence; the tracks go before the
    // sequence that owns them.
    if (musicPlayer_)
        DisposeMusicPlayer(*musicPlayer_);
    if (sequence) {
        for (const auto &track : tracks)
            if (track->internalMusicTrack)
                MusicSequenceDisposeTrack(*sequence, *track->internalMusicTrack);
        DisposeMusicSequence(*sequence);
    }
}

std::optional<MusicTrack> SXAppleSequencer::tempoTrack() const
{
    MusicTrack track = nullptr;
    if (!sequence || MusicSequenceGetTempoTrack(*sequence, &track) != noErr || track == nullptr)
        return std::nullopt;
    return track;
}

void SXAppleSequencer::deleteTempoEvents(MusicTrack track) const
{
    deleteWhere(track, [](MusicEventType type, const void *) { return type == kMusicEventType_ExtendedTempo; });
}

void SXAppleSequencer::preroll()
{
    if (musicPlayer_)
        MusicPlayerPreroll(*musicPlayer_);
}

void SXAppleSequencer::toggleLoop()
{
    if (loopEnabled_)
        disableLooping();
    else
        enableLooping();
}

void SXAppleSequencer::enableLooping()
{
    // Loops over the longest track. In AudioToolbox a loop count of 0 repeats without end.
    setLoopInfo(length(), 0);
    loopEnabled_ = true;
}

void SXAppleSequencer::enableLooping(const SXDuration &loopLength)
{
    setLoopInfo(loopLength, 0);
    loopEnabled_ = true;
}

void SXAppleSequencer::disableLooping()
{
    // `setLoopInfo` turns the flag on, so the flag is cleared after the call; in the other order
    // looping would be reported as enabled after being switched off.
    setLoopInfo(beats(0), 0);
    loopEnabled_ = false;
}

void SXAppleSequencer::setLoopInfo(const SXDuration &duration, int numberOfLoops)
{
    for (const auto &track : tracks)
        track->setLoopInfo(duration, numberOfLoops);
    loopEnabled_ = true;
}

void SXAppleSequencer::setLength(const SXDuration &length)
{
    for (const auto &track : tracks)
        track->setLength(length);
    // The tempo track is not in `tracks`, so its length has to be set separately. The property
    // takes the beat count itself, not the whole duration object.
    if (const auto tempo = tempoTrack())
        MusicTrackSetProperty(*tempo, kSequenceTrackProperty_TrackLength, &length.beats, sizeof length.beats);
}

// The length of the longest track, or 0 with no tracks, paired with the tempo at the player's
// current position. It changes as tracks are added, so callers that need the old value take it
// first.
SXDuration SXAppleSequencer::length() const
{
    double longest = 0;
    for (const auto &track : tracks)
        longest = std::max(longest, track->length());
    return SXDuration(longest, tempo());
}

void SXAppleSequencer::setRate(double rate)
{
    if (musicPlayer_)
        MusicPlayerSetPlayRateScalar(*musicPlayer_, rate);
}

double SXAppleSequencer::rate() const
{
    double value = 1.0;
    if (musicPlayer_)
        MusicPlayerGetPlayRateScalar(*musicPlayer_, &value);
    return value;
}

void SXAppleSequencer::setTempo(double bpm)
{
    double bounded = bpm <= 10 ? 10 : bpm;
    if (bounded > 280)
        bounded = 280;
    // The old tempo events have to go before the new one is added, since the deletion picks every
    // tempo event and would take the new one too.
    const auto tempo = tempoTrack();
    if (!tempo)
        return;
    // Only the tempo events go: time signatures and other meta events stay where they are.
    deleteTempoEvents(*tempo);
    MusicTrackNewExtendedTempoEvent(*tempo, 0, bounded);
}

// Adds to the tempo map without deleting anything, unlike `setTempo`, and applies the same bounds:
// 5 is stored as 10 and 300 as 280.
void SXAppleSequencer::addTempoEventAt(double tempo, const SXDuration &position)
{
    double bounded = tempo <= 10 ? 10 : tempo;
    if (bounded > 280)
        bounded = 280;
    if (const auto track = tempoTrack())
        MusicTrackNewExtendedTempoEvent(*track, position.beats, bounded);
}

double SXAppleSequencer::tempo() const
{
    if (!tempoTrack())
        return 0;
    // The last tempo event at or before the position, whatever lies between.
    const auto events = allTempoEvents();
    const double position = currentPosition().beats;
    double found = 120;
    // Does not stop at the first match: later events overwrite earlier ones as long as they are
    // not past the position. With 100 at beat 0 and 140 at beat 8, beat 7.5 gives 100 and beat 8
    // gives 140.
    for (const auto &[time, bpm] : events)
        if (time <= position)
            found = bpm;
    return found;
}

std::vector<std::pair<double, double>> SXAppleSequencer::allTempoEvents() const
{
    std::vector<std::pair<double, double>> events;
    if (const auto track = tempoTrack())
        iterateMusicTrack(*track, [&](MusicEventIterator, MusicTimeStamp time, MusicEventType type, const void *data,
                                      std::uint32_t, bool &) {
            if (type == kMusicEventType_ExtendedTempo && data != nullptr)
                events.emplace_back(time, static_cast<const ExtendedTempoEvent *>(data)->bpm);
        });
    return events;
}

namespace {

/// The value of the last entry at or before the position; `fallback` before the first.
template <class Value>
Value lastAtOrBefore(const std::vector<std::pair<double, Value>> &entries, double position, Value fallback)
{
    if (entries.empty() || position < entries.front().first)
        return fallback;
    std::size_t at = 0;
    // Needs entries in ascending time order. Steps on while the next entry has already begun, so
    // of several entries at the same time the last one wins. The bound on `at + 1` keeps the final
    // entry in force for all later positions.
    while (at + 1 < entries.size() && position >= entries[at + 1].first)
        ++at;
    return entries[at].second;
}

} // namespace

double SXAppleSequencer::getTempo(double at) const
{
    return lastAtOrBefore(allTempoEvents(), at, 120.0);
}

std::vector<std::pair<double, SXTimeSignature>> SXAppleSequencer::allTimeSignatureEvents() const
{
    std::vector<std::pair<double, SXTimeSignature>> events;
    const auto track = tempoTrack();
    if (!track) {
        SXLog({"Couldn't get tempo track"});
        return events;
    }
    iterateMusicTrack(*track, [&](MusicEventIterator, MusicTimeStamp time, MusicEventType type, const void *data,
                                  std::uint32_t, bool &) {
        if (type != kMusicEventType_Meta || data == nullptr)
            return;
        const auto *meta = static_cast<const MIDIMetaEvent *>(data);
        // The top value and the raw bottom value are the first two data bytes, so a shorter event
        // cannot be read and is skipped.
        if (meta->metaEventType != 0x58 || meta->dataLength < 2)
            return;
        // Standard MIDI Files store the bottom value as a power of two, so 6/8 arrives as the
        // bytes 6 and 3. A raw value with no matching bottom value drops that event and the walk
        // goes on.
        const auto bottom = timeSignatureBottomValueFromRawValue(meta->data[1]);
        if (!bottom) {
            SXLog({"Inavlid time signature bottom value"});
            return;
        }
        events.emplace_back(time, SXTimeSignature{meta->data[0], *bottom});
    });
    return events;
}

SXTimeSignature SXAppleSequencer::getTimeSignature(double at) const
{
    return lastAtOrBefore(allTimeSignatureEvents(), at, SXTimeSignature{});
}

void SXAppleSequencer::addTimeSignatureEvent(double at, const SXTimeSignature &timeSignature,
                                             std::uint8_t ticksPerMetronomeClick,
                                             std::uint8_t thirtySecondNotesPerQuarter, bool clearExistingEvents)
{
    const auto track = tempoTrack();
    if (!track) {
        SXLog({"Couldn't get tempo track"});
        return;
    }
    // Clears the signatures at every position, not just at `at`, and has to come before the new
    // event is added or that one would go too.
    if (clearExistingEvents)
        deleteTimeSignatures(*track);
    // The bottom value is written by a plain cast, so its number has to be the exponent the file
    // format uses, 3 for eighths, and not the 8 itself.
    const std::uint8_t data[4] = {timeSignature.topValue, std::uint8_t(timeSignature.bottomValue),
                                  ticksPerMetronomeClick, thirtySecondNotesPerQuarter};
    const auto bytes = MIDIMetaEventBytes(0x58, data);
    if (MusicTrackNewMetaEvent(*track, at, reinterpret_cast<const MIDIMetaEvent *>(bytes.data())) != noErr)
        SXLog({"Unable to set time signature"});
}

// Converts through the sequence's tempo map. The lookup gets the magnitude and the sign is put
// back afterwards, so at a steady 120 beats per minute, -1 second becomes -2 beats.
SXDuration SXAppleSequencer::duration(double seconds) const
{
    if (!sequence)
        return beats(0);
    MusicTimeStamp value = 0;
    MusicSequenceGetBeatsForSeconds(*sequence, std::fabs(seconds), &value);
    return beats(seconds > 0 ? value : -value);
}

// The inverse of `duration`, with the same handling of the sign.
double SXAppleSequencer::seconds(const SXDuration &duration) const
{
    if (!sequence)
        return 0;
    double value = 0;
    MusicSequenceGetSecondsForBeats(*sequence, std::fabs(duration.beats), &value);
    return duration.beats > 0 ? value : -value;
}

void SXAppleSequencer::play()
{
    if (musicPlayer_)
        MusicPlayerStart(*musicPlayer_);
}

void SXAppleSequencer::stop()
{
    if (musicPlayer_)
        MusicPlayerStop(*musicPlayer_);
}

void SXAppleSequencer::rewind()
{
    if (musicPlayer_)
        MusicPlayerSetTime(*musicPlayer_, 0);
}

void SXAppleSequencer::setTime(double time)
{
    if (musicPlayer_)
        MusicPlayerSetTime(*musicPlayer_, time);
}

bool SXAppleSequencer::isPlaying() const
{
    bool playing = false;
    if (musicPlayer_)
        MusicPlayerIsPlaying(*musicPlayer_, &playing);
    return playing;
}

SXDuration SXAppleSequencer::currentPosition() const
{
    MusicTimeStamp time = 0;
    if (musicPlayer_)
        MusicPlayerGetTime(*musicPlayer_, &time);
    return beats(time);
}

// Folds the player's position, which keeps growing while tracks loop, into one pass of the longest
// track: beat 9 with a length of 4 gives beat 1.
SXDuration SXAppleSequencer::currentRelativePosition() const
{
    auto position = currentPosition();
    position.beats = std::fmod(position.beats, length().beats);
    return position;
}

// Asks the sequence and not `tracks`; AudioToolbox leaves the tempo track out of this count.
int SXAppleSequencer::trackCount() const
{
    std::uint32_t count = 0;
    if (sequence)
        MusicSequenceGetTrackCount(*sequence, &count);
    return int(count);
}

std::uint32_t SXAppleSequencer::timeResolution() const
{
    if (!sequence) {
        SXLog({"Couldn't get sequence for time resolution"});
        return 0;
    }
    const auto track = tempoTrack();
    if (!track) {
        SXLog({"No tempo track for time resolution"});
        return 0;
    }
    // The property is a 16-bit integer, and its size is passed along with it. The result stays 0
    // if the property cannot be read.
    std::int16_t resolution = 0;
    std::uint32_t size = sizeof resolution;
    MusicTrackGetProperty(*track, kSequenceTrackProperty_TimeResolution, &resolution, &size);
    return std::uint32_t(resolution);
}

void SXAppleSequencer::loadMIDIFile(const std::string &filename)
{
    const auto path = Bundle::main()->path(filename, "mid");
    if (!path) {
        SXLog({"No midi file found"});
        return;
    }
    loadMIDIFile(*path);
}

void SXAppleSequencer::loadMIDIFile(const std::filesystem::path &fileURL)
{
    std::ifstream file(fileURL, std::ios::binary);
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // A trial load first: a file that cannot be read leaves the old tracks in place.
    MusicSequence scratch = nullptr;
    OSStatus status = NewMusicSequence(&scratch);
    if (status == noErr) {
        // `file` tells whether the file could be opened; reading through the buffer iterators
        // leaves its state alone, so reaching the end does not count as an error.
        status = file ? MusicSequenceFileLoadData(scratch, bytes, kMusicSequenceFile_MIDIType, 0)
                      : kAudioFileInvalidFileError;
        DisposeMusicSequence(scratch);
    }
    if (status != noErr) {
        SXLog({"error reading midi file url: " + fileURL.string() + ", read status: " + std::to_string(status)});
        return;
    }
    // The old tracks are disposed of before the second load into the real sequence, so the
    // wrappers made by `initTracks` cover the new content and not a mix of both.
    removeTracks();
    if (sequence)
        MusicSequenceFileLoadData(*sequence, bytes, kMusicSequenceFile_MIDIType, 0);
    initTracks();
}

void SXAppleSequencer::addMIDIFileTracks(const std::string &filename, bool useExistingSequencerLength)
{
    SXAppleSequencer other;
    other.loadMIDIFile(filename);
    addMusicTrackNoteData(other, useExistingSequencerLength);
}

void SXAppleSequencer::addMIDIFileTracks(const std::filesystem::path &fileURL, bool useExistingSequencerLength)
{
    SXAppleSequencer other;
    other.loadMIDIFile(fileURL);
    addMusicTrackNoteData(other, useExistingSequencerLength);
}

void SXAppleSequencer::addMusicTrackNoteData(const SXAppleSequencer &from, bool useExistingSequencerLength)
{
    if (isPlaying()) {
        SXLog({"Can't add tracks during playback"});
        return;
    }
    // Taken before the loop, because each track added below can make `length()` longer.
    const auto oldLength = length();
    for (const auto &track : from.tracks) {
        const auto notes = track->getMIDINoteData();
        if (notes.empty())
            continue;
        // Just the notes are copied, into a new track of this sequence; tracks without notes are
        // skipped. A track that cannot be made is passed over and the rest are still copied.
        if (const auto made = newTrack("Unnamed")) {
            made->replaceMIDINoteData(notes);
            if (useExistingSequencerLength)
                made->setLength(oldLength);
        }
    }
    // The new tracks have no loop setting yet, and the longest track may have changed, so looping
    // is applied again to all of them.
    if (loopEnabled_)
        enableLooping();
}

// Appends a wrapper for each track found in the sequence without clearing `tracks`, so calling it
// with wrappers already in place would list those tracks twice.
void SXAppleSequencer::initTracks()
{
    if (sequence) {
        std::uint32_t count = 0;
        MusicSequenceGetTrackCount(*sequence, &count);
        for (std::uint32_t i = 0; i < count; ++i) {
            MusicTrack track = nullptr;
            if (MusicSequenceGetIndTrack(*sequence, i, &track) == noErr && track != nullptr)
                tracks.push_back(std::make_shared<SXMusicTrack>(track, "InitializedTrack"));
        }
    }
    if (loopEnabled_)
        enableLooping();
}

void SXAppleSequencer::removeTracks()
{
    if (sequence) {
        if (const auto tempo = tempoTrack()) {
            // Uses `length()`, so it has to run while `tracks` is still filled. The clear reaches
            // just to the end of the longest track; the two deletions after it also take time
            // signatures and tempo events that lie beyond.
            MusicTrackClear(*tempo, 0, length().beats);
            deleteTimeSignatures(*tempo);
            deleteTempoEvents(*tempo);
        }
        // The handles are read from the wrappers, so the tracks are disposed of before `tracks` is
        // cleared.
        for (const auto &track : tracks)
            if (track->internalMusicTrack)
                MusicSequenceDisposeTrack(*sequence, *track->internalMusicTrack);
    }
    tracks.clear();
}

std::shared_ptr<SXMusicTrack> SXAppleSequencer::newTrack(const std::string &name)
{
    MusicTrack track = nullptr;
    if (!sequence || MusicSequenceNewTrack(*sequence, &track) != noErr || track == nullptr)
        return nullptr; // never an older, unrelated track
    tracks.push_back(std::make_shared<SXMusicTrack>(track, name));
    return tracks.back();
}

void SXAppleSequencer::deleteTrack(int trackIndex)
{
    if (isPlaying()) {
        SXLog({"Can't delete sequencer track during playback"});
        return;
    }
    // The range is tested before the index is used. The index counts within `tracks`, and a
    // wrapper without a system track is refused as well.
    if (trackIndex < 0 || trackIndex >= int(tracks.size()) || !tracks[std::size_t(trackIndex)]->internalMusicTrack) {
        SXLog({"Can't get track for index"});
        return;
    }
    if (!sequence) {
        SXLog({"Can't get sequence"});
        return;
    }
    // The handle comes from the wrapper, so the system track is disposed of before the wrapper is
    // erased.
    MusicSequenceDisposeTrack(*sequence, *tracks[std::size_t(trackIndex)]->internalMusicTrack);
    tracks.erase(tracks.begin() + trackIndex);
}

void SXAppleSequencer::clearRange(const SXDuration &start, const SXDuration &duration)
{
    for (const auto &track : tracks)
        track->clearRange(start, duration);
}

void SXAppleSequencer::setGlobalMIDIOutput(MIDIEndpointRef endpoint)
{
    for (const auto &track : tracks)
        track->setMIDIOutput(endpoint);
}

std::optional<std::vector<std::uint8_t>> SXAppleSequencer::genData() const
{
    if (!sequence)
        return std::nullopt;
    std::vector<std::uint8_t> data;
    if (MusicSequenceFileCreateData(*sequence, kMusicSequenceFile_MIDIType, kMusicSequenceFileFlags_EraseFile, 480,
                                    &data) != noErr) {
        SXLog({"error creating MusicSequence Data"});
        return std::nullopt;
    }
    // An export that succeeds but holds no bytes is reported in the same way as a failed one.
    if (data.empty())
        return std::nullopt;
    return data;
}

void SXAppleSequencer::debug() const
{
    if (sequencePointer)
        CAShow(*sequencePointer);
}

// The grid points on either side of the position within the loop, `q` beats apart. With a length
// of 4, `q` of 1 and the position at 3.25, the previous point is 3.25 - 0.25 = 3, and the next is
// 4, which wraps to 0.
std::vector<SXDuration> SXAppleSequencer::quantizedPositions(double q) const
{
    const double r = currentRelativePosition().beats;
    const double previous = std::fmod(r - std::fmod(r, q), length().beats);
    const double next = std::fmod(previous + q, length().beats);
    return {beats(previous), beats(next)};
}

SXDuration SXAppleSequencer::previousQuantizedPosition(double q) const
{
    return quantizedPositions(q)[0];
}

SXDuration SXAppleSequencer::nextQuantizedPosition(double q) const
{
    return quantizedPositions(q)[1];
}

// With a length of 4 and `q` of 1, position 3.6 is 0.6 from the point at 3 and 0.4 from the one at
// 4, so the result is the wrapped point 0. A tie, as at 3.5, goes to the next point.
SXDuration SXAppleSequencer::nearestQuantizedPosition(double q) const
{
    const double r = currentRelativePosition().beats;
    const auto positions = quantizedPositions(q);
    const double previous = positions[0].beats;
    // Measured to the grid point after `previous`, not to `next`, which wraps to the loop
    // start in the loop's last step.
    return (r - previous) < (previous + q - r) ? positions[0] : positions[1];
}
