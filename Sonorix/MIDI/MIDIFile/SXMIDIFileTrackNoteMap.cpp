/*
 * Pairs the note-on and note-off events of one MIDI file track into timed notes, and answers
 * pitch, length and tempo questions from that track and its file. Creation has two steps: the
 * constructor picks the track and opens the ports, then `make` registers the listeners once a
 * shared pointer owns the map. Tempo and beat callbacks arrive at the relay, which passes them on
 * only while the map is alive. The pitch and end queries each run `noteList` again, so an override
 * of it changes them too.
 */
#include "Sonorix/MIDI/MIDIFile/SXMIDIFileTrackNoteMap.hpp"

#include "Sonorix/Internals/SXManager.hpp"
#include "Sonorix/MIDI/SXMIDI.hpp"

#include <algorithm>
#include <map>
#include <utility>

/// Stands for the map in its listeners' observer lists, holding it weakly.
class SXMIDIFileTrackNoteMap::Relay : public SXMIDITempoObserver, public SXMIDIBeatObserver {
  public:
    explicit Relay(std::weak_ptr<SXMIDIFileTrackNoteMap> map) : map_(std::move(map)) {}

    void midiClockLeaderMode() override
    {
        with([](auto &m) { m.midiClockLeaderMode(); });
    }
    void midiClockLeaderEnabled() override
    {
        with([](auto &m) { m.midiClockLeaderEnabled(); });
    }
    void receivedTempo(double bpm, const std::string &label) override
    {
        with([&](auto &m) { m.receivedTempo(bpm, label); });
    }
    void preparePlay(bool c) override
    {
        with([&](auto &m) { m.preparePlay(c); });
    }
    void startFirstBeat(bool c) override
    {
        with([&](auto &m) { m.startFirstBeat(c); });
    }
    void stopSRT() override
    {
        with([](auto &m) { m.stopSRT(); });
    }
    void receivedBeatEvent(std::uint64_t beat) override
    {
        with([&](auto &m) { m.receivedBeatEvent(beat); });
    }
    void receivedQuantum(std::uint64_t time, std::uint8_t quarterNote, std::uint64_t beat,
                         std::uint64_t quantum) override
    {
        with([&](auto &m) { m.receivedQuantum(time, quarterNote, beat, quantum); });
    }
    void receivedQuarterNoteBeat(std::uint8_t quarterNote) override
    {
        with([&](auto &m) { m.receivedQuarterNoteBeat(quarterNote); });
    }

  private:
    // The lock is held for the whole call, so the map cannot be destroyed halfway through a
    // callback. Once the map is gone, the callback does nothing.
    template <class F> void with(F &&f)
    {
        if (auto map = map_.lock())
            f(*map);
    }
    std::weak_ptr<SXMIDIFileTrackNoteMap> map_;
};

std::shared_ptr<SXMIDIFileTrackNoteMap> SXMIDIFileTrackNoteMap::make(const SXMIDIFile &midiFile, int trackNum)
{
    // The constructor is protected, which `std::make_shared` could not reach, hence the plain
    // `new`.
    std::shared_ptr<SXMIDIFileTrackNoteMap> map(new SXMIDIFileTrackNoteMap(midiFile, trackNum));
    // Must follow the line above: inside the constructor `weak_from_this()` is still empty, and a
    // relay built from it would never forward anything.
    map->registerWithListeners();
    return map;
}

// Brings `trackNum` into range instead of failing: with 3 tracks, -1 selects track 0 and 7 selects
// track 2. With no tracks, `midiTrack_` and `trackNum_` stay absent, yet the ports are still
// opened.
SXMIDIFileTrackNoteMap::SXMIDIFileTrackNoteMap(const SXMIDIFile &midiFile, int trackNum)
    : midiFile_(midiFile), midi_(SXManager::midi()), tempoListener_(SXMIDITempoListener::make(0.98, 1))
{
    // A local copy, so moving a track out of it leaves the caller's file untouched.
    auto tracks = midiFile.tracks();
    const int n = static_cast<int>(tracks.size());
    if (n == 0) {
        SXLog({"No Tracks in the MIDI File"}, SXLogCategory::midi());
    } else if (trackNum < 0) {
        midiTrack_ = std::move(tracks.front());
        trackNum_ = 0;
    } else if (trackNum < n) {
        midiTrack_ = std::move(tracks[std::size_t(trackNum)]);
        trackNum_ = trackNum;
    } else {
        midiTrack_ = std::move(tracks.back());
        trackNum_ = n - 1;
    }
    midi_->createVirtualPorts();
    midi_->openInput(MIDIUniqueID(1));
    midi_->openOutput(MIDIUniqueID(1));
}

void SXMIDIFileTrackNoteMap::registerWithListeners()
{
    midi_->addListener(tempoListener_);
    relay_ = std::make_shared<Relay>(weak_from_this());
    // The clock listener may be absent; then the relay observes the tempo listener alone.
    if (auto clock = tempoListener_->clockListener)
        clock->addObserver(relay_);
    tempoListener_->addObserver(relay_);
}

