// The system sequence wrapper: tracks, notes and their lengths, the tempo map, signatures,
// quantized positions, export read back by both file readers, and the event listing.

#include "Platform/Foundation/Log.hpp"
#include "Sonorix/Internals/SXSettings.hpp"
#include "Sonorix/MIDI/MIDIFile/SXMIDIFile.hpp"
#include "Sonorix/Sequencing/AppleSequencer/SXAppleSequencer.hpp"
#include "tests/Sonorix/MIDI/MIDIFile/MIDIFileTestSupport.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <tuple>
#include <vector>

namespace {

using midifile::Bytes;

// The tempo is fixed at 60 BPM, so one beat of these durations lasts exactly one second.
SXDuration beats(double value)
{
    return SXDuration(value, 60);
}

/// (time, status, data1, data2) of the channel messages of a track.
std::vector<std::tuple<double, int, int, int>> channelMessages(const SXMusicTrack &track)
{
    std::vector<std::tuple<double, int, int, int>> found;
    // Naming the result keeps it alive for the whole loop; dereferencing a temporary inside the
    // range-for could leave the loop reading released events.
    const auto events = track.eventData();
    // The type test has to come first, because the bytes mean status, data1, data2 only in a
    // channel message. Notes are a separate event type, so a track holding nothing but notes gives
    // an empty list here.
    for (const auto &event : *events)
        if (event.type == kMusicEventType_MIDIChannelMessage)
            found.emplace_back(event.time, (*event.data)[0], (*event.data)[1], (*event.data)[2]);
    return found;
}

// gtest builds a new fixture for each test, so every test starts with an empty sequencer. The
// logging switch is a static setting shared by the whole process: tests that look for log lines
// need it on, and the destructor turns it off so later tests are not affected.
struct AppleSequencer : ::testing::Test {
    AppleSequencer() { SXSettings::setEnableLogging(true); }
    ~AppleSequencer() override { SXSettings::setEnableLogging(false); }
    // Matches on a substring of any captured message, so a test can leave out a part that may
    // vary, such as the status number after a failed read.
    static bool logged(const LogCapture &capture, const std::string &text)
    {
        const auto messages = capture.messages();
        return std::any_of(messages.begin(), messages.end(),
                           [&](const std::string &m) { return m.find(text) != std::string::npos; });
    }
    SXAppleSequencer sequencer;
    sxtest::ScratchFolder folder;
};

TEST_F(AppleSequencer, ChannelMessagesAndSysExCarryTheirBytes)
{
    const auto track = sequencer.newTrack("t");
    // A bend is a 14-bit value sent low seven bits first: 8192 is 64 * 128 + 0, giving bytes 0 and
    // 64, and 16383 gives 127 and 127. 8192 is the centre, which is also what resetPitchBend
    // writes.
    track->addPitchBend(8192, beats(0));
    track->addPitchBend(16383, beats(1), 2);
    track->resetPitchBend(beats(2));
    // Channel 17 does not fit the four channel bits of a status byte and wraps to 1, giving 0xB1.
    // This event and the next two share beat 3 and are expected back in the order they were added.
    track->addController(7, 90, beats(3), 17);
    track->addAftertouch(60, 33, beats(3), 1);
    // Channel aftertouch has a single data byte, so data2 is expected to be 0.
    track->addChannelAftertouch(44, beats(3), 3);
    EXPECT_EQ(channelMessages(*track), (std::vector<std::tuple<double, int, int, int>>{{0, 0xE0, 0, 64},
                                                                                       {1, 0xE2, 127, 127},
                                                                                       {2, 0xE0, 0, 64},
                                                                                       {3, 0xB1, 7, 90},
                                                                                       {3, 0xA1, 60, 33},
                                                                                       {3, 0xD3, 44, 0}}));
    track->addSysEx({0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7}, beats(4));
    const auto raw = track->getRawEventData(kMusicEventType_MIDIRawData);
    ASSERT_EQ(raw->size(), 1u);
    // The stored payload is a whole MIDIRawData, a length followed by the bytes, so it is read
    // through that struct. The length of 6 counts the framing 0xF0 and 0xF7 as well.
    const auto *data = reinterpret_cast<const MIDIRawData *>(raw->front().data->data());
    EXPECT_EQ(data->length, 6u);
    EXPECT_EQ(Bytes(data->data, data->data + 6), (Bytes{0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7}));
}

TEST_F(AppleSequencer, SetLengthCutsOnlyNotesThatStartBeforeItAndRunPast)
{
    const auto track = sequencer.newTrack("t");
    track->add(60, 100, beats(3), beats(2));
    track->add(61, 100, beats(1), beats(2));
    track->add(62, 100, beats(2), beats(2));
    track->add(63, 100, beats(5), beats(1)); // after the new length: must not turn negative
    // With the length at 4, note 60 (3 to 5) is cut to 1 beat, note 61 (1 to 3) is untouched, and
    // note 62 (2 to 4) ends exactly on the limit and keeps its 2 beats. Note 63 starts at 5, where
    // the same subtraction would give 4 - 5 = -1, so it must be skipped.
    track->setLength(beats(4));
    EXPECT_EQ(track->length(), 4.0);
    std::vector<std::pair<int, double>> durations;
    for (const auto &note : track->getMIDINoteData())
        durations.emplace_back(note.noteNumber, note.duration.beats);
    // Notes come back by position, not by order of adding: 61 at beat 1, 62 at 2, 60 at 3, 63 at
    // 5.
    EXPECT_EQ(durations, (std::vector<std::pair<int, double>>{{61, 2}, {62, 2}, {60, 1}, {63, 1}}));
}

TEST_F(AppleSequencer, ResetToInitBringsBackTheFirstNotesAndLength)
{
    const auto made = sequencer.newTrack("t");
    made->add(60, 100, beats(0), beats(1));
    made->add(64, 100, beats(2), beats(1));
    // The backup is taken when a track is wrapped, so wrap this one afresh.
    SXMusicTrack track(*made->internalMusicTrack, "again");
    const auto first = track.getMIDINoteData();
    const double firstLength = track.length();
    // The edits remove a note, add a note and change the length, so the reset has to restore both
    // the content and the length. They act on the same system track that `made` wraps.
    track.clearNote(60);
    track.add(70, 90, beats(1), beats(4));
    track.setLength(beats(8));
    // Proves the edits took effect; without it the comparison after the reset could pass on a
    // track that never changed.
    ASSERT_NE(track.getMIDINoteData(), first);
    track.resetToInit();
    EXPECT_EQ(track.getMIDINoteData(), first);
    EXPECT_EQ(track.length(), firstLength);
}

TEST_F(AppleSequencer, ClearingKeepsWhatLiesAfterTheLength)
{
    const auto track = sequencer.newTrack("t");
    track->add(60, 100, beats(0), beats(1));
    track->add(61, 100, beats(0.5), beats(1));
    track->addController(1, 2, beats(3));
    // The soft variant sets the length to 2 and leaves the controller at beat 3 in place. clear()
    // then empties only the part within the length, so that controller is the one message left.
    track->setLengthSoft(beats(2));
    track->clear();
    EXPECT_EQ(channelMessages(*track).size(), 1u);
    EXPECT_TRUE(track->getMIDINoteData().empty());
    EXPECT_TRUE(track->getRawEventData(kMusicEventType_Meta)->empty()); // the name went too
}

TEST_F(AppleSequencer, SetTempoBoundsItAndKeepsTimeSignatures)
{
    sequencer.newTrack("t")->add(60, 100, beats(0), beats(8));
    sequencer.addTimeSignatureEvent(0, {6, TimeSignatureBottomValue::eight}, 24, 8, true);
    // Tempos are held between 10 and 280: 5 is raised to 10, 300 is lowered to 280, and 120 passes
    // unchanged.
    for (const auto &[asked, set] : std::vector<std::pair<double, double>>{{5, 10}, {300, 280}, {120, 120}}) {
        // Added on each pass so that setTempo has something to remove; afterwards a single tempo
        // event at beat 0 must remain.
        sequencer.addTempoEventAt(90, beats(2));
        sequencer.setTempo(asked);
        EXPECT_EQ(sequencer.allTempoEvents(), (std::vector<std::pair<double, double>>{{0, set}}));
    }
    // Signatures sit in the tempo track beside the tempo events, so setTempo must remove events by
    // type and not empty the track.
    EXPECT_EQ(sequencer.allTimeSignatureEvents().size(), 1u);
    // Single tempo events are bounded too: 0 is stored as 10.
    sequencer.addTempoEventAt(0, beats(3));
    EXPECT_EQ(sequencer.allTempoEvents().back(), (std::pair<double, double>{3, 10}));
}

TEST_F(AppleSequencer, TempoAtAPositionIsTheLastEventAtOrBeforeIt)
{
    sequencer.addTempoEventAt(100, beats(0));
    sequencer.addTempoEventAt(140, beats(4));
    // Two events now share beat 4, and the one added later wins, so the lookup at 4 gives 90.
    // Position -1 lies before every event and falls back to 120.
    sequencer.addTempoEventAt(90, beats(4));
    for (const auto &[at, tempo] : std::vector<std::pair<double, double>>{{3.9, 100}, {4, 90}, {-1, 120}, {9, 90}})
        EXPECT_EQ(sequencer.getTempo(at), tempo) << at;

    // The player's tempo looks past a signature that follows the last tempo change.
    SXAppleSequencer other;
    EXPECT_EQ(other.tempo(), 120);
    other.addTempoEventAt(100, beats(0));
    other.addTimeSignatureEvent(1, {3, TimeSignatureBottomValue::four}, 24, 8, false);
    // At beat 2 the nearest earlier event is the signature at beat 1, so the search has to go on
    // back to the tempo event at beat 0.
    other.setTime(2);
    EXPECT_EQ(other.tempo(), 100);
}

TEST_F(AppleSequencer, TimeSignaturesRoundTripTheirFourBytes)
{
    // With no signature event stored, the answer is 4/4.
    EXPECT_EQ(sequencer.getTimeSignature(3), (SXTimeSignature{4, TimeSignatureBottomValue::four}));
    sequencer.addTimeSignatureEvent(1, {6, TimeSignatureBottomValue::eight}, 36, 8, true);
    MusicTrack tempo = nullptr;
    MusicSequenceGetTempoTrack(*sequencer.sequence, &tempo);
    Bytes data;
    iterateMusicTrack(tempo, [&](MusicEventIterator, MusicTimeStamp, MusicEventType type, const void *payload,
                                 std::uint32_t, bool &) {
        const auto *meta = static_cast<const MIDIMetaEvent *>(payload);
        // The order of the two tests matters: the payload may be read as a MIDIMetaEvent only once
        // the type is known to be Meta. 0x58 is the time signature meta event.
        if (type == kMusicEventType_Meta && meta->metaEventType == 0x58)
            data.assign(meta->data, meta->data + meta->dataLength);
    });
    // The denominator is stored as a power of two, so 6/8 becomes 6 and 3, as 2^3 = 8. The last
    // two bytes are the clocks per metronome click and the 32nd notes per quarter, passed through
    // as given.
    EXPECT_EQ(data, (Bytes{6, 3, 36, 8}));
    EXPECT_EQ(sequencer.getTimeSignature(0.5), (SXTimeSignature{4, TimeSignatureBottomValue::four}));
    // A signature applies from its own position on: 0.5 still gives the default, 1 gives 6/8.
    EXPECT_EQ(sequencer.getTimeSignature(1), (SXTimeSignature{6, TimeSignatureBottomValue::eight}));
}

TEST_F(AppleSequencer, SecondsAndBeatsGoThroughTheTempoMapWithTheSignKept)
{
    // At 60 BPM seconds and beats are the same number, so any difference below would come from the
    // handling of zero or of the sign.
    sequencer.setTempo(60);
    EXPECT_DOUBLE_EQ(sequencer.duration(-2).beats, -2.0);
    EXPECT_DOUBLE_EQ(sequencer.duration(0).beats, 0.0);
    EXPECT_DOUBLE_EQ(sequencer.seconds(beats(3)), 3.0);
    EXPECT_DOUBLE_EQ(sequencer.seconds(beats(-1)), -1.0);
}

TEST_F(AppleSequencer, QuantizedPositionsSnapToTheGridAndTheLastStepComparesWithItsOwnEnd)
{
    struct Case {
        double r;
        double previous, next, nearest;
    };
    // Steps of 1 on a 4-beat length. After 3 the next position wraps to 0, yet the distance is
    // measured to the end at 4: from 3.75 that is 0.25 against 0.75 back to 3, so 0 is nearest.
    // Measured to 0 itself it would be 3.75 and 3 would win. At 2.5 the distances tie and the
    // later step is taken.
    for (const auto &c : {Case{2.25, 2, 3, 2}, Case{3.25, 3, 0, 3}, Case{3.75, 3, 0, 0}, Case{2.5, 2, 3, 3}}) {
        SXAppleSequencer grid;
        grid.newTrack("grid")->setLengthSoft(beats(4));
        grid.setTime(c.r);
        const auto positions = grid.quantizedPositions(1);
        EXPECT_EQ(positions[0].beats, c.previous) << c.r;
        EXPECT_EQ(positions[1].beats, c.next) << c.r;
        EXPECT_EQ(grid.nearestQuantizedPosition(1).beats, c.nearest) << c.r;
    }
    // The relative position is taken within the length, and with a length of 0 there is no such
    // value, so callers must expect NaN.
    EXPECT_TRUE(std::isnan(sequencer.currentRelativePosition().beats)); // no tracks, length 0
}

TEST_F(AppleSequencer, GeneratedDataReadsBackThroughBothReaders)
{
    sequencer.setTempo(96);
    const auto track = sequencer.newTrack("melody");
    track->add(60, 100, beats(0), beats(1));
    track->add(64, 90, beats(1.5), beats(0.5));
    track->add(67, 80, beats(1.5), beats(2));
    const auto data = sequencer.genData();
    ASSERT_TRUE(data);
    const auto path = midifile::write(folder, "gen.mid", *data);

    SXAppleSequencer loaded;
    loaded.loadMIDIFile(path);
    ASSERT_EQ(loaded.tracks.size(), 1u);
    // At 480 ticks per beat, 1.5 beats is 720 ticks and 0.5 is 240. All values land on whole
    // ticks, which is why exact comparison works after the round trip.
    EXPECT_EQ(loaded.timeResolution(), 480u);
    EXPECT_EQ(loaded.allTempoEvents(), (std::vector<std::pair<double, double>>{{0, 96}}));
    // Sorting removes any dependence on the order in which the two notes at beat 1.5 are returned.
    const auto notesOf = [](const SXMusicTrack &t) {
        std::vector<std::tuple<double, int, int, double>> notes;
        for (const auto &n : t.getMIDINoteData())
            notes.emplace_back(n.position.beats, n.noteNumber, n.velocity, n.duration.beats);
        std::sort(notes.begin(), notes.end());
        return notes;
    };
    EXPECT_EQ(notesOf(*loaded.tracks[0]), notesOf(*track));

    const SXMIDIFile file(path);
    ASSERT_TRUE(file.tempoTrack());
    // 96 BPM is 625000 microseconds per quarter note, a whole number, so the file format stores it
    // without rounding.
    EXPECT_FLOAT_EQ(file.tempoTrack()->tempo(), 96.0f);
    ASSERT_EQ(file.tracks().size(), 1u);
    std::vector<std::tuple<double, int, int>> ons;
    for (const auto &event : file.tracks()[0].events()) {
        const auto bytes = event.data();
        // A note-on with velocity 0 means note-off in MIDI, so it is left out. The mask drops the
        // channel bits.
        if (bytes.size() == 3 && (bytes[0] & 0xF0) == 0x90 && bytes[2] > 0)
            ons.emplace_back(*event.positionInBeats, bytes[1], bytes[2]);
    }
    EXPECT_EQ(ons, (std::vector<std::tuple<double, int, int>>{{0, 60, 100}, {1.5, 64, 90}, {1.5, 67, 80}}));
}

TEST_F(AppleSequencer, AFailedLoadKeepsTheOldTracks)
{
    const auto track = sequencer.newTrack("kept");
    track->add(60, 100, beats(0), beats(1));
    LogCapture capture;
    // The file breaks off inside the header, after two of the four length bytes.
    const auto bad = midifile::write(folder, "bad.mid", {'M', 'T', 'h', 'd', 0, 0});
    sequencer.loadMIDIFile(bad);
    EXPECT_TRUE(logged(capture, "error reading midi file url: " + bad.string() + ", read status: "));
    ASSERT_EQ(sequencer.tracks.size(), 1u);
    // Compares pointers: the same track object must still be there, not a rebuilt copy.
    EXPECT_EQ(sequencer.tracks[0], track);
    EXPECT_EQ(track->getMIDINoteData().size(), 1u);
    sequencer.loadMIDIFile(std::string("no such resource"));
    EXPECT_TRUE(logged(capture, "No midi file found"));
    EXPECT_EQ(sequencer.tracks.size(), 1u);
}

TEST_F(AppleSequencer, LoadingReplacesTracksAndLoopsWhileLoopingIsOn)
{
    using namespace midifile;
    sequencer.newTrack("old");
    // Switched on before the load, so the loop set on the new track must come from loading itself.
    sequencer.enableLooping();
    // The note-off comes 384 ticks after the note-on at 96 ticks per beat, so the track is 384 /
    // 96 = 4 beats long.
    const auto path = write(folder, "song.mid",
                            join({header(0, 1, 96), track(join({event(0, {0x90, 60, 100}), event(384, {0x80, 60, 0}),
                                                                event(0, {0xFF, 0x2F, 0x00})}))}));
    sequencer.loadMIDIFile(path);
    ASSERT_EQ(sequencer.tracks.size(), 1u);
    EXPECT_EQ(sequencer.trackCount(), 1);
    EXPECT_EQ(sequencer.length().beats, 4.0);
    MusicTrackLoopInfo loop;
    std::uint32_t size = sizeof loop;
    MusicTrackGetProperty(*sequencer.tracks[0]->internalMusicTrack, kSequenceTrackProperty_LoopInfo, &loop, &size);
    EXPECT_EQ(loop.loopDuration, 4.0);
    // For a system track a loop count of 0 means repeat forever.
    EXPECT_EQ(loop.numberOfLoops, 0);
    EXPECT_EQ(sequencer.tracks[0]->getRawEventData(kMusicEventType_Meta)->size(), 1u); // "InitializedTrack"
}

TEST_F(AppleSequencer, TracksComeAndGoByIndexAndNewTrackGivesNoneOnFailure)
{
    LogCapture capture;
    sequencer.newTrack("a");
    sequencer.newTrack("b");
    // With two tracks the valid indices are 0 and 1, so -1 and 2 miss on either side; both calls
    // must leave the tracks alone.
    sequencer.deleteTrack(-1);
    sequencer.deleteTrack(2);
    EXPECT_TRUE(logged(capture, "Can't get track for index"));
    EXPECT_EQ(sequencer.tracks.size(), 2u);
    sequencer.deleteTrack(0);
    EXPECT_EQ(sequencer.tracks.size(), 1u);
    EXPECT_EQ(sequencer.trackCount(), 1);

    // The sequence is taken away to make track creation fail, then put back so the rest of the
    // object's life runs with the sequence its track belongs to.
    const auto held = sequencer.sequence;
    sequencer.sequence.reset();
    EXPECT_EQ(sequencer.newTrack("c"), nullptr);
    sequencer.sequence = held;
}

TEST_F(AppleSequencer, NotesOfAnotherSequencerComeInAsNewTracksCutToTheOldLength)
{
    sequencer.newTrack("base")->add(50, 100, beats(0), beats(2));
    SXAppleSequencer other;
    other.newTrack("notes")->add(60, 100, beats(1), beats(4));
    other.newTrack("controllers")->addController(7, 1, beats(0));
    // The old length is 2, so the incoming note, which runs from 1 to 5, is cut to 2 - 1 = 1 beat.
    // The track holding only a controller adds nothing, which leaves two tracks and not three.
    sequencer.addMusicTrackNoteData(other, true);
    ASSERT_EQ(sequencer.tracks.size(), 2u);
    const auto notes = sequencer.tracks[1]->getMIDINoteData();
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].duration.beats, 1.0);
}

