/*
 * Reads a MIDI file into messages timed in seconds, and works out when the music ends and how long
 * its notes are held. readScore checks the file, collects the tempo changes of the tracks into a
 * TempoMap, and finishes that map before it converts a beat. It then merges the tracks' channel
 * messages into one list sorted by time and passes each to MusicEnd::hear, which relies on that
 * order. MusicEnd moves a note from waiting to released to played as keys and pedals let go. Its
 * finish() must run last, since it closes what is still held or pending.
 */
#include "Score.hpp"

#include "Sonorix/MIDI/MIDIFile/SXMIDIFile.hpp"

#include <algorithm>
#include <array>
#include <map>
#include <system_error>

namespace TessalyRender {

namespace {

constexpr double kDefaultMicrosecondsPerBeat = 500000; // 120 beats per minute
constexpr std::uint8_t kSustainPedal = 64, kSostenutoPedal = 66;


// Beat positions to seconds through the tempo changes; a later change at the same beat wins.
class TempoMap {
  public:
    void add(double beat, double microsecondsPerBeat) { changes_[beat] = microsecondsPerBeat; }
    /// Call once every change is in.
    void finish()
    {
        // The segment at beat 0 gives a tempo to the beats before the first change and keeps the
        // list from being empty. A change at beat 0 replaces it below.
        segments_.assign(1, Segment{0, 0, kDefaultMicrosecondsPerBeat});
        for (const auto &[beat, perBeat] : changes_) {
            const Segment &last = segments_.back();
            // The map iterates in beat order, so each start time builds on the segment before. It
            // is computed before push_back, which may invalidate `last`.
            const Segment next{beat, last.seconds + (beat - last.beat) * last.perBeat / 1e6, perBeat};
            if (beat == last.beat) {
                segments_.back() = next;
            } else {
                segments_.push_back(next);
            }
        }
    }
    double seconds(double beat) const
    {
        // Finds the first segment that starts after the beat, then steps back one, so a beat
        // exactly on a change uses the new segment. With the default tempo and a change to
        // 1,000,000 at beat 4, that segment starts at 2 s, and beat 6 gives 2 + 2 * 1 = 4 s.
        const auto after = std::upper_bound(segments_.begin(), segments_.end(), beat,
                                            [](double b, const Segment &segment) { return b < segment.beat; });
        const Segment &segment = after == segments_.begin() ? segments_.front() : *std::prev(after);
        return segment.seconds + (beat - segment.beat) * segment.perBeat / 1e6;
    }

  private:
    struct Segment {
        double beat, seconds, perBeat;
    };
    std::map<double, double> changes_;
    std::vector<Segment> segments_;
};

struct TrackMessage {
    TimedMessage message;
    std::size_t track = 0;
};

// Where the sound stops: notes and the pedals that hold them, followed in time order.
class MusicEnd {
  public:
    MusicEnd(std::vector<double> trackEnds, double pedalLeadSeconds)
        : trackEnds_(std::move(trackEnds)), pedalLead_(pedalLeadSeconds)
    {
    }

    void hear(const TrackMessage &at)
    {
        const auto &bytes = at.message.bytes;
        // Notes, controllers and pitch bends have three bytes; shorter messages could not be read
        // at bytes[2] and affect none of the state here.
        if (at.message.length < 3) {
            return;
        }
        // Must come before the message is handled: a pedal going down now may take back only
        // releases that are still within the lead.
        settle(at.message.seconds - pedalLead_);
        const std::uint8_t kind = bytes[0] & 0xF0, channel = bytes[0] & 0x0F;
        const bool noteOn = kind == 0x90 && bytes[2] > 0;
        const bool noteOff = kind == 0x80 || (kind == 0x90 && bytes[2] == 0);
        const double seconds = at.message.seconds;
        if (noteOn) {
            ++notes;
            // Kept by key alone, without the channel, while held_ below is kept by channel and
            // key: the first measures how long a sample is needed, the second matches note-offs to
            // their note-ons.
            waiting_[bytes[1] & 0x7F].push_back({bytes[2], seconds});
            ++keyHeld_[bytes[1] & 0x7F];
            Held &note = held_[key(channel, bytes[1])];
            ++note.count;
            note.track = at.track;
            sounded(seconds, channel);
        } else if (noteOff) {
            const auto note = held_.find(key(channel, bytes[1]));
            if (note == held_.end()) {
                return; // a note-off for no note changes nothing
            }
            if (--note->second.count == 0) {
                held_.erase(note);
            }
            --keyHeld_[bytes[1] & 0x7F];
            sounded(seconds, channel);
            release(seconds);
        } else if (kind == 0xB0 && (bytes[1] == kSustainPedal || bytes[1] == kSostenutoPedal)) {
            Pedal &pedal = pedals_[channel][bytes[1] == kSostenutoPedal];
            // Values from 64 up mean down. A repeated value on the same side changes nothing, so a
            // pedal sent as a stream of values keeps its first track and its holding flag.
            if (bytes[2] >= 64 && !pedal.down) {
                pedal = Pedal{true, false, at.track};
                ++pedalsDown_;
                // The notes keep their own note-on times, so the later release counts in full.
                // With a lead of 0.74 s, a note from 1 s to 2 s is taken back by a pedal at 2.5 s;
                // if that pedal lifts at 4 s with nothing else holding the key, the note lasts 3
                // s, not 1 s.
                for (const Released &note : released_) {
                    waiting_[note.key].push_back(note.note);
                }
                released_.clear();
            } else if (bytes[2] < 64 && pedal.down) {
                pedal.down = false;
                --pedalsDown_;
                if (pedal.holding) {
                    end = std::max(end, seconds);
                }
                release(seconds);
            }
        } else if (kind == 0xE0 && (bytes[1] | bytes[2] << 7) != 0x2000) {
            // The two data bytes carry 7 bits each, low part first; 0 and 64 make 64 << 7 =
            // 0x2000, the centre, which bends nothing.
            bent_ = true;
        }
    }

