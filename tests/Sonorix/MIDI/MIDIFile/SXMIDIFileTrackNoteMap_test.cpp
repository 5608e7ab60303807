/*
 * Writes small MIDI files into a scratch folder, opens them and makes note maps of one track, then
 * checks the notes, pitch range, tempo and end time each map reports. The helpers build a track
 * from events, write the file and turn the map's notes back into beats for comparison. Making a
 * map also registers a tempo listener with the shared MIDI manager, and the last test follows that
 * registration until the maps are gone.
 */
#include "MIDIFileTestSupport.hpp"

#include "Platform/Foundation/ManualClock.hpp"

#include "Platform/CoreMIDI/MIDITesting.hpp"
#include "Sonorix/Internals/SXManager.hpp"
#include "Sonorix/MIDI/MIDIFile/SXMIDIFileTrackNoteMap.hpp"
#include "Sonorix/MIDI/SXMIDI.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace midifile;

namespace {

// Every track gets an end of track event zero ticks after its last event, so it adds no time, and
// an empty list still makes a well-formed track.
Bytes events(std::initializer_list<Bytes> list)
{
    Bytes all;
    for (const auto &e : list)
        all.insert(all.end(), e.begin(), e.end());
    const Bytes end = event(0, {0xFF, 0x2F, 0x00});
    all.insert(all.end(), end.begin(), end.end());
    return all;
}

constexpr std::uint32_t beat = 480;

struct Note {
    double begin, end; // in beats
    int number;
};

/// Each test leaves the shared manager's ports and listeners as it found them.
struct NoteMapTest : ::testing::Test, SharedMIDIScope {
    // The name is the same on each call, so the folder holds the bytes of the latest file alone.
    SXMIDIFile file(const Bytes &bytes) { return SXMIDIFile(write(folder, "notes.mid", bytes)); }
    /// A one-track file of 480 ticks per beat.
    SXMIDIFile oneTrack(std::initializer_list<Bytes> list)
    {
        return file(join({header(0, 1, beat), track(events(list))}));
    }

    // Map times are beats divided by the ticks per beat. Multiplying by 480 gives beats again,
    // which holds just for files written with that division.
    static std::vector<Note> notes(const SXMIDIFileTrackNoteMap &map)
    {
        std::vector<Note> result;
        for (const auto &n : map.noteList())
            result.push_back({n->noteBeginningTime * beat, n->noteEndTime * beat, n->noteNum});
        return result;
    }

    ManualClock manual;
    sxtest::ScratchFolder folder;
};

// A failed ASSERT leaves this helper but not the test that called it. It still prevents reading
// past the end of the shorter list.
void expectNotes(const std::vector<Note> &got, const std::vector<Note> &want)
{
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_DOUBLE_EQ(got[i].begin, want[i].begin) << i;
        EXPECT_DOUBLE_EQ(got[i].end, want[i].end) << i;
        EXPECT_EQ(got[i].number, want[i].number) << i;
    }
}

} // namespace

// The note lasts 480 ticks, one beat, and is stored as 1 / 480. With a single note both bounds
// stay at 0, so the range is 0 - 0 + 1 = 1.
TEST_F(NoteMapTest, AOneBeatNoteLastsOneBeatOverTicksPerBeat)
{
    auto map =
        SXMIDIFileTrackNoteMap::make(oneTrack({event(0, {0x90, 60, 100}), event(beat, {0x80, 60, 0})}), 0);
    auto list = map->noteList();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_DOUBLE_EQ(list[0]->noteBeginningTime, 0);
    EXPECT_DOUBLE_EQ(list[0]->noteEndTime, 1.0 / 480);
    EXPECT_DOUBLE_EQ(list[0]->noteDuration, 1.0 / 480);
    EXPECT_EQ(list[0]->noteNum, 60);
    EXPECT_EQ(list[0]->noteNumMap, 0);
    EXPECT_EQ(map->loNote(), 0);
    EXPECT_EQ(map->hiNote(), 0);
    EXPECT_EQ(map->noteRange(), 1);
    EXPECT_DOUBLE_EQ(map->endOfTrack(), 1.0 / 480);
    EXPECT_DOUBLE_EQ(map->currentTempo(), 120);
}

