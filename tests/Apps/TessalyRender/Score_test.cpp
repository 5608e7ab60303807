// Real-world shapes of MIDI files, each built small: the notes and the music's length the
// offline host finds must be what the file holds, worked out here from how it was built.

#include "Score.hpp"
#include "Sonorix/Internals/SXSettings.hpp"
#include "Sonorix/MIDI/MIDIFile/MIDIFileTestSupport.hpp"
#include "Sonorix/MIDI/MIDIFile/SXMIDIFile.hpp"

#include <gtest/gtest.h>

using namespace TessalyRender;
using namespace midifile;

namespace {

// Builds small MIDI files from byte helpers, writes them to a scratch folder and compares what
// readScore returns with figures worked out by hand. One table checks note counts and music
// length, and compares the notes with those found by the framework's own reader. A second table
// checks how long a key's note is held, and a last test checks that a file timed in SMPTE frames
// is refused. The helpers count in ticks, so the expected seconds depend on the tempo in force.
constexpr std::uint16_t kDivision = 480;     // ticks per beat
constexpr std::uint32_t kBeat = kDivision;   // at the default 120 beats per minute: 0.5 s
const Bytes kEndOfTrack = {0xFF, 0x2F, 0x00};

// A set-tempo meta event: type 0x51, length 3, then the value in three bytes, highest first.
// 400000 is 0x061A80 and is stored as 06 1A 80.
Bytes tempo(std::uint32_t microsecondsPerBeat)
{
    return {0xFF, 0x51, 0x03, std::uint8_t(microsecondsPerBeat >> 16), std::uint8_t(microsecondsPerBeat >> 8),
            std::uint8_t(microsecondsPerBeat)};
}
// The velocity is fixed at 80, and the held-time test looks notes up by that value, so the two
// must change together. The channel goes into the low four bits of the status byte and must stay
// within 0 to 15.
Bytes on(std::uint8_t key, std::uint8_t channel = 0)
{
    return {std::uint8_t(0x90 | channel), key, 80};
}
Bytes off(std::uint8_t key, std::uint8_t channel = 0)
{
    return {std::uint8_t(0x80 | channel), key, 0};
}
// Controller 64 on channel 0. Pedals on other channels, and the sostenuto pedal, are spelled out
// as bytes in the cases.
Bytes pedal(bool down)
{
    return {0xB0, 64, std::uint8_t(down ? 127 : 0)};
}
// One track holding the events in the order given. The caller must supply the end-of-track event,
// because its delta time is part of what several cases test.
Bytes format0(const std::vector<Bytes> &events)
{
    return join({header(0, 1, kDivision), track(join(events))});
}

// 300 tempo changes a tenth of a beat apart, alternating 0.4 s and 0.6 s a beat, under
// 30 one-beat notes: 150 · 0.04 s + 150 · 0.06 s = 15 s.
Bytes manyTempoChanges()
{
    std::vector<Bytes> tempoTrack, notes;
    for (int i = 0; i < 300; ++i) {
        // The first change is at tick 0 and the others follow 48 ticks apart, so the last one, at
        // tick 14352, governs the final 48 ticks before the notes end at tick 14400.
        tempoTrack.push_back(event(i == 0 ? 0 : kBeat / 10, tempo(i % 2 == 0 ? 400000 : 600000)));
    }
    tempoTrack.push_back(event(0, kEndOfTrack));
    for (std::uint8_t k = 0; k < 30; ++k) {
        notes.push_back(event(0, on(40 + k)));
        notes.push_back(event(kBeat, off(40 + k)));
    }
    notes.push_back(event(0, kEndOfTrack));
    return join({header(1, 2, kDivision), track(join(tempoTrack)), track(join(notes))});
}

struct Case {
    const char *what;
    Bytes file;
    // Counts note-ons with a velocity above 0, over all tracks.
    std::size_t notes;
    // Length of the music alone, without the tail a render adds.
    double seconds;
};

// The length runs to the last note-on, note-off or pedal release, and a note still held counts up
// to the end of its own track. In the first case {62, 80} has no status byte and reuses 0x90; key
// 60 ends at beat 1 + 1 = 2, which is 1.0 s. With the pedal left down, the note-off at beat 1 does
// not end the note, so the track's end at beat 1 + 3 = 4 gives 2.0 s.
const Case kCases[] = {
    {"format 0, running status, note-ons of velocity 0 as note-offs",
     format0({event(0, on(60)), event(kBeat, {62, 80}), event(kBeat, {60, 0}), event(0, {62, 0}),
              event(0, kEndOfTrack)}),
     2, 1.0},
    {"format 1: a tempo track at 60 beats per minute and two instrument tracks",
     join({header(1, 3, kDivision), track(join({event(0, tempo(1000000)), event(0, kEndOfTrack)})),
           track(join({event(0, on(64)), event(2 * kBeat, off(64)), event(0, kEndOfTrack)})),
           track(join({event(kBeat, on(67, 1)), event(3 * kBeat, off(67, 1)), event(0, kEndOfTrack)}))}),
     2, 4.0},
    {"a meta event two hours after the last note",
     format0({event(0, on(60)), event(kBeat, off(60)), event(2 * 60 * 60 * 2 * kBeat, {0xFF, 0x01, 0x01, 'x'}),
              event(0, kEndOfTrack)}),
     1, 0.5},
    {"a note held at the end of its track ends there; a longer track without held notes does not count",
     join({header(1, 2, kDivision), track(join({event(0, on(60)), event(2 * kBeat, kEndOfTrack)})),
           track(join({event(0, on(72)), event(kBeat, off(72)), event(10 * kBeat, kEndOfTrack)}))}),
     2, 1.0},
    {"a tempo change after the last note",
     format0({event(0, on(60)), event(kBeat, off(60)), event(kBeat, tempo(2000000)), event(2 * kBeat, kEndOfTrack)}),
     1, 0.5},
    {"hundreds of tempo changes", manyTempoChanges(), 30, 15.0},
    {"a track of meta events only, longer than the music",
     join({header(1, 2, kDivision),
           track(join({event(0, tempo(500000)), event(20 * kBeat, {0xFF, 0x06, 0x01, 'M'}), event(0, kEndOfTrack)})),
           track(join({event(0, on(60)), event(kBeat, off(60)), event(0, kEndOfTrack)}))}),
     1, 0.5},
    {"a sustain pedal released after the last note-off",
     format0({event(0, pedal(true)), event(0, on(60)), event(kBeat, off(60)), event(2 * kBeat, pedal(false)),
              event(0, kEndOfTrack)}),
     1, 1.5},
    {"a pedal still down at the end of its track holds the notes it caught",
     format0({event(0, on(60)), event(0, pedal(true)), event(kBeat, off(60)), event(3 * kBeat, kEndOfTrack)}),
     1, 2.0},
    {"a pedal pressed after the music and a note-off for no note",
     format0({event(0, on(60)), event(kBeat, off(60)), event(kBeat, pedal(true)), event(8 * kBeat, off(70)),
              event(8 * kBeat, kEndOfTrack)}),
     1, 0.5},
};

TEST(TessalyRenderScore, NotesAndLengthAreWhatTheFileHolds)
{
    // Logging is a global setting, so its value is kept here and put back after the loop for the
    // tests that follow.
    const bool logging = SXSettings::enableLogging();
    SXSettings::setEnableLogging(false);
    sxtest::ScratchFolder folder;
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.what);
        const auto path = write(folder, "case.mid", c.file);
        const Score score = readScore(path);
        EXPECT_EQ(score.notes, c.notes);
        // Tempo steps of 0.04 s and 0.06 s have no exact binary value, hence a tolerance instead
        // of equality.
        EXPECT_NEAR(score.duration, c.seconds, 1e-9);

