// Standard MIDI Files in and out of a music sequence. The framework has its own reader a
// layer above; this one serves the sequence alone and refuses what it cannot read whole.

#include "Platform/AudioToolbox/MusicSequenceInternal.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <deque>
#include <map>
#include <optional>

namespace {

// A bounds-checked cursor whose `failed` flag, once set, is never cleared. Reads past the end
// return zero or an empty span instead of touching memory, so a caller can make several reads in a
// row and test `failed` once, provided it does so before indexing a span or trusting a value.
struct Reader {
    std::span<const std::uint8_t> bytes;
    std::size_t at = 0;
    bool failed = false;

    std::size_t left() const { return bytes.size() - at; }
    std::uint8_t byte()
    {
        if (left() < 1) {
            failed = true;
            return 0;
        }
        return bytes[at++];
    }
    std::uint32_t bigEndian(int count)
    {
        std::uint32_t value = 0;
        for (int i = 0; i < count; ++i)
            value = (value << 8) | byte();
        return value;
    }
    /// At most four bytes; running out or a fifth byte fails.
    std::uint32_t quantity()
    {
        // Seven bits per byte, high group first, with the top bit meaning that more follows: 0x83
        // 0x60 gives (3 << 7) | 0x60 = 480. A failed read yields 0, which has no top bit, so the
        // loop ends there with `failed` already set.
        std::uint32_t value = 0;
        for (int i = 0; i < 4; ++i) {
            const auto b = byte();
            value = (value << 7) | (b & 0x7F);
            if (!(b & 0x80))
                return value;
        }
        failed = true;
        return 0;
    }
    std::span<const std::uint8_t> take(std::uint32_t count)
    {
        // Nothing is consumed when the request is too long. The returned span is a view into the
        // caller's bytes and must not outlive them.
        if (left() < count) {
            failed = true;
            return {};
        }
        const auto span = bytes.subspan(at, count);
        at += count;
        return span;
    }
};

// Copies a record's raw bytes into an event payload, so `Record` has to be trivially copyable.
// Payloads are read back with memcpy too, since a byte vector holds no typed object to refer to.
template <class Record> std::vector<std::uint8_t> recordBytes(const Record &record)
{
    std::vector<std::uint8_t> bytes(sizeof record);
    std::memcpy(bytes.data(), &record, sizeof record);
    return bytes;
}

// The result of one chunk, kept apart from the sequence so that a later failure can discard it.
// `tempoEvents` are bound for the tempo track, `events` for a track of their own, and all times
// are already in beats.
struct ParsedTrack {
    std::vector<MusicSequenceEvent> events;
    std::vector<MusicSequenceEvent> tempoEvents;
    double endBeat = 0;
};

/// One "MTrk" chunk's events; false on bytes that start no event.
bool parseTrack(std::span<const std::uint8_t> data, double division, bool conductor, ParsedTrack &out)
{
    Reader r{data};
    // Ticks are summed as an integer and divided only when a beat is needed, so rounding does not
    // build up over a long track. At division 480, tick 720 is beat 1.5.
    std::uint64_t tick = 0;
    // The last channel status, reused when an event starts with a data byte; 0 means there is none
    // to reuse.
    std::uint8_t running = 0;
    // (channel, note) → indexes of sounding notes, oldest first
    std::map<std::pair<int, int>, std::deque<std::size_t>> sounding;
    const auto beat = [&] { return double(tick) / division; };
    const auto place = [&](MusicEventType type, std::vector<std::uint8_t> bytes, bool tempoTrack) {
        (tempoTrack ? out.tempoEvents : out.events).push_back({beat(), type, std::move(bytes)});
    };
    while (r.left() > 0) {
        tick += r.quantity();
        std::uint8_t status = r.byte();
        // One test covers both the delta time and the status byte, so a chunk that stops after a
        // delta time is refused.
        if (r.failed)
            return false;
        if (status == 0xFF) {
            const auto type = r.byte();
            const auto length = r.quantity();
            const auto payload = r.take(length);
            if (r.failed)
                return false;
            // End of track stops the parse even if bytes remain in the chunk. `tick` already
            // includes this event's delta time, so `endBeat` keeps any silence after the last
            // note.
            if (type == 0x2F)
                break;
            // The payload is microseconds per quarter note: 500000 gives 60e6 / 500000 = 120 bpm.
            // Zero is dropped because it would divide by zero; a tempo event of another length is
            // kept as a plain meta event.
            if (type == 0x51 && length == 3) {
                const double micros = double((payload[0] << 16) | (payload[1] << 8) | payload[2]);
                if (micros > 0)
                    place(kMusicEventType_ExtendedTempo, recordBytes(ExtendedTempoEvent{60e6 / micros}), true);
            } else {
                // In the conductor track every remaining meta event goes to the tempo track;
                // elsewhere just the time signature (0x58) does, and names, lyrics and the like
                // stay with their own track.
                place(kMusicEventType_Meta, MIDIMetaEventBytes(type, payload), conductor || type == 0x58);
            }
            // Meta and system exclusive events cancel running status, so a data byte straight
            // after one is refused.
            running = 0;
            continue;
        }
        if (status == 0xF0 || status == 0xF7) {
            const auto payload = r.take(r.quantity());
            if (r.failed)
                return false;
            // The file leaves the 0xF0 out of the counted length, so it is put back at the front
            // here. An 0xF7 event carries its bytes verbatim and gets no lead byte.
            const std::size_t lead = status == 0xF0 ? 1 : 0;
            std::vector<std::uint8_t> raw(lead + payload.size(), 0xF0);
            std::copy(payload.begin(), payload.end(), raw.begin() + std::ptrdiff_t(lead));
            place(kMusicEventType_MIDIRawData, MIDIRawDataBytes(raw), false);
            running = 0;
            continue;
        }
        std::uint8_t data1;
        if (status < 0x80) {
            if (running == 0)
                return false;
            // Under running status the byte just read is already the first data byte, so no
            // further byte is taken for it.
            data1 = status;
            status = running;
        } else if (status >= 0xF0) {
            return false;
        } else {
            running = status;
            data1 = r.byte();
        }
        const auto kind = status & 0xF0;
        // Program change (0xC0) and channel pressure (0xD0) carry one data byte; reading a second
        // would swallow the next delta time.
        const std::uint8_t data2 = (kind == 0xC0 || kind == 0xD0) ? 0 : r.byte();
        if (r.failed || data1 > 0x7F || data2 > 0x7F)
            return false;
        const int channel = status & 0x0F;
        if (kind == 0x90 && data2 > 0) {
            // The index is taken before `place` appends the note, so it is the slot the note will
            // fill. Indexes stay valid while `events` grows, where pointers could dangle.
            sounding[{channel, data1}].push_back(out.events.size());
            place(kMusicEventType_MIDINoteMessage,
                  recordBytes(MIDINoteMessage{std::uint8_t(channel), data1, data2, 0, 0.0f}), false);
        } else if (kind == 0x80 || kind == 0x90) {
            // A note-on with velocity 0 also lands here as a note-off. Overlapping notes of the
            // same pitch end in the order they began: with starts at beats 0 and 1 and ends at 2
            // and 3, both last 2 beats.
            auto &queue = sounding[{channel, data1}];
            if (queue.empty())
                continue; // a note-off with no note to end
            auto &event = out.events[queue.front()];
            queue.pop_front();
            MIDINoteMessage note;
            std::memcpy(&note, event.data.data(), sizeof note);
            note.duration = float(beat() - event.time);
            note.releaseVelocity = kind == 0x80 ? data2 : 0;
            std::memcpy(event.data.data(), &note, sizeof note);
        } else {
            place(kMusicEventType_MIDIChannelMessage, recordBytes(MIDIChannelMessage{status, data1, data2, 0}), false);
        }
    }
    out.endBeat = beat();
    // Notes never ended sound to the track's end.
    for (auto &[key, queue] : sounding)
        for (const auto index : queue) {
            auto &event = out.events[index];
            MIDINoteMessage note;
            std::memcpy(&note, event.data.data(), sizeof note);
            note.duration = float(out.endBeat - event.time);
            std::memcpy(event.data.data(), &note, sizeof note);
        }
    return true;
}

void putQuantity(std::vector<std::uint8_t> &out, std::uint32_t value)
{
    // Collects 7-bit groups from the low end, then emits them in reverse with the top bit set on
    // all but the last. The do-while makes 0 one byte, and 480 becomes 0x83 0x60.
    std::uint8_t groups[5];
    int count = 0;
    do {
        groups[count++] = value & 0x7F;
        value >>= 7;
    } while (value != 0 && count < 5);
    while (count-- > 0)
        out.push_back(std::uint8_t(groups[count] | (count > 0 ? 0x80 : 0)));
}

// Events are gathered with absolute ticks because a note yields two messages far apart; delta
// times can be worked out only after sorting.
struct TimedBytes {
    std::uint32_t tick;
    int rank; // note-offs before anything else at the same tick
    std::vector<std::uint8_t> bytes;
};

std::vector<std::uint8_t> trackChunk(const OpaqueMusicTrack &track, double resolution)
{
    const auto ticks = [&](double beats) {
        // The upper bound is the largest value four 7-bit groups hold, the most that
        // `Reader::quantity` accepts. Negative times land on tick 0.
        return std::uint32_t(std::clamp(std::llround(beats * resolution), 0LL, 0x0FFFFFFFLL));
    };
    std::vector<TimedBytes> timed;
    for (const auto &event : track.events) {
        const auto tick = ticks(event.time);
        const auto *data = event.data.data();
        switch (event.type) {
        case kMusicEventType_MIDINoteMessage: {
            MIDINoteMessage note;
            std::memcpy(&note, data, sizeof note);
            const std::uint8_t channel = note.channel & 0x0F;
            // Velocity is at least 1, since a note-on with velocity 0 would be read back as a
            // note-off.
            timed.push_back({tick, 1, {std::uint8_t(0x90 | channel), std::uint8_t(note.note & 0x7F),
                                       std::uint8_t(std::max(1, note.velocity & 0x7F))}});
            timed.push_back({ticks(event.time + std::max(0.0, double(note.duration))), 0,
                             {std::uint8_t(0x80 | channel), std::uint8_t(note.note & 0x7F),
                              std::uint8_t(note.releaseVelocity & 0x7F)}});
            break;
        }
        case kMusicEventType_MIDIChannelMessage: {
            MIDIChannelMessage message;
            std::memcpy(&message, data, sizeof message);
            // Only channel statuses 0x80 to 0xEF are written; anything else would not parse as a
            // channel message.
            if (message.status < 0x80 || message.status >= 0xF0)
                break;
            std::vector<std::uint8_t> bytes{message.status, std::uint8_t(message.data1 & 0x7F)};
            const auto kind = message.status & 0xF0;
            if (kind != 0xC0 && kind != 0xD0)
                bytes.push_back(message.data2 & 0x7F);
            timed.push_back({tick, 1, std::move(bytes)});
            break;
        }
        case kMusicEventType_MIDIRawData: {
            std::uint32_t length = 0;
            std::memcpy(&length, data, sizeof length);
            const auto *raw = data + offsetof(MIDIRawData, data);
            std::vector<std::uint8_t> bytes;
            // Undoes the import: a leading 0xF0 becomes the event's status and is left out of the
            // length, while other data is written whole behind 0xF7.
            const bool sysex = length > 0 && raw[0] == 0xF0;
            bytes.push_back(sysex ? 0xF0 : 0xF7);
            putQuantity(bytes, sysex ? length - 1 : length);
            bytes.insert(bytes.end(), raw + (sysex ? 1 : 0), raw + length);
            timed.push_back({tick, 1, std::move(bytes)});
            break;
        }
        case kMusicEventType_Meta: {
            std::uint32_t length = 0;
            std::memcpy(&length, data + offsetof(MIDIMetaEvent, dataLength), sizeof length);
            std::vector<std::uint8_t> bytes{0xFF, data[0]};
            putQuantity(bytes, length);
            const auto *payload = data + offsetof(MIDIMetaEvent, data);
            bytes.insert(bytes.end(), payload, payload + length);
            timed.push_back({tick, 1, std::move(bytes)});
            break;
        }
        case kMusicEventType_ExtendedTempo: {
            double bpm = 0;
            std::memcpy(&bpm, data, sizeof bpm);
            // Clamped to 1 through 0xFFFFFF because the field has three bytes. 120 bpm gives
            // 500000, written as 07 A1 20.
            const auto micros = std::uint32_t(std::clamp(std::llround(60e6 / bpm), 1LL, 0xFFFFFFLL));
            timed.push_back({tick, 1,
                             {0xFF, 0x51, 0x03, std::uint8_t(micros >> 16), std::uint8_t(micros >> 8),
                              std::uint8_t(micros)}});
            break;
        }
        default:
            break;
        }
    }
    // The stable sort keeps messages of equal tick and rank in track order, so a program change
    // stored before a note stays before it.
    std::stable_sort(timed.begin(), timed.end(), [](const TimedBytes &a, const TimedBytes &b) {
        return a.tick != b.tick ? a.tick < b.tick : a.rank < b.rank;
    });
    std::vector<std::uint8_t> body;
    std::uint32_t last = 0;
    for (const auto &item : timed) {
        // The subtraction is unsigned and relies on the sorted order to stay non-negative.
        putQuantity(body, item.tick - last);
        last = item.tick;
        body.insert(body.end(), item.bytes.begin(), item.bytes.end());
    }
    // The end marker sits at the track's length or at the last message, whichever is later. With
    // length 4 beats at 480 and a last message at tick 960, the delta is 1920 - 960 = 960.
    putQuantity(body, std::max(last, ticks(track.length)) - last);
    body.insert(body.end(), {0xFF, 0x2F, 0x00});

    std::vector<std::uint8_t> chunk{'M', 'T', 'r', 'k'};
    const auto size = std::uint32_t(body.size());
    for (int shift : {24, 16, 8, 0})
        chunk.push_back(std::uint8_t(size >> shift));
    chunk.insert(chunk.end(), body.begin(), body.end());
    return chunk;
}

} // namespace

