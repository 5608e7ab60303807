// Music sequences: event order, iterators, lengths, file import and export, the tempo map and
// the player's sending by the host clock.

#include "Platform/AudioToolbox/MusicSequence.hpp"
#include "Platform/Foundation/HostClock.hpp"
#include "support/RecordingInstrument.hpp"
#include "tests/Sonorix/MIDI/MIDIFile/MIDIFileTestSupport.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

using midifile::Bytes;

// Gives each test a new sequence with one empty track. The fixture disposes of the sequence only,
// and its tracks go with it.
struct Sequence : ::testing::Test {
    Sequence()
    {
        NewMusicSequence(&sequence);
        MusicSequenceNewTrack(sequence, &track);
    }
    ~Sequence() override { DisposeMusicSequence(sequence); }

    // Adds a note on channel 0 with velocity 100, times and lengths in beats. Without a target it
    // goes to the fixture's track.
    void note(MusicTimeStamp at, std::uint8_t number, float duration = 1, MusicTrack into = nullptr)
    {
        const MIDINoteMessage message{0, number, 100, 0, duration};
        ASSERT_EQ(MusicTrackNewMIDINoteEvent(into ? into : track, at, &message), noErr);
    }
    /// Calls `visit(time, type, data, size)` for every event, in track order.
    template <class Visit> static void forEachEvent(MusicTrack of, Visit visit)
    {
        MusicEventIterator it = nullptr;
        NewMusicEventIterator(of, &it);
        bool has = false;
        // Asks for a current event before the first read, so an empty track ends the loop without
        // a visit.
        for (MusicEventIteratorHasCurrentEvent(it, &has); has; MusicEventIteratorHasCurrentEvent(it, &has)) {
            MusicTimeStamp time;
            MusicEventType type;
            const void *data;
            std::uint32_t size;
            MusicEventIteratorGetEventInfo(it, &time, &type, &data, &size);
            visit(time, type, data, size);
            MusicEventIteratorNextEvent(it);
        }
        DisposeMusicEventIterator(it);
    }
    /// (time, note number) of every note event, in track order.
    static std::vector<std::pair<double, int>> notes(MusicTrack of)
    {
        std::vector<std::pair<double, int>> found;
        forEachEvent(of, [&](MusicTimeStamp time, MusicEventType type, const void *data, std::uint32_t) {
            // The data pointer may be cast only after the type is known, because each event type
            // has its own structure.
            if (type == kMusicEventType_MIDINoteMessage)
                found.emplace_back(time, static_cast<const MIDINoteMessage *>(data)->note);
        });
        return found;
    }
    static double length(MusicTrack of)
    {
        // No track has a negative length, so a failed read shows up as -1.
        double value = -1;
        std::uint32_t size = sizeof value;
        MusicTrackGetProperty(of, kSequenceTrackProperty_TrackLength, &value, &size);
        return value;
    }
    // Counts the ordinary tracks; the tempo track is not among them, so a new fixture gives 1.
    std::uint32_t trackCount() const
    {
        std::uint32_t count = 0;
        MusicSequenceGetTrackCount(sequence, &count);
        return count;
    }
    MusicTrack tempoTrack() const
    {
        MusicTrack tempo = nullptr;
        MusicSequenceGetTempoTrack(sequence, &tempo);
        return tempo;
    }

    MusicSequence sequence = nullptr;
    MusicTrack track = nullptr;
};

TEST_F(Sequence, EventsStayInTimeOrderAndEqualTimesInInsertionOrder)
{
    // Notes 62 and 63 share beat 2, notes 60 and 61 share beat 1, and each pair is interrupted by
    // the other. The order within a pair can therefore come only from the order of insertion.
    note(2, 62);
    note(1, 60);
    note(2, 63);
    note(1, 61);
    note(0.5, 59);
    EXPECT_EQ(notes(track), (std::vector<std::pair<double, int>>{{0.5, 59}, {1, 60}, {1, 61}, {2, 62}, {2, 63}}));
}

