/*
 * Parses tracks and single messages given as literal bytes and checks how they are split, timed
 * and described. Event bytes are wrapped in a track chunk, parsed, given a time division and then
 * read either as raw chunk events or through the track classes built on top. Meta and system
 * exclusive messages are also parsed alone, without a track around them. Many cases are cut short
 * or malformed on purpose, to pin down where parsing stops and what is kept.
 */
#include "MIDIFileTestSupport.hpp"

#include "Sonorix/MIDI/MIDIFile/SXMIDIFileChunk.hpp"
#include "Sonorix/MIDI/MIDIFile/SXMIDIFileTrack.hpp"
#include "Sonorix/MIDI/MIDIFile/SXMIDIMetaEvent.hpp"
#include "Sonorix/MIDI/MIDISysExMessage.hpp"

#include "Platform/Foundation/Log.hpp"

#include <gtest/gtest.h>

using namespace midifile;

namespace {

// A track does not carry its own time division, so it has to be supplied before positions in beats
// can be worked out. With the default of 96 a delta time of 0x60 is exactly one beat.
MIDIFileTrackChunk trackChunk(const Bytes &events, int division = 96)
{
    auto chunk = MIDIFileTrackChunk::from(track(events));
    EXPECT_TRUE(chunk);
    return chunk->withTime(MIDITimeFormat::ticksPerBeat, division);
}

// A span has no equality operator, so it is copied into a vector to be compared.
Bytes bytesOf(std::span<const std::uint8_t> data)
{
    return {data.begin(), data.end()};
}

// The default fill is below 0x80, so a parser that loses its place in the payload does not find a
// status byte there.
Bytes withPayload(Bytes head, std::size_t count, std::uint8_t fill = 0x41)
{
    head.insert(head.end(), count, fill);
    return head;
}

} // namespace

