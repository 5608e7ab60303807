/*
 * Checks the MIDI file reader from its smallest part upwards: variable-length quantities held in
 * memory, then whole files that are assembled as bytes, written to a scratch folder and read back
 * through SXMIDIFile. Chunks lead to tracks, and tracks to events whose tick times become beats by
 * way of the header's division. The tests cover a well-formed file, division and format variants,
 * odd chunk layouts, a missing file and damaged ones. smallFormat1File() serves both the
 * exact-value test and the damage test, so a change to its bytes moves the numbers expected in
 * both.
 */
#include "MIDIFileTestSupport.hpp"

#include "Sonorix/MIDI/MIDIFile/MIDIVariableLengthQuantity.hpp"
#include "Sonorix/MIDI/MIDIFile/SXMIDIFile.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

using namespace midifile;

namespace {

Bytes bytesOf(std::span<const std::uint8_t> data)
{
    return {data.begin(), data.end()};
}

// Tempo track (set tempo 500,000 µs, a name, end of track) and one instrument track.
Bytes smallFormat1File()
{
    // Delta times are variable-length: 0x83 0x60 is 3 * 128 + 96 = 480 ticks, and 0x87 0x40 is 7 *
    // 128 + 64 = 960. With 480 ticks to the beat the last event falls at tick 1920, which is beat
    // 4.
    return join({header(1, 2, 480), track({0x00, 0xFF, 0x03, 0x05, 'T',  'e',  'm',  'p', 'o', //
                                           0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20,           //
                                           0x00, 0xFF, 0x2F, 0x00}),
                 track({0x00, 0xFF, 0x03, 0x05, 'P',  'i', 'a', 'n', 'o', //
                        0x00, 0x90, 0x3C, 0x64,                           // note on at 0
                        0x83, 0x60, 0x3E, 0x50,                           // running status at 480
                        0x83, 0x60, 0x80, 0x3C, 0x00,                     // note off at 960
                        0x00, 0xC0, 0x05,                                 // program change at 960
                        0x87, 0x40, 0xFF, 0x2F, 0x00})});                 // end at 1920
}

} // namespace

TEST(MIDIVariableLengthQuantity, ReadsAtItsByteBoundaries)
{
    struct Case {
        Bytes bytes;
        std::size_t length;
        std::uint32_t value;
    };
    // Seven bits count in each byte, and a set bit 7 means that another byte follows: 0x81 0x00 is
    // 1 * 128 + 0 = 128. In the five-byte case the first byte adds 15 * 2^28 to 268435455, which
    // just fills 32 bits.
    const Case cases[] = {
        {{0x00}, 1, 0},
        {{0x7F}, 1, 127},
        {{0x81, 0x00}, 2, 128},
        {{0xFF, 0x7F}, 2, 16383},
        {{0x81, 0x80, 0x00}, 3, 16384},
        {{0xFF, 0xFF, 0x7F}, 3, 2097151},
        {{0x81, 0x80, 0x80, 0x00}, 4, 2097152},
        {{0xFF, 0xFF, 0xFF, 0x7F}, 4, 268435455},
        {{0x7F, 0x55}, 1, 127}, // bytes after the quantity are not part of it
        {{0x81, 0x80}, 2, 128}, // runs out with bit 7 still set
        {{0x81}, 1, 1},
        {{0x8F, 0xFF, 0xFF, 0xFF, 0x7F}, 5, 0xFFFFFFFF}, // beyond four bytes: the low 32 bits
        {{}, 0, 0},
    };
    for (const auto &c : cases) {
        auto [length, value] = MIDIVariableLengthQuantity::read(c.bytes);
        EXPECT_EQ(length, c.length) << ::testing::PrintToString(c.bytes);
        EXPECT_EQ(value, c.value) << ::testing::PrintToString(c.bytes);
        auto quantity = MIDIVariableLengthQuantity::from(c.bytes);
        // Empty input is the one case where from() gives nothing. Input that runs out with bit 7
        // still set gives a quantity holding the bytes there were.
        ASSERT_EQ(quantity.has_value(), !c.bytes.empty());
        if (quantity) {
            // The stored bytes stop where the quantity stops: {0x7F, 0x55} leaves {0x7F}.
            EXPECT_EQ(quantity->data, Bytes(c.bytes.begin(), c.bytes.begin() + c.length));
        }
    }
}