SXMIDIFileTrackNoteMap::~SXMIDIFileTrackNoteMap()
{
    midi_->removeListener(*tempoListener_);
    // Null if registration never ran. By this point the relay's weak pointer has expired, so a
    // callback arriving during destruction is dropped.
    if (relay_) {
        tempoListener_->removeObserver(*relay_);
        if (auto clock = tempoListener_->clockListener)
            clock->removeObserver(*relay_);
    }
}

std::vector<std::shared_ptr<SXMIDINoteDuration>> SXMIDIFileTrackNoteMap::noteList() const
{
    std::vector<std::shared_ptr<SXMIDINoteDuration>> notes;
    // Times need ticks per beat; a frames-per-second file has none, and gives no notes.
    const auto ticks = midiFile_ ? midiFile_->ticksPerBeat() : std::nullopt;
    if (!midiTrack_ || !ticks || *ticks <= 0)
        return notes;
    // Start time of each sounding note, by note number. A repeated note-on overwrites the earlier
    // start, and a note still open at the end of the track yields nothing.
    std::map<int, double> open;
    std::uint8_t noteOnStatus = 0;
    std::uint8_t noteOffStatus = 0;
    for (const auto &event : midiTrack_->channelEvents()) {
        const auto data = event.data();
        if (data.empty())
            continue;
        const std::uint8_t b = data[0];
        // The first note-on met fixes the status for the whole pass: after 0x91, events with 0x90
        // are skipped. Note-off is fixed the same way below.
        if (noteOnStatus == 0 && b >= 0x90 && b <= 0x9F)
            noteOnStatus = b;
        if (noteOffStatus == 0 && b >= 0x80 && b <= 0x8F)
            noteOffStatus = b;
        if (b != noteOnStatus && b != noteOffStatus)
            continue;
        // An event without a note number names no note.
        if (data.size() < 2)
            continue;
        const int note = data[1];
        // An event without a position counts as lying at 0. Position 960 with 480 ticks per beat
        // gives 2.0.
        const double t = event.positionInBeats.value_or(0.0) / *ticks;
        // A note-on with velocity 0 ends its note, as MIDI defines: 90 3C 40 starts note 60 and 90
        // 3C 00 ends it. A missing velocity byte counts as a start.
        const bool starts = b == noteOnStatus && (data.size() < 3 || data[2] != 0);
        if (starts) {
            open[note] = t;
            continue;
        }
        // An end without a matching start is ignored. Erasing the entry keeps a second note-off
        // from producing the note twice.
        if (auto it = open.find(note); it != open.end()) {
            notes.push_back(std::make_shared<SXMIDINoteDuration>(it->second, t, note));
            open.erase(it);
        }
    }
    return notes;
}

int SXMIDIFileTrackNoteMap::loNote() const
{
    auto notes = noteList();
    // Also keeps the dereference below away from the end iterator of an empty list.
    if (notes.size() < 2)
        return 0;
    return (*std::min_element(notes.begin(), notes.end(),
                              [](const auto &a, const auto &b) { return a->noteNum < b->noteNum; }))
        ->noteNum;
}

int SXMIDIFileTrackNoteMap::hiNote() const
{
    auto notes = noteList();
    if (notes.size() < 2)
        return 0;
    return (*std::max_element(notes.begin(), notes.end(),
                              [](const auto &a, const auto &b) { return a->noteNum < b->noteNum; }))
        ->noteNum;
}

// Notes from 60 to 72 give 13. With fewer than two notes both bounds are 0, so the result is 1,
// never 0. Each call walks the track twice, once per bound.
int SXMIDIFileTrackNoteMap::noteRange() const
{
    return hiNote() - loNote() + 1;
}

double SXMIDIFileTrackNoteMap::currentTempo() const
{
    std::vector<SXMIDIMetaEvent> metaEvents;
    // The file's tempo track takes precedence. If it exists but has no tempo event, the result is
    // 120 and this map's own track is not consulted.
    if (auto tempoTrack = midiFile_ ? midiFile_->tempoTrack() : std::nullopt)
        metaEvents = tempoTrack->metaEvents();
    else if (midiTrack_)
        metaEvents = midiTrack_->metaEvents();
    for (const auto &meta : metaEvents) {
        const auto data = meta.data();
        // The layout is FF 51 03 and then three bytes, most significant first, giving microseconds
        // per quarter note. 07 A1 20 is 500000, so 60000000 / 500000 = 120 beats per minute. The
        // size test covers index 5.
        if (data.size() > 5 && data[1] == 0x51) {
            const std::uint32_t v = std::uint32_t(data[3]) << 16 | std::uint32_t(data[4]) << 8 | data[5];
            // A zero tempo would put the cursor nowhere; the default stands in for it.
            return v == 0 ? 120.0 : 60'000'000.0 / v;
        }
    }
    return 120.0;
}

double SXMIDIFileTrackNoteMap::endOfTrack() const
{
    auto notes = noteList();
    // The last element is the latest end because `noteList` appends notes as they end, which
    // relies on the track's events being in time order.
    return notes.empty() ? 0.0 : notes.back()->noteEndTime;
}
