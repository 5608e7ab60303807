#pragma once

// The sequencer engine's kernel: events and notes at beat positions, sent one cycle ahead to
// a target unit with sample offsets. Edits take a short flag that the render step only tries:
// a cycle that finds an edit under way delivers nothing and moves on. Only the render step
// sends: a stop, stopPlayingNotes and every edit ask, and the next cycle sends what they ask
// after all it served before, so in an engine nothing a caller asks lands ahead of it.
//
// Each window starts where the last one served ended, so buffers of changing sizes neither
// repeat nor skip an item; a buffer larger than the one before has its part that no window
// reached served late, at the start of the next buffer. A tempo change while playing, and a
// start after a stop with no seek between, continue from the beat already served; what the
// windows before the stop passed ahead of where the track stands but did not send (added
// since, or unlike all they sent in beat, status and data) goes out at the start. A stop
// counts though no cycle saw the track stand. A seek, playing or not, serves from the beat
// sought. A window serves every pass of the loop that falls in it, however short the loop.
// A seek is one store: its position and tempo go under a count that is odd while they are
// written, and a cycle takes a seek only read whole, or leaves it to the next.
//
// The windows serve one line of frames: a jump (a seek, looping switched where the stretch
// served ran past the loop end, a length that moves the place in the loop, a start from a
// stand) moves its stretch whole to where what went out ends, or to the next buffer's first
// frame when nothing from before still goes out, every item at its distance from the place
// jumped to, and what sounds from before ends there first. setTempo and the length store what
// they are given; where the track stands is the render step's own, in samples of the tempo it
// was set or last served at, an ended track's too: started again, it goes on from there.
// Positions and lengths in samples are 64 bits: hours of music at any rate.
//
// A sounding note keeps its note-off at its own end (position plus duration), counted in the
// loop's frame: the loop passes since it started, and the moves of the frame when the length
// changes under it, so it ends on time whatever the length, looping and tempo do meanwhile.
// A note-on event that went out gets a note-off once the track holds no note-off event for
// its key any more, at the loop end while looping, or at the end; nothing at or past the loop
// end or the end sounds. A seek, a length that wraps the place, and stopPlayingNotes end every
// note the track sounds; a key an added note still holds is left to that note's end.
// stopPlayingNotes then releases the pedals the track pressed (sustain, sostenuto, soft), and
// a muted track still sends its endings and those releases. Looping switched off plays the
// rest of the pass the track is in. Without looping, a new length is the end of that pass:
// nothing wraps, what sounds ends there at the latest, and a track standing past it ends.
// What a window served from past the loop end ends at once when a new length moves the end
// out of the stretch served, as that pass no longer comes there.
//
// Every such ending comes after the last note-on served for its key: the render step keeps the
// frame of each key's last note-on, counted in frames rendered, and where that lies past the
// next buffer (a host's buffer shrank) the note-off goes out with an offset past it.

#include "Platform/AudioToolbox/AUAudioUnit.hpp"
#include "Sonorix/Core/ParameterRamper.hpp"
#include "Sonorix/Core/SXDSPKernel.hpp"

#include <array>
#include <atomic>
#include <bitset>
#include <cstdint>
#include <limits>
#include <mutex>
#include <vector>

struct MIDIEvent {
    std::uint8_t status = 0;
    std::uint8_t data1 = 0;
    std::uint8_t data2 = 0;
    double beat = 0.0;
    friend bool operator==(const MIDIEvent &, const MIDIEvent &) = default;
};

struct MIDINote {
    MIDIEvent noteOn;
    MIDIEvent noteOff;
};

class SXSequencerEngineDSPKernel : public SXDSPKernel, public SXOutputBuffered {
  public:
    static constexpr std::size_t kMaximumPlayingNotes = 1024;

    SXSequencerEngineDSPKernel();

    void process(uint32_t frameCount, uint32_t bufferOffset) noexcept override;
    /// Address 0 only, clamped to 0…10.
    void startRamp(uint64_t address, float value, uint32_t duration) noexcept override;
    void handleMIDIEvent(const AUMIDIEvent &) noexcept override {}
    /// Keeps the channel count and rate of construction.
    void init(int32_t, double) override {}

    void addMIDIEvent(std::uint8_t status, std::uint8_t data1, std::uint8_t data2, double beat);
    void addMIDINote(std::uint8_t note, std::uint8_t velocity, double beat, double duration);
    void removeEvent(double beat);
    void removeNote(double beat);
    void clear();
    /// Asks the next render cycle to end every note the track sounds, after all it served.
    void stopPlayingNotes() { noteStops_.fetch_add(1, std::memory_order_release); }
    /// Also tells the render step that the position was set, not moved by a tempo change.
    void seekTo(double beat);
    void rewind() { seekTo(0.0); }
    void start() { started = isPlaying = true; }
    void stop()
    {
        started = isPlaying = false;
        stops_.fetch_add(1, std::memory_order_release);
    }