    /// Notes and pedals still held end with their tracks.
    double finish()
    {
        settle(PlayedNotes::unbounded);
        // A note never released sounds to the render's end; a bent pitch reads its sample
        // faster than its key: neither bounds what the note's voice reads.
        for (std::size_t k = 0; k < waiting_.size(); ++k) {
            for (const Waiting &note : waiting_[k]) {
                played.add(std::uint8_t(k), note.velocity);
            }
        }
        if (bent_) {
            // Adds each key and velocity already recorded once more without a hold time, as for
            // the unreleased notes above.
            for (std::size_t k = 0; k < 128; ++k) {
                for (std::size_t v = 0; v < 128; ++v) {
                    if (played.velocities(k).test(v)) {
                        played.add(std::uint8_t(k), std::uint8_t(v));
                    }
                }
            }
        }
        for (const auto &[key, note] : held_) {
            end = std::max(end, trackEnds_[note.track]);
        }
        for (const auto &channel : pedals_) {
            for (const Pedal &pedal : channel) {
                if (pedal.down && pedal.holding) {
                    end = std::max(end, trackEnds_[pedal.track]);
                }
            }
        }
        return end;
    }

    std::size_t notes = 0;
    PlayedNotes played;
    double end = 0;

  private:
    struct Pedal {
        bool down = false;
        bool holding = false; ///< a note started or ended while it was down
        std::size_t track = 0;
    };
    struct Held {
        int count = 0;
        // When one key is struck again before its note-off, this track's end is the one used if
        // the note is never released.
        std::size_t track = 0; ///< of the latest note-on
    };
    struct Waiting {
        std::uint8_t velocity = 0;
        double seconds = 0; ///< of its note-on
    };
    struct Released {
        std::uint8_t key = 0;
        Waiting note;
        double seconds = 0; ///< of its release
    };
    static int key(std::uint8_t channel, std::uint8_t note) { return channel << 8 | note; }
    // Whatever channel the piano follows and whichever notes a pedal holds, a note's release
    // has begun once no channel holds its key and no pedal is down on any channel.
    void release(double seconds)
    {
        if (pedalsDown_ > 0) {
            return;
        }
        // Scans every key, not just the one let go, because a lifted pedal can free many at once.
        // Two overlapping note-ons of a key are released together at the second note-off, each
        // measured from its own start.
        for (std::size_t k = 0; k < waiting_.size(); ++k) {
            if (keyHeld_[k] == 0 && !waiting_[k].empty()) {
                for (const Waiting &note : waiting_[k]) {
                    released_.push_back({std::uint8_t(k), note, seconds});
                }
                waiting_[k].clear();
            }
        }
    }
    // Notes released before `seconds` are past a pedal's reach.
    void settle(double seconds)
    {
        // Notes still within reach move to the front in their order; the rest are recorded with
        // release minus note-on as their hold time, then erased.
        const auto past = std::stable_partition(released_.begin(), released_.end(),
                                                [&](const Released &note) { return note.seconds >= seconds; });
        for (auto note = past; note != released_.end(); ++note) {
            played.add(note->key, note->note.velocity, note->seconds - note->note.seconds);
        }
        released_.erase(past, released_.end());
    }
    void sounded(double seconds, std::uint8_t channel)
    {
        end = std::max(end, seconds);
        // Only the pedals of the note's own channel are marked, whereas release() waits for the
        // pedals of all channels.
        for (Pedal &pedal : pedals_[channel]) {
            pedal.holding = pedal.holding || pedal.down;
        }
    }