namespace smf {

OSStatus read(std::span<const std::uint8_t> bytes, OpaqueMusicSequence &into)
{
    Reader r{bytes};
    const auto magic = r.take(4);
    const auto headerLength = r.bigEndian(4);
    // `failed` is tested first, because after a short read `magic` is empty and must not be
    // compared. A header longer than 6 bytes is accepted and its extra bytes are skipped.
    if (r.failed || std::memcmp(magic.data(), "MThd", 4) != 0 || headerLength < 6)
        return kAudioFileInvalidFileError;
    const auto header = r.take(headerLength);
    if (r.failed)
        return kAudioFileInvalidFileError;
    const int format = (header[0] << 8) | header[1];
    const int declaredTracks = (header[2] << 8) | header[3];
    const int division = (header[4] << 8) | header[5];
    if (division & 0x8000)
        return kAudioFileUnsupportedDataFormatError; // counted in SMPTE frames
    if (format > 2 || division == 0)
        return kAudioFileInvalidFileError;

    std::vector<ParsedTrack> parsed;
    // Only "MTrk" chunks count towards the declared number, and bytes after the last declared
    // track are not looked at.
    while (r.left() > 0 && int(parsed.size()) < declaredTracks) {
        const auto type = r.take(4);
        const auto length = r.bigEndian(4);
        const auto data = r.take(length);
        if (r.failed)
            return kAudioFileInvalidFileError;
        if (std::memcmp(type.data(), "MTrk", 4) != 0)
            continue; // chunks of other kinds are passed over
        ParsedTrack track;
        // The first track of a format 1 file is the conductor; in formats 0 and 2 no track is.
        if (!parseTrack(data, division, format == 1 && parsed.empty(), track))
            return kAudioFileInvalidFileError;
        parsed.push_back(std::move(track));
    }
    if (int(parsed.size()) < declaredTracks)
        return kAudioFileInvalidFileError;

    // Everything read: only now does the sequence change.
    for (std::size_t i = 0; i < parsed.size(); ++i) {
        auto &track = parsed[i];
        for (auto &event : track.tempoEvents)
            into.tempoTrack.insert(std::move(event));
        if (format == 1 && i == 0 && track.events.empty())
            continue; // the conductor track holds only what went to the tempo track
        auto made = std::make_unique<OpaqueMusicTrack>();
        made->sequence = &into;
        for (auto &event : track.events)
            made->insert(std::move(event));
        // Inserting covers the events' own extent; this adds the silence up to the end marker.
        made->length = std::max(made->length, track.endBeat);
        into.tracks.push_back(std::move(made));
    }
    // The cast cannot go negative, as divisions with the top bit set were refused above. Event
    // times are in beats, so tracks already in the sequence keep their timing.
    into.resolution = std::int16_t(division);
    return noErr;
}

// `resolution` is used as given, both as the header's division and as ticks per beat, so it must
// be positive by the time it gets here.
std::vector<std::uint8_t> write(const OpaqueMusicSequence &sequence, std::int16_t resolution)
{
    // The header's track count has 16 bits and includes the tempo track, so at most 65534 event
    // tracks are written and the count still matches the chunks.
    const auto count = std::uint16_t(std::min<std::size_t>(sequence.tracks.size() + 1, 0xFFFF));
    std::vector<std::uint8_t> file{'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1,
                                   std::uint8_t(count >> 8), std::uint8_t(count),
                                   std::uint8_t(resolution >> 8), std::uint8_t(resolution)};
    const auto append = [&](const OpaqueMusicTrack &track) {
        const auto chunk = trackChunk(track, resolution);
        file.insert(file.end(), chunk.begin(), chunk.end());
    };
    append(sequence.tempoTrack);
    for (std::size_t i = 0; i + 1 < count; ++i)
        append(*sequence.tracks[i]);
    return file;
}

} // namespace smf