    double tempo() const { return tempo_.load(); }
    /// The render step keeps the beat where the track stands.
    void setTempo(double tempo) { tempo_.store(tempo); }
    double currentPosition() const;

    std::atomic<AUAudioUnit *> targetAU{nullptr};
    std::atomic<std::int64_t> positionInSamples{0};
    std::atomic<bool> started{false};
    std::atomic<bool> isPlaying{false};
    std::atomic<bool> seqEnabled{true};
    std::atomic<bool> loopEnabled{true};
    std::atomic<double> length{4.0};
    std::atomic<std::int32_t> maximumPlayCount{0};
    bool resetted = false;
    /// For tests: the render step calls it once a cycle, between reading whether a seek came and
    /// reading where to, where a caller's seek can land.
    void (*seekReadPause)(SXSequencerEngineDSPKernel &) = nullptr;
    ParameterRamper startPointRamper{1.0f};

  private:
    struct PlayingNote {
        MIDINote note;
        /// The frame it started in: its shape, its pass (one ahead when it started in the part
        /// of a window beyond the loop end), and the beats of the frame's moves up to that pass.
        std::uint32_t shape = 0;
        std::int64_t pass = 0;
        double moved = 0.0;
        /// Struck in a stretch that no pass plays any more (a new length moved the loop end
        /// across it): it ends at the next cycle that may send.
        bool cut = false;
    };

    /// Render side: the events and note-ons the windows since the last seek sent that lie
    /// ahead of where the track stands, each at its place (in beats along the playback, loop
    /// passes unwrapped), which a start after a stop does not send again. Its room comes from
    /// the edits, twice the track's items and more: it never grows on the render thread, and
    /// as an item lies once in a pass, it fills only with a loop shorter than two buffers.
    struct SentRecord {
        struct Sent {
            MIDIEvent item;
            double place = 0.0;
            bool taken = false;
        };
        std::vector<Sent> items;
        std::size_t indexed = 0; // the first items, sorted by item for `take`

        void add(const MIDIEvent &item, double place) noexcept;
        /// Drops what lies before `place`; sorts the rest for `take` when `forTaking`.
        void keepFrom(double place, bool forTaking) noexcept;
        /// Whether one like it among the sorted ones is not yet taken; takes it.
        bool take(const MIDIEvent &item) noexcept;
    };

    std::int64_t samplesOf(double beat, double tempo) const noexcept;
    static std::int64_t posMod(std::int64_t position, std::int64_t lengthSamples) noexcept;
    double beatAt(std::int64_t position, double tempo) const noexcept;
    /// Sends an event at `offset` past `base_`, keeping the frame of a note-on in the ledger;
    /// while `seqEnabled` is false, only the endings of notes it struck.
    void send(const MIDIEvent &event, std::uint32_t offset) noexcept;
    /// Sends a note-off that ends whatever its key sounds: at `offset`, or after the last
    /// note-on served for the key when that lies later.
    void sendEnd(const MIDIEvent &noteOff, std::uint32_t offset) noexcept;
    using Keys = std::bitset<16 * 128>; // by channel and key
    /// Sends an event of the track, keeping track of the keys its note-on events leave sounding.
    void sendEvent(const MIDIEvent &event, std::uint32_t offset) noexcept;
    /// Ends the keys note-on events left sounding, at `offset`, but those `kept` and those
    /// `held` by added notes, which end them.
    void endEventNotes(const Keys &kept, const Keys &held, std::uint32_t offset) noexcept;
    /// Ends the notes started by note-on events whose key no note-off event of the track ends.
    void endOrphanedNotes() noexcept;
    /// Ends every note the track sounds, with one note-off a key, at `offset`.
    void endAllNotes(std::uint32_t offset) noexcept;
    /// Ends at `offset` the added notes `which` picks, with one note-off a key.
    template <class Which> void endAddedNotes(const Which &which, std::uint32_t offset) noexcept;
    /// The sample of `beat` of a note begun in the loop's frame `p` gives, in the current one,
    /// whose length is `lengthBeats`.
    std::int64_t sampleOf(const PlayingNote &p, double beat, double tempo, double lengthBeats) const noexcept;
    /// Under an edit: room in the record for twice the track's items.
    void keepRoomInRecord();
    /// A cycle that stands still while what went out still sounds: its end waits with the
    /// position, so that a jump after a stop comes as much later as a start that goes on does.
    void waitServedEnd(std::int64_t now, std::int64_t frames) noexcept;
    /// Takes a stopPlayingNotes asked since the last cycle that could send; whether there was one.
    bool takeNoteStops(std::uint32_t noteStops) noexcept;
    /// Releases the pedals the track pressed, at `offset` or after the latest note-off since.
    void releasePedals(std::uint32_t offset) noexcept;
    /// Takes a seek read whole, into the position; whether there was one.
    bool takeSeek() noexcept;
    /// Shows callers where the track stands, unless a seek not yet taken stands there.
    void publishPosition() noexcept;