        // The framework's reader, track by track, holds the same note-ons on the same keys
        // with the same velocities.
        std::size_t noteOns = 0;
        PlayedNotes played;
        for (const auto &chunk : SXMIDIFile(path).trackChunks()) {
            for (const auto &message : SXMIDIFileTrack(chunk).channelEvents()) {
                const auto bytes = message.data();
                // The mask drops the channel, and velocity 0 is left out because it means
                // note-off. Three bytes are required, so an event in running status is counted
                // only if the reader has put its status byte back.
                if (bytes.size() == 3 && (bytes[0] & 0xF0) == 0x90 && bytes[2] > 0) {
                    ++noteOns;
                    played.add(bytes[1], bytes[2]);
                }
            }
        }
        EXPECT_EQ(noteOns, c.notes);
        // Goes over all 128 keys, so a note on a key the file never plays shows up too.
        for (std::size_t key = 0; key < 128; ++key) {
            EXPECT_EQ(score.played.velocities(key), played.velocities(key)) << "key " << key;
        }
        // Events of separate tracks must be merged by time; equal times are allowed. In the format
        // 1 case one track's note-off is at 2 s and the next track's note-on at 1 s, so joining
        // track after track would fail here.
        EXPECT_TRUE(std::is_sorted(score.messages.begin(), score.messages.end(),
                                   [](const TimedMessage &a, const TimedMessage &b) { return a.seconds < b.seconds; }));
    }
    SXSettings::setEnableLogging(logging);
}