TEST_F(Sequence, DeletingLeavesTheIteratorOnTheNextEventAndSeekFindsTheFirstAtOrAfter)
{
    // Notes 60 to 63 at beats 0 to 3.
    for (int i = 0; i < 4; ++i)
        note(i, std::uint8_t(60 + i));
    MusicEventIterator it = nullptr;
    ASSERT_EQ(NewMusicEventIterator(track, &it), noErr);
    // No event lies at 0.5, so the seek stops at the next one, note 61 at beat 1.
    MusicEventIteratorSeek(it, 0.5);
    const void *data = nullptr;
    MusicEventIteratorGetEventInfo(it, nullptr, nullptr, &data, nullptr);
    EXPECT_EQ(static_cast<const MIDINoteMessage *>(data)->note, 61);
    // The iterator must move to note 62 by itself. Calling next after a delete would skip an
    // event.
    ASSERT_EQ(MusicEventIteratorDeleteEvent(it), noErr);
    MusicEventIteratorGetEventInfo(it, nullptr, nullptr, &data, nullptr);
    EXPECT_EQ(static_cast<const MIDINoteMessage *>(data)->note, 62);
    bool has = false;
    MusicEventIteratorHasPreviousEvent(it, &has);
    EXPECT_TRUE(has);
    MusicEventIteratorPreviousEvent(it);
    MusicEventIteratorGetEventInfo(it, nullptr, nullptr, &data, nullptr);
    EXPECT_EQ(static_cast<const MIDINoteMessage *>(data)->note, 60);
    // Seeking past the last event is allowed and leaves the iterator at the end, with no current
    // event. Moving on from there is what gives an error.
    MusicEventIteratorSeek(it, 10);
    MusicEventIteratorHasCurrentEvent(it, &has);
    EXPECT_FALSE(has);
    EXPECT_EQ(MusicEventIteratorNextEvent(it), kAudioToolboxErr_EndOfTrack);
    DisposeMusicEventIterator(it);
    EXPECT_EQ(notes(track), (std::vector<std::pair<double, int>>{{0, 60}, {2, 62}, {3, 63}}));
}

TEST_F(Sequence, LengthGrowsOnlyByNewEventsMergesAndCopies)
{
    note(1, 60, 2.5);
    EXPECT_EQ(length(track), 3.5); // the note's end
    const MIDIChannelMessage controller{0xB0, 7, 100, 0};
    // The controller at beat 2 lies inside the 3.5 beats already there, so the length does not
    // change.
    MusicTrackNewMIDIChannelEvent(track, 2, &controller);
    EXPECT_EQ(length(track), 3.5);
    // Removes all the events but leaves the length, which does not shrink to fit what is left.
    MusicTrackClear(track, 0, 10);
    EXPECT_EQ(length(track), 3.5);

    MusicTrack other = nullptr;
    MusicSequenceNewTrack(sequence, &other);
    note(0.5, 70, 0.25, other);
    note(3, 71, 0.25, other);
    // Takes the range from beat 0 up to 2 and places it at beat 4. Note 70 moves from 0.5 to 4.5,
    // note 71 at beat 3 lies outside the range, and the length becomes 4 + 2 = 6.
    ASSERT_EQ(MusicTrackMerge(other, 0, 2, track, 4), noErr);
    EXPECT_EQ(length(track), 6.0); // destination time + range
    EXPECT_EQ(notes(track), (std::vector<std::pair<double, int>>{{4.5, 70}}));

    // Copy-insert moves no event of the destination.
    note(5, 72, 0.5, other);
    note(1, 61);
    // The range from 0 up to 4 lands at beat 1: 0.5 becomes 1.5, 3 becomes 4, and the note at 5 is
    // left out. The copy ends at beat 5, short of the present length of 6, and the note already at
    // 4.5 stays where it was.
    ASSERT_EQ(MusicTrackCopyInsert(other, 0, 4, track, 1), noErr);
    EXPECT_EQ(notes(track), (std::vector<std::pair<double, int>>{{1, 61}, {1.5, 70}, {4, 71}, {4.5, 70}}));
    EXPECT_EQ(length(track), 6.0);
}

TEST_F(Sequence, BeatsAndSecondsFollowTheTempoEventsWith120BeforeTheFirst)
{
    // Three stretches result: 120 bpm up to beat 2, 60 bpm up to beat 4 and 240 bpm after it.
    MusicTrackNewExtendedTempoEvent(tempoTrack(), 2, 60);
    MusicTrackNewExtendedTempoEvent(tempoTrack(), 4, 240);
    double seconds = 0;
    MusicSequenceGetSecondsForBeats(sequence, 1, &seconds);
    EXPECT_DOUBLE_EQ(seconds, 0.5);
    // Two beats at 120 bpm take 1 s and one beat at 60 bpm takes another.
    MusicSequenceGetSecondsForBeats(sequence, 3, &seconds);
    EXPECT_DOUBLE_EQ(seconds, 2.0);
    // 1 s for beats 0 to 2, 2 s for beats 2 to 4, and 0.5 s for two beats at 240 bpm.
    MusicSequenceGetSecondsForBeats(sequence, 6, &seconds);
    EXPECT_DOUBLE_EQ(seconds, 3.5);
    MusicTimeStamp beats = 0;
    MusicSequenceGetBeatsForSeconds(sequence, 3.5, &beats);
    EXPECT_DOUBLE_EQ(beats, 6.0);
    // Lies before the first tempo event, where the default applies: 0.75 s at two beats per second
    // is 1.5 beats.
    MusicSequenceGetBeatsForSeconds(sequence, 0.75, &beats);
    EXPECT_DOUBLE_EQ(beats, 1.5);
}