TEST_F(AppleSequencer, TheListingPicksOutProgramChangesAndWritesALinePerEvent)
{
    const auto track = sequencer.newTrack("Piano");
    track->add(60, 100, beats(1), beats(0.5), 2);
    const MIDIChannelMessage program{0xC3, 5, 0, 0};
    // Written straight to the system track, past the wrapper's own add methods, so the queries
    // below must read the track itself.
    MusicTrackNewMIDIChannelEvent(*track->internalMusicTrack, 2, &program);
    const MIDIChannelMessage controller{0xB0, 7, 90, 0};
    MusicTrackNewMIDIChannelEvent(*track->internalMusicTrack, 2.5, &controller);
    MusicTrackNewExtendedTempoEvent(*track->internalMusicTrack, 3, 100);
    // The name, the note, the program change, the controller and the tempo event.
    EXPECT_EQ(track->eventData()->size(), 5u);
    EXPECT_EQ(track->noteData()->size(), 1u);
    const auto changes = track->programChangeEvents();
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].channel, 3);
    EXPECT_EQ(changes[0].number, 5);

    LogCapture capture;
    track->debug();
    // Piano is five letters and meta type 3 is a track name; 80 is the code of its first letter,
    // P. The tempo event has no format of its own here and falls into the general line.
    for (const char *line : {"MIDI Meta @ 0.0 - size: 5 - type: 3 - data: 80",
                             "MIDI Note @: 1.0 - note: 60 - velocity: 100 - duration: 0.5 - channel: 2",
                             "MIDI Program Change @ 2.0 - program: 5 - channel: 3",
                             "MIDI Channel Message @ 2.5 - data1: 7 - data2: 90 - status: controllerChange",
                             "MIDI Event @ 3.0"})
        EXPECT_TRUE(logged(capture, line)) << line;
}

} // namespace