// How long each note stays held before its release can begin: its key up on every channel
// and no pedal down; never released, or under a bent pitch, it is unbounded.
TEST(TessalyRenderScore, HeldTimesEndWhereKeysAndPedalsLetGo)
{
    const double never = PlayedNotes::unbounded;
    // The wheel value is 0x50 * 128 = 10240, above the centre of 8192 that the bytes 0x00, 0x40
    // give in the last case.
    const Bytes bend = {0xE0, 0x00, 0x50};
    // Times run from the note's own start. In the quarter-second case the key goes up at 0.5 s,
    // the pedal goes down at 0.75 s and up at 2.25 s, and the note counts as held until then. When
    // the pedal comes a full second after the key's release it no longer catches the note, and 0.5
    // s stands.
    const struct {
        const char *what;
        Bytes file;
        std::uint8_t key;
        double held;
    } cases[] = {
        {"a plain note", format0({event(0, on(60)), event(kBeat, off(60)), event(0, kEndOfTrack)}), 60, 0.5},
        {"the longest of a key's notes at one velocity",
         format0({event(0, on(60)), event(kBeat, off(60)), event(0, on(60)), event(3 * kBeat, off(60)),
                  event(0, kEndOfTrack)}),
         60, 1.5},
        {"held on by the sustain pedal",
         format0({event(0, pedal(true)), event(0, on(60)), event(kBeat, off(60)), event(2 * kBeat, pedal(false)),
                  event(0, kEndOfTrack)}),
         60, 1.5},
        {"held by a pedal going down a quarter second after the key's release",
         format0({event(0, on(60)), event(kBeat, off(60)), event(kBeat / 2, pedal(true)),
                  event(3 * kBeat, pedal(false)), event(0, kEndOfTrack)}),
         60, 2.25},
        {"released a second before a pedal goes down",
         format0({event(0, on(60)), event(kBeat, off(60)), event(2 * kBeat, pedal(true)),
                  event(3 * kBeat, pedal(false)), event(0, kEndOfTrack)}),
         60, 0.5},
        {"held on by the sostenuto pedal of another channel",
         format0({event(0, on(60)), event(0, {0xB3, 66, 127}), event(kBeat, off(60)), event(kBeat, {0xB3, 66, 0}),
                  event(0, kEndOfTrack)}),
         60, 1.0},
        {"held on by the same key on another channel",
         format0({event(0, on(60)), event(0, on(60, 5)), event(kBeat, off(60)), event(kBeat, off(60, 5)),
                  event(0, kEndOfTrack)}),
         60, 1.0},
        {"a note-off for no note lets nothing go",
         format0({event(0, on(60)), event(kBeat, off(60, 2)), event(kBeat, off(60)), event(0, kEndOfTrack)}), 60,
         1.0},
        {"never released", format0({event(0, on(60)), event(kBeat, kEndOfTrack)}), 60, never},
        {"under a pedal never released",
         format0({event(0, pedal(true)), event(0, on(60)), event(kBeat, off(60)), event(kBeat, kEndOfTrack)}), 60,
         never},
        {"a bent pitch", format0({event(0, on(60)), event(0, bend), event(kBeat, off(60)), event(0, kEndOfTrack)}),
         60, never},
        {"a pitch wheel at its centre",
         format0({event(0, on(60)), event(0, {0xE0, 0x00, 0x40}), event(kBeat, off(60)), event(0, kEndOfTrack)}),
         60, 0.5},
    };
    sxtest::ScratchFolder folder;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const Score score = readScore(write(folder, "held.mid", c.file));
        EXPECT_DOUBLE_EQ(score.played.heldSeconds(c.key, 80), c.held);
    }
}

TEST(TessalyRenderScore, SMPTETimeIsRefusedInPlainWords)
{
    // The division 0xE728 has its top bit set, which marks SMPTE time: 0xE7 as a signed byte is
    // -25, and 0x28 is 40. Apart from its timing the file is well formed, so the division is the
    // only ground for refusing it.
    sxtest::ScratchFolder folder;
    // 25 frames per second, 40 ticks a frame.
    const auto path = write(folder, "smpte.mid",
                            join({header(0, 1, 0xE728), track(join({event(0, on(60)), event(40, off(60)),
                                                                    event(0, kEndOfTrack)}))}));
    try {
        readScore(path);
        // Reached only when readScore returns normally; without it a file that was accepted would
        // pass the test.
        ADD_FAILURE() << "a file in SMPTE time was read";
    } catch (const RenderError &error) {
        EXPECT_NE(std::string(error.what()).find("is timed in SMPTE frames per second, which is not supported"),
                  std::string::npos)
            << error.what();
    }
}

} // namespace