TEST(MIDIFileTrackChunk, ParsesEventsAsStored)
{
    // The data begins with the event's own delta time. The time offset is the total of the ticks
    // before the event, without its own delta. The type index points at the status byte, or at the
    // type byte after 0xFF in a meta event, and is absent under running status.
    struct Record {
        Bytes data;
        std::uint64_t timeOffset;
        std::optional<std::uint8_t> runningStatus;
        std::optional<std::size_t> typeIndex;
    };
    struct Case {
        const char *what;
        Bytes track;
        std::vector<Record> records;
    };
    // Passed-over events still count in time: the unlisted meta event leaves its 0x10 ticks in the
    // next offset. The delta 0x81 0x00 is 1 * 128 + 0 = 128 ticks. A system exclusive length
    // includes the closing 0xF7, hence 5. An event cut by the end of the track is kept with the
    // bytes it has, whereas a data byte with no running status ends the parsing.
    const Case cases[] = {
        {"two messages",
         {0x00, 0x90, 0x3C, 0x64, 0x60, 0x80, 0x3C, 0x00},
         {{{0x00, 0x90, 0x3C, 0x64}, 0, {}, 1}, {{0x60, 0x80, 0x3C, 0x00}, 0, {}, 1}}},
        {"running status",
         {0x00, 0x90, 0x3C, 0x64, 0x60, 0x3C, 0x00},
         {{{0x00, 0x90, 0x3C, 0x64}, 0, {}, 1}, {{0x60, 0x3C, 0x00}, 0, 0x90, {}}}},
        {"program change in running status",
         {0x00, 0xC0, 0x05, 0x10, 0x07},
         {{{0x00, 0xC0, 0x05}, 0, {}, 1}, {{0x10, 0x07}, 0, 0xC0, {}}}},
        {"meta event clears running status",
         {0x00, 0xFF, 0x2F, 0x00, 0x00, 0x3C, 0x00},
         {{{0x00, 0xFF, 0x2F, 0x00}, 0, {}, 2}}},
        {"system exclusive",
         {0x00, 0xF0, 0x05, 0x7E, 0x7F, 0x09, 0x01, 0xF7, 0x00, 0x90, 0x3C, 0x64},
         {{{0x00, 0xF0, 0x05, 0x7E, 0x7F, 0x09, 0x01, 0xF7}, 0, {}, 1},
          {{0x00, 0x90, 0x3C, 0x64}, 0, {}, 1}}},
        {"unlisted meta type passed over",
         {0x10, 0xFF, 0x4B, 0x03, 1, 2, 3, 0x20, 0x90, 0x3C, 0x64},
         {{{0x20, 0x90, 0x3C, 0x64}, 0x10, {}, 1}}},
        {"escape passed over",
         {0x05, 0xF7, 0x02, 0x01, 0x02, 0x00, 0x90, 0x3C, 0x64},
         {{{0x00, 0x90, 0x3C, 0x64}, 5, {}, 1}}},
        {"two-byte delta time",
         {0x81, 0x00, 0x90, 0x3C, 0x64, 0x00, 0x80, 0x3C, 0x00},
         {{{0x81, 0x00, 0x90, 0x3C, 0x64}, 0, {}, 2}, {{0x00, 0x80, 0x3C, 0x00}, 128, {}, 1}}},
        {"delta time with nothing after",
         {0x00, 0x90, 0x3C, 0x64, 0x60},
         {{{0x00, 0x90, 0x3C, 0x64}, 0, {}, 1}}},
        {"data byte at the start", {0x00, 0x3C, 0x64}, {}},
        {"message cut by the end", {0x00, 0x90, 0x3C}, {{{0x00, 0x90, 0x3C}, 0, {}, 1}}},
        {"meta event longer than the track",
         {0x00, 0xFF, 0x01, 0x10, 'a', 'b'},
         {{{0x00, 0xFF, 0x01, 0x10, 'a', 'b'}, 0, {}, 2}}},
        {"length quantity running off the end",
         {0x00, 0xFF, 0x01, 0x81},
         {{{0x00, 0xFF, 0x01, 0x81}, 0, {}, 2}}},
    };
    for (const auto &c : cases) {
        auto events = trackChunk(c.track).chunkEvents();
        ASSERT_EQ(events.size(), c.records.size()) << c.what;
        for (std::size_t i = 0; i < events.size(); ++i) {
            const auto &event = events[i];
            const auto &record = c.records[i];
            EXPECT_EQ(event.data, record.data) << c.what << " #" << i;
            EXPECT_EQ(event.timeOffset, record.timeOffset) << c.what << " #" << i;
            EXPECT_EQ(event.runningStatus ? std::optional<std::uint8_t>(event.runningStatus->byte())
                                          : std::nullopt,
                      record.runningStatus)
                << c.what << " #" << i;
            EXPECT_EQ(event.typeIndex(), record.typeIndex) << c.what << " #" << i;
        }
    }
}

TEST(MIDIFileTrackChunk, BytesThatStartNoEventAreReported)
{
    // The capture has to be in place before the track is parsed. The two events take 8 bytes and
    // the next delta time is the ninth, so parsing stops at 0x3C, which is 60, with 9 of 11 done.
    LogCapture capture;
    auto events =
        trackChunk({0x00, 0x90, 0x3C, 0x64, 0x00, 0xFF, 0x2F, 0x00, 0x00, 0x3C, 0x00}).chunkEvents();
    EXPECT_EQ(events.size(), 2u);
    auto records = capture.records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].type, OSLogType::error);
    EXPECT_EQ(records[0].category, "midi");
    EXPECT_NE(records[0].message.find("error parsing midi file - byte is 60, processed 9 of 11"),
              std::string::npos);
}

TEST(MIDIFileTrackChunk, EventsAfterALongMetaEventStartInTheRightPlace)
{
    // The length 0x81 0x48 is 1 * 128 + 72 = 200. Taking it for a single byte would put the start
    // of the next event inside the payload.
    auto bytes = withPayload({0x00, 0xFF, 0x01, 0x81, 0x48}, 200);
    bytes.insert(bytes.end(), {0x60, 0x90, 0x3C, 0x64});
    auto events = trackChunk(bytes).chunkEvents();
    ASSERT_EQ(events.size(), 2u);
    // Event data leaves out the delta time: two bytes for 0xFF and the type, two for the length,
    // then the payload.
    EXPECT_EQ(events[0].eventData().size(), 2u + 2u + 200u);
    EXPECT_EQ(bytesOf(events[1].eventData()), (Bytes{0x90, 0x3C, 0x64}));
    EXPECT_DOUBLE_EQ(events[1].positionInBeats(), 1.0);
}