    /// RAII edit on the control side: a mutex between callers, then the flag the render step tries.
    struct Edit {
        explicit Edit(SXSequencerEngineDSPKernel &k);
        ~Edit();
        SXSequencerEngineDSPKernel &kernel;
        std::lock_guard<std::mutex> lock;
    };

    std::atomic<double> tempo_{120.0};
    bool wasPlaying = false;
    std::mutex editLock_;
    std::atomic<bool> editing_{false};
    std::atomic<bool> rendering_{false};
    std::vector<MIDIEvent> events_;
    std::vector<MIDINote> notes_;
    std::vector<PlayingNote> playingNotes_;
    // A seek: where to, in samples of its tempo, under a count that is odd while it is written.
    std::mutex seekLock_;
    std::atomic<std::uint32_t> seeks_{0};
    std::atomic<std::int64_t> seekPosition_{0};
    std::atomic<double> seekTempo_{120.0};
    std::atomic<std::uint32_t> stops_{0};
    std::atomic<std::uint32_t> noteStops_{0};
    /// The tempo whose samples `positionInSamples` counts: a seek's, or the last cycle's.
    std::atomic<double> positionTempo_{120.0};
    // Render side: where the track stands, in samples of `posTempo_`; callers see it in
    // `positionInSamples`.
    std::int64_t position_ = 0;
    double posTempo_ = 120.0;
    // Render side only: the tempo, the loop length and the end of the window served last (in
    // beats from the next cycle's loop start, and in samples past the next cycle's position),
    // whether one was served, seeks and stops seen, what the windows sent ahead and the place
    // of the served end; and the loop's frame: its passes since the length last changed (which
    // gives it a new shape), and the beats it moved before that.
    double servedTempo_ = 0.0;
    double servedLength_ = 0.0;
    double servedEndBeat_ = 0.0;
    /// Where that beat lies past the sample of its end (before it, in a start's delay), in
    /// parts of a sample, while no window has served since a tempo change cut it to a sample.
    double servedEndFraction_ = 0.0;
    std::int64_t servedAhead_ = 0;
    bool hasServed_ = false;
    std::uint32_t seenSeeks_ = 0;
    std::uint32_t seenStops_ = 0;
    std::uint32_t seenNoteStops_ = 0;
    // Render side: whether the last window was served looping.
    bool servedLooping_ = true;
    SentRecord sent_;
    double servedEndPlace_ = 0.0;
    /// The place before which the record keeps nothing: all there is done with.
    double keptFromPlace_ = -std::numeric_limits<double>::infinity();
    // Render side: the end of the window served last in samples of its tempo, from the next
    // cycle's loop start; and after a tempo change, until the windows have served past where
    // that end lies at the new tempo: the old tempo, that end in its samples and at the new
    // tempo (both in the current loop frame), and whether a cycle has served since. What lies
    // about that end went out or not by where the old tempo put it.
    std::int64_t servedEndSample_ = 0;
    bool startRebased_ = false;
    double rebasedTempo_ = 0.0;
    std::int64_t rebasedEnd_ = 0;
    std::int64_t rebasedStart_ = 0;
    bool rebaseServed_ = false;
    // Render side: the channels and keys a note-on event sent sounds, as no note-off event of
    // that key went out since; and, set by an edit, whether events were removed since the last
    // check of them.
    Keys eventNotes_;
    bool eventsRemoved_ = false;
    // Render side: the keys whose last note-on or note-off delivered was a note-on; and whether
    // the track stopped at its end, where it stands until started past it.
    Keys struck_;
    bool standsEnded_ = false;
    // Render side: by channel, the pedals whose last word delivered pressed them; whether
    // stopPlayingNotes asks their release; and the latest offset of a note-off before it.
    std::bitset<16 * 3> pressed_;
    bool releaseDue_ = false;
    std::uint32_t latestEnd_ = 0;
    // Render side: what the next cycle that may send ends first, as a seek, stopPlayingNotes,
    // looping switched past what was served, or a length change that moved the position or put
    // the loop end inside what was served or out of it ask: every note, or those of note-on
    // events.
    bool endAllDue_ = false;
    bool endEventNotesDue_ = false;
    // Render side: some added notes are cut.
    bool endCutDue_ = false;
    // The ledger, render side: by channel and key, the frame of the last note-on served, counted
    // in frames rendered; what was served past where the target stands may not have reached it
    // yet. `now_` counts the frames rendered before the current cycle, where the buffer the
    // last cycle served starts; `base_` is where offset 0 of what goes out now lands; the
    // windows served up to `servedEndFrame_`, where a jump's stretch starts.
    std::array<std::int64_t, 16 * 128> lastNoteOn_{};
    /// The same for each pedal's last press delivered.
    std::array<std::int64_t, 16 * 3> lastPress_{};
    std::int64_t now_ = 0;
    std::int64_t base_ = 0;
    std::int64_t servedEndFrame_ = 0;
    std::int64_t servedEndWait_ = 0; // frames stood still since, before it was reached
    std::uint32_t shape_ = 0;
    std::int64_t passes_ = 0;
    double moved_ = 0.0;
};