TEST(SXMIDIFile, ReadsAHeaderAndTwoTracksWithTempoAndBeats)
{
    sxtest::ScratchFolder folder;
    SXMIDIFile file(write(folder, "song.mid", smallFormat1File()));

    EXPECT_EQ(file.filename, "song.mid");
    EXPECT_EQ(file.format(), 1);
    EXPECT_EQ(file.numberOfTracks(), 2);
    EXPECT_EQ(file.timeFormat(), MIDITimeFormat::ticksPerBeat);
    EXPECT_EQ(file.ticksPerBeat(), 480);
    EXPECT_FALSE(file.framesPerSecond());
    ASSERT_EQ(file.trackChunks().size(), 2u);
    EXPECT_EQ(file.trackChunks()[1].timeDivision(), 480);

    auto tempo = file.tempoTrack();
    ASSERT_TRUE(tempo);
    // 0x07A120 is 500,000 µs for a beat, and 60,000,000 / 500,000 = 120 beats a minute.
    EXPECT_FLOAT_EQ(tempo->tempo(), 120.0f);
    EXPECT_EQ(tempo->name(), "Tempo");
    EXPECT_EQ(tempo->tempoData, (Bytes{0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20}));

    auto tracks = file.tracks();
    ASSERT_EQ(tracks.size(), 1u); // the tempo track is not among them
    const auto &piano = tracks[0];
    EXPECT_EQ(piano.name(), "Piano");
    EXPECT_DOUBLE_EQ(piano.length(), 4.0);

    struct Expected {
        Bytes data;
        double beats;
    };
    // The second note has no status byte in the file, yet its event must carry the 0x90 it
    // inherits from the note before it.
    const Expected expected[] = {
        {{0x90, 0x3C, 0x64}, 0}, {{0x90, 0x3E, 0x50}, 1}, {{0x80, 0x3C, 0x00}, 2}, {{0xC0, 0x05}, 2}};
    auto events = piano.channelEvents();
    ASSERT_EQ(events.size(), std::size(expected));
    for (std::size_t i = 0; i < events.size(); ++i) {
        EXPECT_EQ(bytesOf(events[i].data()), expected[i].data) << i;
        // positionInBeats is optional, and an empty optional differs from any number, so a missing
        // position fails here too.
        EXPECT_EQ(events[i].positionInBeats, expected[i].beats) << i;
    }
    auto metas = piano.metaEvents();
    // The track name and the end-of-track mark; neither may show up among the channel events.
    ASSERT_EQ(metas.size(), 2u);
    EXPECT_EQ(metas[1].type(), SXMIDIMetaEventType::endOfTrack);
    EXPECT_EQ(metas[1].positionInBeats, 4.0);
}

TEST(SXMIDIFile, DivisionsAndFormats)
{
    struct Case {
        std::uint16_t format, division;
        std::optional<int> ticksPerBeat, framesPerSecond, ticksPerFrame;
        int trackDivision;
        std::size_t tracks;
        bool tempoTrack;
    };
    // 0x01E0 is 480 and 0x0060 is 96 ticks to the beat. With the top bit set the division counts
    // frames instead: the high byte 0xE7 is -25 as a signed byte, for 25 frames a second, and the
    // low byte 0x28 is 40 ticks to the frame. The chunks keep the raw division in that case.
    // Format 1 sets its first track aside as the tempo track, which leaves one of two; formats 0
    // and 2 return both and have no tempo track.
    const Case cases[] = {
        {0, 0x01E0, 480, {}, {}, 480, 2, false},
        {1, 0x0060, 96, {}, {}, 96, 1, true},
        {2, 0x0060, 96, {}, {}, 96, 2, false},
        {1, 0xE728, {}, 25, 40, 0xE728, 1, true},
    };
    sxtest::ScratchFolder folder;
    Bytes tempoThenNote = track({0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20, 0x60, 0x90, 0x3C, 0x64});
    for (const auto &c : cases) {
        SXMIDIFile file(
            write(folder, "f.mid", join({header(c.format, 2, c.division), tempoThenNote, tempoThenNote})));
        EXPECT_EQ(file.ticksPerBeat(), c.ticksPerBeat);
        EXPECT_EQ(file.framesPerSecond(), c.framesPerSecond);
        EXPECT_EQ(file.ticksPerFrame(), c.ticksPerFrame);
        for (const auto &chunk : file.trackChunks())
            EXPECT_EQ(chunk.timeDivision(), c.trackDivision);
        auto tracks = file.tracks();
        EXPECT_EQ(tracks.size(), c.tracks);
        EXPECT_EQ(file.tempoTrack().has_value(), c.tempoTrack);
        // Beats exist only where ticks count beats.
        auto events = tracks.at(0).events();
        // The tempo change is a meta event and not counted here. The note comes 0x60 = 96 ticks
        // in, so 0.2 beats at 480 and 1 beat at 96.
        ASSERT_EQ(events.size(), 1u);
        if (c.ticksPerBeat)
            EXPECT_DOUBLE_EQ(*events[0].positionInBeats, 96.0 / *c.ticksPerBeat);
        else
            EXPECT_FALSE(events[0].positionInBeats);
    }
}