TEST(SXMIDIFileTrack, EventsMetaEventsLengthAndName)
{
    // Division 480: note on at 0, its note off at 960, end of track at 1920.
    SXMIDIFileTrack track(trackChunk(
        {0x00, 0x90, 0x3C, 0x64, 0x87, 0x40, 0x80, 0x3C, 0x00, 0x87, 0x40, 0xFF, 0x2F, 0x00}, 480));
    // The delta 0x87 0x40 is 7 * 128 + 64 = 960 ticks, or two beats at 480. The end of track is
    // listed among the meta events instead, at beat 4, and it sets the length although the last
    // note ends at beat 2.
    auto events = track.events();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].positionInBeats, 0.0);
    EXPECT_EQ(events[1].positionInBeats, 2.0);
    auto metas = track.metaEvents();
    ASSERT_EQ(metas.size(), 1u);
    EXPECT_EQ(metas[0].positionInBeats, 4.0);
    EXPECT_DOUBLE_EQ(track.length(), 4.0);
    EXPECT_FALSE(track.name());

    SXMIDIFileTrack plain(trackChunk({0x00, 0x90, 0x3C, 0x64}));
    EXPECT_DOUBLE_EQ(plain.length(), 0.0);

    struct NameCase {
        Bytes track;
        std::optional<std::string> name;
    };
    // The search ends at the first track name, so one that cannot be decoded gives no name instead
    // of moving on to "C". A plain text event before it does not count as a name.
    const NameCase names[] = {
        {{0x00, 0xFF, 0x03, 0x02, 'A', 'b', 0x00, 0xFF, 0x03, 0x01, 'C'}, "Ab"},
        {{0x00, 0xFF, 0x03, 0x01, 0xFF, 0x00, 0xFF, 0x03, 0x01, 'C'}, std::nullopt}, // first name not UTF-8
        {{0x00, 0xFF, 0x01, 0x01, 'x', 0x00, 0xFF, 0x03, 0x01, 'C'}, "C"},
    };
    for (const auto &c : names)
        EXPECT_EQ(SXMIDIFileTrack(trackChunk(c.track)).name(), c.name);
}

TEST(SXMIDIFileTempoTrack, TempoIsCutToFourDecimals)
{
    struct Case {
        Bytes payload;
        float tempo;
    };
    // The payload is microseconds per beat. 0x070A20 is 461,344, and 60,000,000 / 461,344 =
    // 130.05479..., which becomes 130.0547 by cutting where rounding would give 130.0548. Zero
    // cannot be divided by and falls back to 120.
    const Case cases[] = {
        {{0x07, 0xA1, 0x20}, 120.0f},
        {{0x07, 0x0A, 0x20}, 130.0547f},
        {{0x0F, 0x42, 0x40}, 60.0f},
        {{0x00, 0x00, 0x00}, 120.0f}, // no usable tempo
    };
    for (const auto &c : cases) {
        Bytes bytes = {0x00, 0xFF, 0x51, 0x03};
        bytes.insert(bytes.end(), c.payload.begin(), c.payload.end());
        auto tempo = SXMIDIFileTempoTrack::from(trackChunk(bytes));
        ASSERT_TRUE(tempo);
        EXPECT_FLOAT_EQ(tempo->tempo(), c.tempo);
    }
    EXPECT_FALSE(SXMIDIFileTempoTrack::from(trackChunk({0x00, 0xFF, 0x2F, 0x00})));
}