// Builds a two-track MIDI file in memory: a track with tempo and time signature, then one with
// notes. The first argument of event is the distance in ticks from the event before, so at 96
// ticks per quarter note 48 ticks are half a beat.
Bytes smallFile(std::uint16_t division = 96)
{
    using namespace midifile;
    const Bytes conductor = track(join({event(0, {0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20}), // 500000 µs: 120 bpm
                                        event(0, {0xFF, 0x58, 0x04, 6, 3, 24, 8}),
                                        event(192, {0xFF, 0x51, 0x03, 0x0F, 0x42, 0x40}), // 60 bpm at beat 2
                                        event(0, {0xFF, 0x2F, 0x00})}));
    // Note 60 runs from beat 0.5 to 1 and is released with velocity 40. On channel 1, a controller
    // and note 64 follow at beat 1. The bytes 64, 0 use running status: a note-on with velocity 0,
    // which ends that note at beat 2. The end mark comes at tick 288, beat 3.
    const Bytes notes = track(join({event(0, {0xFF, 0x03, 0x02, 'h', 'i'}), event(48, {0x90, 60, 100}),
                                    event(48, {0x80, 60, 40}), event(0, {0xB1, 7, 90}), event(0, {0x91, 64, 80}),
                                    event(96, {64, 0}), event(0, {0xF0, 0x03, 0x7E, 0x01, 0xF7}),
                                    event(96, {0xFF, 0x2F, 0x00})}));
    return join({header(1, 2, division), conductor, notes});
}

TEST_F(Sequence, LoadingAppendsTracksAndPutsTempoAndSignaturesOnTheTempoTrack)
{
    ASSERT_EQ(MusicSequenceFileLoadData(sequence, smallFile(), kMusicSequenceFile_MIDIType, 0), noErr);
    // The file has two track chunks but adds only one track, because the contents of the first go
    // to the tempo track.
    ASSERT_EQ(trackCount(), 2u); // the one made by the fixture, then the file's
    MusicTrack loaded = nullptr;
    MusicSequenceGetIndTrack(sequence, 1, &loaded);
    EXPECT_EQ(notes(loaded), (std::vector<std::pair<double, int>>{{0.5, 60}, {1, 64}}));
    // The length comes from the end mark at tick 288, not from the last note, which ends at beat
    // 2.
    EXPECT_DOUBLE_EQ(length(loaded), 3.0);

    std::int16_t resolution = 0;
    std::uint32_t size = sizeof resolution;
    MusicTrackGetProperty(tempoTrack(), kSequenceTrackProperty_TimeResolution, &resolution, &size);
    // The file's division is kept as the resolution of the tempo track.
    EXPECT_EQ(resolution, 96);

    std::vector<std::tuple<double, MusicEventType, int>> tempoEvents; // (time, type, tempo or meta type)
    forEachEvent(tempoTrack(), [&](MusicTimeStamp time, MusicEventType type, const void *data, std::uint32_t) {
        // The two event types have different structures, so the type picks the cast. The third
        // value is thus the bpm for a tempo event and the meta type for a meta event.
        tempoEvents.emplace_back(time, type,
                                 type == kMusicEventType_ExtendedTempo
                                     ? int(static_cast<const ExtendedTempoEvent *>(data)->bpm)
                                     : static_cast<const MIDIMetaEvent *>(data)->metaEventType);
    });
    EXPECT_EQ(tempoEvents, (std::vector<std::tuple<double, MusicEventType, int>>{
                               {0, kMusicEventType_ExtendedTempo, 120},
                               {0, kMusicEventType_Meta, 0x58},
                               {2, kMusicEventType_ExtendedTempo, 60}}));

    // The note's release velocity and the sysex bytes survive, framing byte included.
    std::vector<MusicEventType> types;
    forEachEvent(loaded, [&](MusicTimeStamp, MusicEventType type, const void *data, std::uint32_t) {
        types.push_back(type);
        if (type == kMusicEventType_MIDIRawData) {
            const auto *raw = static_cast<const MIDIRawData *>(data);
            // In the file a length byte follows 0xF0. It belongs to the file format and must not
            // appear among the sysex bytes.
            EXPECT_EQ(Bytes(raw->data, raw->data + raw->length), (Bytes{0xF0, 0x7E, 0x01, 0xF7}));
        }
        if (type == kMusicEventType_MIDINoteMessage && static_cast<const MIDINoteMessage *>(data)->note == 60) {
            EXPECT_EQ(static_cast<const MIDINoteMessage *>(data)->releaseVelocity, 40);
        }
    });
    // Track name, note 60, controller, note 64, sysex. The controller and note 64 share beat 1 and
    // keep the order of the file. Note-offs are folded into their notes, and the end mark does not
    // become an event.
    EXPECT_EQ(types, (std::vector<MusicEventType>{kMusicEventType_Meta, kMusicEventType_MIDINoteMessage,
                                                  kMusicEventType_MIDIChannelMessage, kMusicEventType_MIDINoteMessage,
                                                  kMusicEventType_MIDIRawData}));
}