    // Indexed by TrackMessage::track, so it must hold one entry per track in reading order.
    std::vector<double> trackEnds_;
    double pedalLead_ = 0;
    std::map<int, Held> held_;
    std::array<std::array<Pedal, 2>, 16> pedals_{};
    // The notes not yet released, by key; the key's note-ons not yet ended on any channel; the
    // pedals down on all channels.
    std::array<std::vector<Waiting>, 128> waiting_;
    // Released within a pedal's lead of the latest message: a pedal going down holds them.
    std::vector<Released> released_;
    std::array<int, 128> keyHeld_{};
    int pedalsDown_ = 0;
    bool bent_ = false;
};

} // namespace

Score readScore(const std::filesystem::path &path, double pedalLeadSeconds)
{
    std::error_code error;
    // With an error_code these checks return false rather than throw, so a path that cannot be
    // examined also ends in a RenderError.
    if (!std::filesystem::exists(path, error)) {
        throw RenderError("no MIDI file at " + path.string());
    }
    if (!std::filesystem::is_regular_file(path, error)) {
        throw RenderError(path.string() + " is not a file");
    }
    const SXMIDIFile file(path);
    const auto malformed = [&](const std::string &why) {
        return RenderError(path.string() + " is not a readable Standard MIDI File: " + why);
    };
    if (file.chunks.empty() || !std::holds_alternative<MIDIFileHeaderChunk>(file.chunks.front())) {
        throw malformed("it does not start with a header chunk");
    }
    const auto tracks = file.trackChunks();
    // Fewer tracks than announced means a cut or damaged file; extra ones are accepted.
    if (tracks.empty() || int(tracks.size()) < file.numberOfTracks()) {
        throw malformed("it holds " + std::to_string(tracks.size()) + " whole track chunks of the " +
                        std::to_string(file.numberOfTracks()) + " its header announces");
    }
    if (file.timeFormat() == MIDITimeFormat::framesPerSecond) {
        throw RenderError(path.string() + " is timed in SMPTE frames per second, which is not supported; "
                                          "only files timed in ticks per beat are");
    }
    if (file.ticksPerBeat().value_or(0) <= 0) {
        throw malformed("its header gives 0 ticks per beat");
    }

    TempoMap tempo;
    std::vector<SXMIDIFileTrack> readTracks;
    for (const auto &chunk : tracks) {
        readTracks.emplace_back(chunk);
    }
    std::vector<double> trackEndBeats;
    for (const auto &track : readTracks) {
        const auto events = track.chunk.chunkEvents();
        // A track without events still gets an entry, which keeps the later indexes aligned.
        trackEndBeats.push_back(events.empty() ? 0.0 : events.back().positionInBeats());
        for (const auto &meta : track.metaEvents()) {
            const auto data = meta.data();
            // The tempo is the three bytes after a three-byte prefix, high byte first: 07 A1 20 is
            // 500,000 microseconds per beat. A tempo of 0 is skipped, as it would give the beats
            // after it no length.
            if (meta.type() == SXMIDIMetaEventType::setTempo && data.size() >= 6 && meta.positionInBeats) {
                const double microseconds = double((data[3] << 16) | (data[4] << 8) | data[5]);
                if (microseconds > 0) {
                    tempo.add(*meta.positionInBeats, microseconds);
                }
            }
        }
    }
    tempo.finish();

    std::vector<TrackMessage> timed;
    for (std::size_t t = 0; t < readTracks.size(); ++t) {
        for (const auto &event : readTracks[t].channelEvents()) {
            const auto bytes = event.data();
            TrackMessage at;
            at.track = t;
            // Tempo changes from every track are in the map by now, so a change in one track also
            // times the notes of the others.
            at.message.seconds = tempo.seconds(event.positionInBeats.value_or(0));
            at.message.length = std::uint8_t(std::min<std::size_t>(bytes.size(), 3));
            std::copy_n(bytes.begin(), at.message.length, at.message.bytes.begin());
            timed.push_back(at);
        }
    }
    // The list was filled track by track, so a stable sort puts messages at the same time in track
    // order and keeps each track's own order.
    std::stable_sort(timed.begin(), timed.end(), [](const TrackMessage &a, const TrackMessage &b) {
        return a.message.seconds < b.message.seconds;
    });

    std::vector<double> trackEnds;
    for (const double beat : trackEndBeats) {
        trackEnds.push_back(tempo.seconds(beat));
    }
    MusicEnd end(std::move(trackEnds), pedalLeadSeconds);
    Score score;
    score.messages.reserve(timed.size());
    for (const auto &at : timed) {
        end.hear(at);
        score.messages.push_back(at.message);
    }
    // Must precede the copy of `played` below, because finish() adds the notes that are unreleased
    // or not yet settled.
    score.duration = end.finish();
    score.notes = end.notes;
    score.played = end.played;
    return score;
}

} // namespace TessalyRender