TEST(SXMIDIFile, ChunkLayouts)
{
    Bytes note = track({0x00, 0x90, 0x3C, 0x64});
    Bytes cutShort = join({header(0, 2, 96), note, note});
    // The last track still announces four bytes of data, but three are left.
    cutShort.pop_back();
    struct Case {
        const char *what;
        Bytes file;
        std::size_t chunks, trackChunks;
        bool hasHeader;
    };
    // The first number counts the chunks kept, headers included, and the second those returned as
    // tracks. Unknown types, incomplete chunks and an empty track at the very end are not kept,
    // while an empty track with more after it is. A header that follows the track leaves
    // trackChunks() empty, though all three chunks are kept.
    const Case cases[] = {
        {"three tracks", join({header(1, 3, 96), note, note, note}), 4, 3, true},
        {"unknown chunk passed over", join({header(0, 1, 96), chunk("XFIH", Bytes(10, 1)), note}), 2, 1,
         true},
        {"last chunk longer than the file", cutShort, 2, 1, true},
        {"empty track ending the file", join({header(0, 1, 96), note, chunk("MTrk", {})}), 2, 1, true},
        {"empty track before more", join({header(0, 2, 96), chunk("MTrk", {}), note}), 3, 2, true},
        {"two headers", join({header(0, 1, 96), header(1, 1, 480), note}), 3, 1, true},
        {"header after a track", join({header(0, 1, 96), note, header(0, 1, 96)}), 3, 0, true},
        {"lower-case header type", join({chunk("mthd", {0, 0, 0, 1, 0, 96}), note}), 1, 1, false},
        {"trailing bytes", join({header(0, 1, 96), note, Bytes{'M', 'T'}}), 2, 1, true},
        {"nothing", {}, 0, 0, false},
    };
    sxtest::ScratchFolder folder;
    for (const auto &c : cases) {
        SXMIDIFile file(write(folder, "f.mid", c.file));
        EXPECT_EQ(file.chunks.size(), c.chunks) << c.what;
        EXPECT_EQ(file.trackChunks().size(), c.trackChunks) << c.what;
        EXPECT_EQ(file.timeFormat().has_value(), c.hasHeader) << c.what;
        if (!c.hasHeader) {
            // Without a header the file itself reports zeros, but its tracks fall back to a
            // division of 480.
            EXPECT_EQ(file.format(), 0);
            EXPECT_EQ(file.timeDivision(), 0);
            for (const auto &chunk : file.trackChunks())
                EXPECT_EQ(chunk.timeDivision(), 480) << c.what;
        }
    }
}

TEST(SXMIDIFile, AFileThatCannotBeReadHasNoChunks)
{
    sxtest::ScratchFolder folder;
    SXMIDIFile file(folder.path() / "missing.mid");
    // The name comes from the path, so it is set even when reading fails.
    EXPECT_EQ(file.filename, "missing.mid");
    EXPECT_TRUE(file.chunks.empty());
    EXPECT_TRUE(file.tracks().empty());
    EXPECT_FALSE(file.tempoTrack());
    EXPECT_FALSE(file.ticksPerBeat());
}

TEST(SXMIDIFile, MalformedFilesNeverFault)
{
    // Every truncation, and random corruptions, of a valid file: reading keeps what is whole
    // and asking for tracks, events and names never faults.
    auto valid = smallFormat1File();
    sxtest::ScratchFolder folder;
    // The fixed seed repeats the same corruptions on each run, so a failure can be reproduced.
    std::mt19937 random(8);
    auto readAll = [&](const Bytes &bytes) {
        SXMIDIFile file(write(folder, "broken.mid", bytes));
        EXPECT_LE(file.chunks.size(), 3u);
        for (const auto &track : file.tracks()) {
            for (const auto &event : track.events())
                EXPECT_LE(event.data().size(), bytes.size());
            (void)track.metaEvents();
            (void)track.name();
            (void)track.length();
        }
        if (auto tempo = file.tempoTrack()) {
            // A corrupted tempo of zero microseconds must not come out as an infinite number of
            // beats a minute.
            EXPECT_TRUE(std::isfinite(tempo->tempo()));
        }
        return file.chunks.size();
    };
    for (std::size_t size = 0; size <= valid.size(); ++size) {
        // The header chunk takes 8 + 6 = 14 bytes and the tempo track 8 + 20 = 28. So 41 bytes
        // hold one whole chunk, 42 hold two, and the third counts once the last byte is there.
        std::size_t expected = size >= valid.size() ? 3 : size >= 14 + 28 ? 2 : size >= 14 ? 1 : 0;
        EXPECT_EQ(readAll(Bytes(valid.begin(), valid.begin() + size)), expected) << "truncated to " << size;
    }
    for (int round = 0; round < 200; ++round) {
        auto bytes = valid;
        for (int k = 0; k < 3; ++k)
            bytes[random() % bytes.size()] = static_cast<std::uint8_t>(random());
        readAll(bytes);
    }
}