TEST_F(Sequence, RefusedFilesLeaveTheSequenceAsItWas)
{
    note(1, 60);
    const auto whole = smallFile();
    Bytes smpte = whole;
    // Bytes 12 and 13 of the header hold the division. A set top bit means frames per second and
    // ticks per frame instead of ticks per beat, and 0xE7 as a signed byte is -25.
    smpte[12] = 0xE7; // −25 frames per second
    smpte[13] = 40;
    // In turn: a wrong chunk name, a last track cut short by five bytes, a cut header, SMPTE
    // timing and no data at all.
    const std::vector<Bytes> refused = {
        {'R', 'I', 'F', 'F', 0, 0, 0, 6, 0, 1, 0, 1, 0, 96},
        Bytes(whole.begin(), whole.end() - 5),
        Bytes(whole.begin(), whole.begin() + 10),
        smpte,
        {},
    };
    for (const auto &bytes : refused) {
        EXPECT_NE(MusicSequenceFileLoadData(sequence, bytes, kMusicSequenceFile_MIDIType, 0), noErr);
        EXPECT_EQ(trackCount(), 1u);
        EXPECT_EQ(notes(track).size(), 1u);
        // The file with the cut last track still has a complete first track. A loader that stored
        // tempo events as it read them would leave some here, so the whole file has to be checked
        // before the sequence is touched.
        int tempoEvents = 0;
        forEachEvent(tempoTrack(), [&](auto...) { ++tempoEvents; });
        EXPECT_EQ(tempoEvents, 0);
    }
    EXPECT_NE(MusicSequenceFileLoad(sequence, "/nonexistent/file.mid", kMusicSequenceFile_MIDIType, 0), noErr);
}

TEST_F(Sequence, WrittenDataReadsBackWithTheSameNotesAndTempo)
{
    ASSERT_EQ(MusicSequenceFileLoadData(sequence, smallFile(), kMusicSequenceFile_MIDIType, 0), noErr);
    std::vector<std::uint8_t> data;
    // Written with 480 ticks per beat although the source had 96. Note times are in beats, so they
    // must come back the same.
    ASSERT_EQ(MusicSequenceFileCreateData(sequence, kMusicSequenceFile_MIDIType, kMusicSequenceFileFlags_EraseFile,
                                          480, &data),
              noErr);
    MusicSequence again = nullptr;
    NewMusicSequence(&again);
    ASSERT_EQ(MusicSequenceFileLoadData(again, data, kMusicSequenceFile_MIDIType, 0), noErr);
    std::uint32_t count = 0;
    MusicSequenceGetTrackCount(again, &count);
    ASSERT_EQ(count, 2u);
    // Track 0 is the fixture's empty track, which has to survive the round trip as well, or the
    // indexes would shift.
    for (std::uint32_t i = 0; i < 2; ++i) {
        MusicTrack before = nullptr, after = nullptr;
        MusicSequenceGetIndTrack(sequence, i, &before);
        MusicSequenceGetIndTrack(again, i, &after);
        EXPECT_EQ(notes(after), notes(before));
    }
    double seconds = 0;
    // Gives 2 s only if both tempo events were written: at 120 bpm throughout, three beats would
    // take 1.5 s.
    MusicSequenceGetSecondsForBeats(again, 3, &seconds);
    EXPECT_DOUBLE_EQ(seconds, 2.0);
    // The fixture disposes of its own sequence only.
    DisposeMusicSequence(again);
}