TEST_F(NoteMapTest, NotesPairOnTheFirstStatusesOnly)
{
    struct Case {
        const char *name;
        std::initializer_list<Bytes> track;
        std::vector<Note> notes;
    };
    // Messages that give no note still move time on. The pair on the second channel fills the beat
    // from 1 to 2, so note 64 begins at 2, and the pitch bend adds a beat to the note held across
    // it. A second note on replaces the first start, so that note runs from 1 to 2 instead of 0 to
    // 2.
    const Case cases[] = {
        {"velocity 0 ends a note", {event(0, {0x90, 60, 100}), event(beat, {0x90, 60, 0})}, {{0, 1, 60}}},
        {"a restarted note keeps its second start",
         {event(0, {0x90, 60, 100}), event(beat, {0x90, 60, 90}), event(beat, {0x80, 60, 0})},
         {{1, 2, 60}}},
        {"notes are listed as they end",
         {event(0, {0x90, 60, 100}), event(0, {0x90, 64, 100}), event(beat, {0x80, 64, 0}),
          event(beat, {0x80, 60, 0})},
         {{0, 1, 64}, {0, 2, 60}}},
        {"only the first channel's notes",
         {event(0, {0x90, 60, 100}), event(beat, {0x80, 60, 0}), event(0, {0x91, 62, 100}),
          event(beat, {0x81, 62, 0}), event(0, {0x90, 64, 100}), event(beat, {0x80, 64, 0})},
         {{0, 1, 60}, {2, 3, 64}}},
        {"an open note and a stray note off are ignored",
         {event(0, {0x80, 50, 0}), event(0, {0x90, 60, 100}), event(beat, {0x80, 60, 0}),
          event(0, {0x90, 62, 100})},
         {{0, 1, 60}}},
        {"other messages pass",
         {event(0, {0xB0, 7, 100}), event(0, {0x90, 60, 100}), event(beat, {0xE0, 0, 64}),
          event(beat, {0x80, 60, 0})},
         {{0, 2, 60}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto map = SXMIDIFileTrackNoteMap::make(oneTrack(c.track), 0);
        expectNotes(notes(*map), c.notes);
        // Notes are listed in the order they end, so the last one also gives the end of the track.
        EXPECT_DOUBLE_EQ(map->endOfTrack() * beat, c.notes.back().end);
    }
}

TEST_F(NoteMapTest, RangeOfThreeNotes)
{
    auto map = SXMIDIFileTrackNoteMap::make(
        oneTrack({event(0, {0x90, 60, 100}), event(0, {0x90, 48, 100}), event(0, {0x90, 72, 100}),
                  event(beat, {0x80, 48, 0}), event(0, {0x80, 72, 0}), event(0, {0x80, 60, 0})}),
        0);
    EXPECT_EQ(map->loNote(), 48);
    EXPECT_EQ(map->hiNote(), 72);
    // Both ends count: 72 - 48 + 1 = 25.
    EXPECT_EQ(map->noteRange(), 25);
}

TEST_F(NoteMapTest, TrackNumbersOutsideTheFileAreClamped)
{
    auto three =
        file(join({header(2, 3, beat), track(events({event(0, {0x90, 40, 1}), event(1, {0x80, 40, 0})})),
                   track(events({})), track(events({event(0, {0x90, 70, 1}), event(1, {0x80, 70, 0})}))}));
    struct Case {
        int asked;
        int used;
        int note;
    };
    // A number past the end uses the last track and a negative one the first. The middle track has
    // no notes, so landing there by mistake fails the size check.
    for (const Case c : {Case{7, 2, 70}, Case{-1, 0, 40}, Case{2, 2, 70}, Case{0, 0, 40}}) {
        auto map = SXMIDIFileTrackNoteMap::make(three, c.asked);
        EXPECT_EQ(map->trackNum(), c.used) << c.asked;
        ASSERT_EQ(map->noteList().size(), 1u);
        EXPECT_EQ(map->noteList()[0]->noteNum, c.note);
    }
}

TEST_F(NoteMapTest, TempoFromTheFirstSetTempoEvent)
{
    struct Case {
        std::uint8_t a, b, c;
        double bpm;
    };
    // 0x070A20 is 461,344 microseconds per beat, and here the quotient is kept in full, not cut to
    // four decimals. The second tempo event, 0x010000, would give about 915 and must be ignored. A
    // zero tempo leaves the default of 120.
    for (const Case c : {Case{0x07, 0xA1, 0x20, 120}, Case{0x07, 0x0A, 0x20, 60'000'000.0 / 461'344},
                         Case{0x00, 0x00, 0x00, 120}}) {
        auto tempoTrack = track(
            events({event(0, {0xFF, 0x51, 0x03, c.a, c.b, c.c}), event(0, {0xFF, 0x51, 0x03, 1, 0, 0})}));
        auto map =
            SXMIDIFileTrackNoteMap::make(file(join({header(1, 2, beat), tempoTrack, track(events({}))})), 0);
        EXPECT_DOUBLE_EQ(map->currentTempo(), c.bpm);
    }
    // Without a tempo track, the track's own events.
    auto map = SXMIDIFileTrackNoteMap::make(oneTrack({event(0, {0xFF, 0x51, 0x03, 0x07, 0x0A, 0x20})}), 0);
    EXPECT_DOUBLE_EQ(map->currentTempo(), 60'000'000.0 / 461'344);
}

TEST_F(NoteMapTest, FilesWithoutTracksOrBeatsGiveNoNotes)
{
    LogCapture log;
    // With no tracks there is nothing to clamp to, so the track number stays unset instead of
    // becoming 0, and the other values keep their defaults.
    auto empty = SXMIDIFileTrackNoteMap::make(file(header(0, 0, beat)), 3);
    EXPECT_FALSE(empty->midiTrack());
    EXPECT_FALSE(empty->trackNum());
    EXPECT_TRUE(empty->noteList().empty());
    EXPECT_EQ(empty->noteRange(), 1);
    EXPECT_DOUBLE_EQ(empty->endOfTrack(), 0);
    EXPECT_DOUBLE_EQ(empty->currentTempo(), 120);
    bool logged = false;
    for (const auto &m : log.messages())
        logged |= m.find("No Tracks in the MIDI File") != std::string::npos;
    EXPECT_TRUE(logged);

    // 25 frames per second, 40 ticks per frame: no beats to place notes by.
    auto frames = SXMIDIFileTrackNoteMap::make(
        file(join(
            {header(0, 1, 0xE728), track(events({event(0, {0x90, 60, 100}), event(40, {0x80, 60, 0})}))})),
        0);
    // The division 0xE728 has its top bit set: 0xE7 is -25 as a signed byte and 0x28 is 40. The
    // track itself is found, but its note is not listed.
    EXPECT_TRUE(frames->midiTrack());
    EXPECT_TRUE(frames->noteList().empty());
    EXPECT_DOUBLE_EQ(frames->endOfTrack(), 0);
}

TEST_F(NoteMapTest, MapsRegisterTheirTempoListenerAndTakeItOutWhenReleased)
{
    const auto before = midi->listeners()->size();
    auto source = file(join({header(0, 1, beat), track(events({}))}));
    {
        auto map = SXMIDIFileTrackNoteMap::make(source, 0);
        ASSERT_EQ(midi->listeners()->size(), before + 1);
        EXPECT_EQ(midi->listeners()->back(), map->tempoListener());
        // One observer comes with every new tempo listener, and the map accounts for the second.
        EXPECT_EQ(map->tempoListener()->tempoObservers()->size(), 2u);
        EXPECT_EQ(map->tempoListener()->clockListener->observers()->size(), 1u);
        EXPECT_EQ(map->tempoListener()->bpmAveraging.countLimit, 1);
        std::weak_ptr<SXMIDIFileTrackNoteMap> weak = map;
        map.reset();
        // The manager has held the tempo listener up to this point, so the map can go only if that
        // listener does not own it.
        EXPECT_TRUE(weak.expired()) << "nothing the manager holds keeps the map";
    }
    EXPECT_EQ(midi->listeners()->size(), before);

    std::vector<std::weak_ptr<SXMIDITempoListener>> released;
    // Each map is a temporary that is gone by the end of the statement; a weak pointer to its
    // listener is all that is kept.
    for (int i = 0; i < 100; ++i)
        released.push_back(SXMIDIFileTrackNoteMap::make(source, 0)->tempoListener());
    // Comparing the whole list, not just its size, shows that each map took out its own listener
    // and left the others in order.
    EXPECT_EQ(*midi->listeners(), listenersBefore);
    // Each map's ports queue a setup change; the MIDI thread holds the listeners it tells of
    // until it has told them all.
    ASSERT_TRUE(MIDITestWaitUntilIdle());
    for (const auto &weak : released)
        EXPECT_TRUE(weak.expired());
}