TEST(SXMIDIMetaEvent, RecognisesAndDescribes)
{
    struct Case {
        Bytes bytes;
        std::optional<SXMIDIMetaEventType> type;
        std::size_t length, dataSize;
        const char *description;
    };
    // Bytes beyond the stated length are dropped: the track name is given 10 bytes and keeps 2 + 1
    // + 5 = 8. Text that is not UTF-8 leaves nothing after the dash. Parsing refuses an unlisted
    // type, a message without a length and one that does not start with 0xFF.
    const Case cases[] = {
        {{0xFF, 0x2F, 0x00}, SXMIDIMetaEventType::endOfTrack, 0, 3, "End of Track 0 bytes long "},
        {{0xFF, 0x03, 0x05, 'P', 'i', 'a', 'n', 'o', 0x00, 0x90},
         SXMIDIMetaEventType::trackName,
         5,
         8,
         "Track Name 5 bytes long - Piano"},
        {{0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20},
         SXMIDIMetaEventType::setTempo,
         3,
         6,
         "Set Tempo 3 bytes long "},
        {{0xFF, 0x09, 0x01, 'X'},
         SXMIDIMetaEventType::devicePortName,
         1,
         4,
         "Device (Port) Name 1 bytes long - X"},
        {{0xFF, 0x04, 0x01, 0xFF},
         SXMIDIMetaEventType::instrumentName,
         1,
         4,
         "Instrument Name 1 bytes long - "},
        {withPayload({0xFF, 0x01, 0x81, 0x48}, 200), SXMIDIMetaEventType::textEvent, 200, 204,
         "Text Event 200 bytes long "},
        {{0xFF, 0x4B, 0x01, 0x00}, {}, 0, 0, nullptr},
        {{0xFF, 0x03}, {}, 0, 0, nullptr},
        {{0xF0, 0x03, 0x00}, {}, 0, 0, nullptr},
    };
    for (const auto &c : cases) {
        auto meta = SXMIDIMetaEvent::from(c.bytes);
        ASSERT_EQ(meta.has_value(), c.type.has_value()) << ::testing::PrintToString(c.bytes);
        if (!meta)
            continue;
        EXPECT_EQ(meta->type(), *c.type);
        EXPECT_EQ(meta->length(), c.length);
        EXPECT_EQ(meta->data().size(), c.dataSize);
        EXPECT_EQ(meta->description(), c.description);
        // A meta event made from bare bytes has no place in a track, so its position stays unset.
        EXPECT_FALSE(meta->positionInBeats);
    }
    EXPECT_FALSE(SXMIDIMetaEventTypes::fromRawValue(0x0B));
    EXPECT_EQ(description(SXMIDIMetaEventType::smtpeOffset), "SMPTE Offset");
    EXPECT_EQ(description(SXMIDIMetaEventType::sequencerSpecificMetaEvent), "Sequence Specific");
}

TEST(MIDISysExMessage, LengthFromItsQuantity)
{
    struct Case {
        Bytes bytes;
        bool present;
        std::size_t length, dataSize;
    };
    // The data runs from 0xF0 through the stated length, so in the first case 1 + 1 + 3 = 5 bytes
    // stay and the 0xF7 after them is left out. With a two-byte length it is 1 + 2 + 128 = 131. A
    // message cut short still reports the length it claimed.
    const Case cases[] = {
        {{0xF0, 0x03, 0x41, 0x42, 0x43, 0xF7}, true, 3, 5},
        {withPayload({0xF0, 0x81, 0x00}, 128), true, 128, 131},
        {{0xF0, 0x05, 0x01}, true, 5, 3}, // cut short: keeps what there is
        {{0xF0, 0x03}, false, 0, 0},
        {{0xF7, 0x01, 0x00}, false, 0, 0},
    };
    for (const auto &c : cases) {
        auto message = MIDISysExMessage::from(c.bytes);
        ASSERT_EQ(message.has_value(), c.present);
        if (!message)
            continue;
        EXPECT_EQ(message->length(), c.length);
        EXPECT_EQ(message->data().size(), c.dataSize);
        EXPECT_EQ(message->description(), "MIDI SysEx message " + std::to_string(c.length) + " bytes long");
    }
}