TEST_F(Sequence, ADestinationNodeMustBeRegistered)
{
    EXPECT_EQ(MusicTrackSetDestNode(track, 987654), kAudioToolboxErr_IllegalTrackDestination);
    const auto node = AUNodeRegistryAdd(sxtest::RecordingInstrument::makeNode()->audioUnit());
    EXPECT_EQ(MusicTrackSetDestNode(track, node), noErr);
    // The registry is shared by the whole process, so the node is taken out again at the end.
    AUNodeRegistryRemove(node);
}

// Adds a player that sends the track to a recording instrument, with a host clock that moves only
// when a test advances it. What is due at each moment is therefore exact and no test has to wait.
struct Playing : Sequence {
    Playing()
    {
        // The clock is switched before the player exists, so the player never sees real time.
        HostClock::useManualTime(1000);
        instrument = sxtest::RecordingInstrument::makeNode();
        node = AUNodeRegistryAdd(instrument->audioUnit());
        // Without a destination node the track's events would have nowhere to go.
        MusicTrackSetDestNode(track, node);
        NewMusicPlayer(&player);
        MusicPlayerSetSequence(player, sequence);
    }
    ~Playing() override
    {
        // The player goes first, while its destination is still registered and its sequence still
        // exists; the base destructor disposes of the sequence afterwards.
        DisposeMusicPlayer(player);
        AUNodeRegistryRemove(node);
        // The clock setting is global, and tests that run later need real time back.
        HostClock::useRealTime();
    }
    // Moves the clock on, lets the player send what has become due, and renders one cycle so that
    // the instrument receives it. The result holds the status bytes of all messages received since
    // the start, not just the new ones.
    std::vector<int> statusesAfter(double seconds)
    {
        HostClock::advance(seconds);
        MusicPlayerPump(player);
        auto &unit = sxtest::recorder(instrument);
        unit.renderOneCycle();
        std::vector<int> statuses;
        for (const auto &m : unit.received())
            statuses.push_back(m.status);
        return statuses;
    }
    std::shared_ptr<AVAudioUnitMIDIInstrument> instrument;
    AUNode node = 0;
    MusicPlayer player = nullptr;
};

TEST_F(Playing, DueEventsGoOutByTheHostClock)
{
    note(1, 60, 0.5); // 0.5 s to 0.75 s at 120 bpm
    MusicPlayerStart(player);
    // At 0.49 s the note is still 10 ms away, so nothing may be sent early.
    EXPECT_EQ(statusesAfter(0.49), (std::vector<int>{}));
    EXPECT_EQ(statusesAfter(0.02), (std::vector<int>{0x90}));
    // The clock is now at 0.76 s, just past the end of the note at 0.75 s.
    EXPECT_EQ(statusesAfter(0.25), (std::vector<int>{0x90, 0x80}));
    MusicTimeStamp now = 0;
    MusicPlayerGetTime(player, &now);
    // 0.76 s at two beats per second.
    EXPECT_NEAR(now, 1.52, 1e-6);
    bool playing = false;
    MusicPlayerIsPlaying(player, &playing);
    EXPECT_TRUE(playing);
    MusicPlayerStop(player);
    MusicPlayerIsPlaying(player, &playing);
    EXPECT_FALSE(playing);
}

TEST_F(Playing, ALoopingTrackSendsItsNotesOnEveryPassAndStopEndsSoundingNotes)
{
    // The note lasts from beat 0.5 to 2.5 and so reaches past the track length of 2 set below,
    // into the second pass.
    note(0.5, 60, 2);
    double two = 2;
    MusicTrackSetProperty(track, kSequenceTrackProperty_TrackLength, &two, sizeof two);
    // Repeats the last two beats, which is the whole track here; a loop count of 0 means without
    // end.
    const MusicTrackLoopInfo loop{2, 0};
    MusicTrackSetProperty(track, kSequenceTrackProperty_LoopInfo, &loop, sizeof loop);
    MusicPlayerStart(player);
    EXPECT_EQ(statusesAfter(0.3), (std::vector<int>{0x90}));       // beat 0.6
    // Beat 2.6: the first note ends at 2.5 just before the second pass starts it again.
    EXPECT_EQ(statusesAfter(1.0), (std::vector<int>{0x90, 0x80, 0x90}));
    // The second pass's note would sound until beat 4.5, so the player has to send its note-off
    // when it is stopped.
    MusicPlayerStop(player);
    // The clock stands still. The call only renders the cycle that hands over the note-off sent by
    // the stop.
    EXPECT_EQ(statusesAfter(0), (std::vector<int>{0x90, 0x80, 0x90, 0x80}));
}

} // namespace
