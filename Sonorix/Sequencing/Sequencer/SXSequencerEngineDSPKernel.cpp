#include "Sonorix/Sequencing/Sequencer/SXSequencerEngineDSPKernel.hpp"

#include "Platform/AudioToolbox/MusicDevice.hpp"

#include <algorithm>
#include <bitset>
#include <cmath>
#include <optional>
#include <thread>
#include <tuple>
#include <utility>

SXSequencerEngineDSPKernel::SXSequencerEngineDSPKernel()
{
    playingNotes_.reserve(kMaximumPlayingNotes);
    lastNoteOn_.fill(-1); // before any frame
    lastPress_.fill(-1);
}

namespace {

// Places of one item in two windows differ by the samples each cut off its beat: far less
// than this, and far less than any loop.
constexpr double kPlaceSlackSamples = 16.0;
constexpr auto kPlaceSlackFrames = std::int64_t(kPlaceSlackSamples);
// Within this of a whole sample, a place carried across tempos is on it: its beats come from
// whole samples and tempos, whose quotients otherwise lie far further from one.
constexpr double kOnASample = 1e-7;

auto itemKey(const MIDIEvent &e)
{
    return std::tie(e.beat, e.status, e.data1, e.data2);
}

/// The channel and key of a note-on or note-off event, as an index; -1 for other events.
int noteIndex(const MIDIEvent &e) noexcept
{
    const int type = e.status >> 4;
    return type == 0x8 || type == 0x9 ? (e.status & 0x0F) * 128 + (e.data1 & 0x7F) : -1;
}

bool endsANote(const MIDIEvent &e) noexcept
{
    return (e.status >> 4) == 0x8 || ((e.status >> 4) == 0x9 && e.data2 == 0);
}

// The pedals a track presses and must release: sustain, sostenuto and soft.
constexpr std::array<std::uint8_t, 3> kPedals{64, 66, 67};

/// The channel and pedal of a pedal's controller change, as an index; -1 for other events.
int pedalIndex(const MIDIEvent &e) noexcept
{
    if ((e.status >> 4) != 0xB) {
        return -1;
    }
    const auto pedal = std::find(kPedals.begin(), kPedals.end(), e.data1);
    return pedal == kPedals.end() ? -1 : (e.status & 0x0F) * 3 + int(pedal - kPedals.begin());
}

} // namespace

void SXSequencerEngineDSPKernel::SentRecord::add(const MIDIEvent &item, double place) noexcept
{
    if (items.size() < items.capacity()) {
        items.push_back({item, place});
    }
}

void SXSequencerEngineDSPKernel::SentRecord::keepFrom(double place, bool forTaking) noexcept
{
    std::erase_if(items, [place](const Sent &s) { return s.place < place; });
    indexed = 0;
    if (forTaking) {
        for (Sent &s : items) {
            s.taken = false;
        }
        std::sort(items.begin(), items.end(),
                  [](const Sent &a, const Sent &b) { return itemKey(a.item) < itemKey(b.item); });
        indexed = items.size();
    }
}

bool SXSequencerEngineDSPKernel::SentRecord::take(const MIDIEvent &item) noexcept
{
    const auto sorted = items.begin() + std::ptrdiff_t(indexed);
    auto it = std::lower_bound(items.begin(), sorted, item, [](const Sent &s, const MIDIEvent &e) {
        return itemKey(s.item) < itemKey(e);
    });
    for (; it != sorted && it->item == item; ++it) {
        if (!it->taken) {
            it->taken = true;
            return true;
        }
    }
    return false;
}

SXSequencerEngineDSPKernel::Edit::Edit(SXSequencerEngineDSPKernel &k) : kernel(k), lock(k.editLock_)
{
    kernel.editing_.store(true, std::memory_order_seq_cst);
    // Wait out a render step that began before the flag was raised.
    while (kernel.rendering_.load(std::memory_order_seq_cst)) {
        std::this_thread::yield();
    }
}

SXSequencerEngineDSPKernel::Edit::~Edit() { kernel.editing_.store(false, std::memory_order_release); }

std::int64_t SXSequencerEngineDSPKernel::samplesOf(double beat, double tempo) const noexcept
{
    return std::int64_t(beat / tempo * 60.0 * double(sampleRate));
}

std::int64_t SXSequencerEngineDSPKernel::posMod(std::int64_t position, std::int64_t lengthSamples) noexcept
{
    if (position == 0 || lengthSamples == 0) {
        return 0;
    }
    return position < 0 ? position : position % lengthSamples;
}

double SXSequencerEngineDSPKernel::beatAt(std::int64_t position, double tempo) const noexcept
{
    return tempo / 60.0 * (double(posMod(position, samplesOf(length.load(), tempo))) / double(sampleRate));
}

double SXSequencerEngineDSPKernel::currentPosition() const
{
    return beatAt(positionInSamples.load(), positionTempo_.load());
}

void SXSequencerEngineDSPKernel::send(const MIDIEvent &event, std::uint32_t offset) noexcept
{
    const int key = noteIndex(event);
    const bool ends = key >= 0 && endsANote(event);
    if (key >= 0 && !ends) {
        std::int64_t &last = lastNoteOn_[std::size_t(key)];
        last = std::max(last, base_ + offset);
    }
    const int pedal = pedalIndex(event);
    const bool releases = pedal >= 0 && event.data2 < 64 && pressed_[std::size_t(pedal)];
    // Muted, the track still ends the notes it struck and releases the pedals it pressed, or
    // they would sound for good.
    if (seqEnabled.load(std::memory_order_relaxed) || (ends && struck_[std::size_t(key)]) || releases) {
        MusicDeviceMIDIEvent(targetAU.load(std::memory_order_acquire), event.status, event.data1, event.data2, offset);
        if (key >= 0) {
            struck_.set(std::size_t(key), !ends);
        }
        if (pedal >= 0) {
            pressed_.set(std::size_t(pedal), event.data2 >= 64);
            if (event.data2 >= 64) {
                std::int64_t &last = lastPress_[std::size_t(pedal)];
                last = std::max(last, base_ + offset);
            }
        }
    }
}

void SXSequencerEngineDSPKernel::sendEnd(const MIDIEvent &noteOff, std::uint32_t offset) noexcept
{
    const std::int64_t last = lastNoteOn_[std::size_t(noteIndex(noteOff))];
    const std::uint32_t at = last > base_ + offset ? std::uint32_t(last - base_) : offset;
    latestEnd_ = std::max(latestEnd_, at);
    send(noteOff, at);
}

void SXSequencerEngineDSPKernel::releasePedals(std::uint32_t offset) noexcept
{
    // After the note-offs, so that no note it ended rings on under the pedal, and after the
    // pedal's own press, which may have gone out past a buffer that has since shrunk.
    const std::uint32_t at = std::max(offset, latestEnd_);
    for (std::size_t pedal = 0; pedal < pressed_.size(); ++pedal) {
        if (pressed_[pedal]) {
            const std::int64_t last = lastPress_[pedal];
            const std::uint32_t when = last > base_ + at ? std::uint32_t(last - base_) : at;
            send({std::uint8_t(0xB0 | pedal / 3), kPedals[pedal % 3], 0, 0.0}, when);
        }
    }
    latestEnd_ = 0;
}

void SXSequencerEngineDSPKernel::sendEvent(const MIDIEvent &event, std::uint32_t offset) noexcept
{
    send(event, offset);
    if (const int key = noteIndex(event); key >= 0) {
        eventNotes_.set(std::size_t(key), !endsANote(event));
    }
}

void SXSequencerEngineDSPKernel::endEventNotes(const Keys &kept, const Keys &held,
                                               std::uint32_t offset) noexcept
{
    // One note-off a key: a key struck again before it ended is the same sounding key. A key
    // an added note holds is left to that note's own end, which would otherwise come early.
    const Keys ending = eventNotes_ & ~kept & ~held;
    for (std::size_t key = 0; key < ending.size(); ++key) {
        if (ending[key]) {
            sendEnd({std::uint8_t(0x80 | key / 128), std::uint8_t(key % 128), 0, 0.0}, offset);
        }
    }
    eventNotes_ &= kept;
}

void SXSequencerEngineDSPKernel::endOrphanedNotes() noexcept
{
    Keys ended, held;
    for (const MIDIEvent &event : events_) {
        if (endsANote(event)) {
            ended.set(std::size_t(noteIndex(event)));
        }
    }
    for (const PlayingNote &p : playingNotes_) {
        held.set(std::size_t(noteIndex(p.note.noteOff)));
    }
    endEventNotes(ended, held, 0);
}

void SXSequencerEngineDSPKernel::endAllNotes(std::uint32_t offset) noexcept
{
    Keys ended;
    const auto keyOf = [](const PlayingNote &p) { return std::size_t(noteIndex(p.note.noteOff)); };
    for (const PlayingNote &p : playingNotes_) {
        if (!ended[keyOf(p)]) {
            sendEnd(p.note.noteOff, offset);
            ended.set(keyOf(p));
        }
    }
    playingNotes_.clear();
    eventNotes_ &= ~ended;
    endEventNotes({}, {}, offset);
}

template <class Which> void SXSequencerEngineDSPKernel::endAddedNotes(const Which &which, std::uint32_t offset) noexcept
{
    Keys ended;
    for (const PlayingNote &p : playingNotes_) {
        const auto key = std::size_t(noteIndex(p.note.noteOff));
        if (which(p) && !ended[key]) {
            sendEnd(p.note.noteOff, offset);
            ended.set(key);
        }
    }
    std::erase_if(playingNotes_, which);
}

std::int64_t SXSequencerEngineDSPKernel::sampleOf(const PlayingNote &p, double beat, double tempo,
                                                 double lengthBeats) const noexcept
{
    // In the shape it started in, the passes are whole loop lengths in samples, as the position
    // wraps.
    if (p.shape == shape_) {
        return samplesOf(beat, tempo) - (passes_ - p.pass) * samplesOf(lengthBeats, tempo);
    }
    return samplesOf(beat - (moved_ + double(passes_) * lengthBeats - p.moved), tempo);
}

void SXSequencerEngineDSPKernel::keepRoomInRecord()
{
    const std::size_t room = 2 * (events_.size() + notes_.size()) + kMaximumPlayingNotes;
    if (sent_.items.capacity() < room) {
        sent_.items.reserve(std::max(room, 2 * sent_.items.capacity()));
    }
}

void SXSequencerEngineDSPKernel::waitServedEnd(std::int64_t now, std::int64_t frames) noexcept
{
    if (servedEndFrame_ > now) {
        servedEndWait_ += frames;
    }
}

bool SXSequencerEngineDSPKernel::takeNoteStops(std::uint32_t noteStops) noexcept
{
    if (noteStops == seenNoteStops_) {
        return false;
    }
    seenNoteStops_ = noteStops;
    endAllDue_ = releaseDue_ = true;
    return true;
}

void SXSequencerEngineDSPKernel::process(uint32_t frameCount, uint32_t) noexcept
{
    // Acquire: a start seen here brings the stop before it.
    const bool playing = isPlaying.load(std::memory_order_acquire);
    const std::int64_t N = frameCount;
    const std::int64_t now = now_;
    const std::uint32_t noteStops = noteStops_.load(std::memory_order_acquire);
    if (!playing) {
        wasPlaying = false;
        rendering_.store(true, std::memory_order_seq_cst);
        if (!editing_.load(std::memory_order_seq_cst)) {
            base_ = now + N;
            takeNoteStops(noteStops);
            if (std::exchange(endAllDue_, false)) {
                endAllNotes(0);
            }
            if (std::exchange(releaseDue_, false)) {
                releasePedals(0);
            }
        }
        waitServedEnd(now, N);
        now_ = now + N;
        rendering_.store(false, std::memory_order_release);
        return;
    }
    const double tempo = tempo_.load(std::memory_order_relaxed);
    const double samplesPerBeat = 60.0 * double(sampleRate) / tempo;
    const auto samples = [tempo, this](double beat) { return std::int64_t(samplesOf(beat, tempo)); };
    const double lengthBeats = length.load(std::memory_order_relaxed);
    const std::int64_t lengthSamples = samples(lengthBeats);
    const std::int64_t servedLengthSamples = samples(servedLength_);
    const bool looping = loopEnabled.load(std::memory_order_relaxed);

    // The tempo changed since the last cycle: what was served ahead went at the old tempo, so
    // this window starts at the beat served up to, in samples of the new tempo. A seek since
    // then sets the position instead.
    const bool sought = takeSeek();
    // A stop and a start between two cycles are a stop all the same.
    const std::uint32_t stops = stops_.load(std::memory_order_acquire);
    const bool stillPlaying = wasPlaying && stops == seenStops_;
    seenStops_ = stops;
    // A start with no seek since the stop goes on where the last window ended: the target has
    // what was served ahead already, and the position waited meanwhile. A seek serves from
    // the beat sought, playing or not.
    // A track that does not loop and has passed its end stays ended, whatever the tempo now.
    // Looping switched off plays the rest of the pass the track is in, whichever pass: the pass
    // of the loop as it was served, whose length a new one may move in turn.
    if (!looping && servedLooping_ && hasServed_ && position_ > 0) {
        position_ = posMod(position_, samplesOf(servedLength_, posTempo_));
    }
    const bool ended = !looping && position_ >= samplesOf(lengthBeats, posTempo_);
    // Started again once it no longer stands past its end, an ended track goes on from where
    // it stands, as from a seek there: nothing it served before its end is owed.
    const bool restarts = standsEnded_ && !ended;
    const bool setAfresh = sought || restarts;
    const bool goesOn = !setAfresh && (stillPlaying || hasServed_);
    const double lastTempo = servedTempo_;
    // A tempo change this cycle: the end of what went out, in samples of the old tempo in this
    // window's frame, and the old loop's samples.
    std::optional<std::int64_t> oldServedEnd;
    std::int64_t oldLoop = 0;
    if (!goesOn) {
        startRebased_ = false;
        // Set at another tempo: the same beat at this one. A seek since keeps its own.
        if (posTempo_ != tempo && !ended) {
            const double beat = posTempo_ / 60.0 * (double(position_) / double(sampleRate));
            position_ = std::int64_t(beat / tempo * 60.0 * double(sampleRate));
        }
    }
    if (!ended) {
        posTempo_ = tempo;
    }
    if (goesOn && tempo != servedTempo_ && !ended) {
        // The passes before the beat served up to count in whole loops of this tempo, as the
        // position wraps: counted in beats, the old loop's part of a sample would move the beat.
        oldLoop = samplesOf(servedLength_, lastTempo);
        oldServedEnd = servedEndSample_;
        double endBeat = servedEndBeat_;
        // A track that does not loop and stands past its end (a new length lets it go on) is
        // not wrapped: it goes on past where it stood.
        const std::int64_t stand = position_;
        if (const std::int64_t passed = stand - posMod(stand, oldLoop); !looping && passed > 0) {
            endBeat += double(passed) * lastTempo / 60.0 / double(sampleRate);
        }
        // A beat that lies on a sample of this tempo but for rounding lands on it: a place
        // carried from whole samples of another tempo often comes out a hair short.
        const double endSample = endBeat * samplesPerBeat;
        const std::int64_t rebased =
            std::int64_t(endSample + std::copysign(kOnASample, endSample)) - servedAhead_;
        // Kept until a window serves: another change in a cycle that serves nothing goes on
        // from the same beat, not from it cut to a sample of this tempo. Cut toward zero, a
        // beat in a start's delay lies before its sample.
        servedEndFraction_ = std::clamp(endSample - double(rebased + servedAhead_), -1.0, 1.0);
        position_ = rebased;
        if (!startRebased_) {
            startRebased_ = true;
            rebasedTempo_ = servedTempo_;
            rebasedEnd_ = servedEndSample_;
        }
        rebasedStart_ = rebased + servedAhead_;
        rebaseServed_ = false;
        if (servedLengthSamples > 0 && rebased >= servedLengthSamples) {
            const std::int64_t moved = rebased / servedLengthSamples;
            passes_ += moved;
            rebasedEnd_ -= moved * samplesOf(servedLength_, rebasedTempo_);
            rebasedStart_ -= moved * servedLengthSamples;
            *oldServedEnd -= moved * oldLoop;
        }
    }
    // A new length wraps the same position elsewhere: the sounding notes move with it, so each
    // still ends its duration after it began. A seek sets the position in the new loop instead.
    // Where it wraps, the beats ahead are no longer those the windows served, and a start owes
    // none of them, as playing on would not; the note-off events of the notes that note-on
    // events sound may no longer come before they are struck again, so those notes end.
    bool wrapped = false;
    if (lengthBeats != servedLength_) {
        const std::int64_t position = position_;
        // Without looping nothing wraps: a track standing past an end it was shortened to goes
        // on in place once lengthened past where it stands, and one standing past the new
        // end ends.
        const std::int64_t jump =
            setAfresh || !looping ? 0
                                  : posMod(position, lengthSamples) - posMod(position, servedLengthSamples);
        wrapped = jump != 0;
        if (wrapped) {
            startRebased_ = false;
        }
        // A new end inside the stretch already served: no window ends those notes on it.
        const bool endServed =
            goesOn && looping && posMod(position, lengthSamples) + servedAhead_ > lengthSamples;
        // A stretch served past the old end began the next pass there, which no longer comes:
        // what it struck ends before the track plays on in this pass.
        const bool servedPastEnd =
            goesOn && looping && posMod(position, servedLengthSamples) + servedAhead_ > servedLengthSamples;
        endEventNotesDue_ = endEventNotesDue_ || wrapped || endServed || servedPastEnd;
        // Without looping, what the windows passed beyond the old end is done with: playing
        // on, the track never sends it, so a start after a stop owes none of it.
        if (goesOn && !looping && position + servedAhead_ > servedLengthSamples) {
            keptFromPlace_ = std::max(keptFromPlace_, servedEndPlace_);
        }
        // The added notes that stretch struck past the new end, or past the old one, are of a
        // stretch no pass plays; whatever shape they began in, their place in this pass tells.
        if (!wrapped && (endServed || servedPastEnd)) {
            // Nor does a start after a stop owe what the new loop holds there: playing on, the
            // track never sends it.
            keptFromPlace_ = std::max(keptFromPlace_, servedEndPlace_);
            const std::int64_t cutFrom = std::min(endServed ? lengthSamples : servedLengthSamples,
                                                  servedPastEnd ? servedLengthSamples : lengthSamples);
            for (PlayingNote &p : playingNotes_) {
                if (sampleOf(p, p.note.noteOn.beat, tempo, servedLength_) >= cutFrom) {
                    p.cut = endCutDue_ = true;
                }
            }
        }
        moved_ += double(passes_) * servedLength_ - double(jump) / samplesPerBeat;
        passes_ = 0;
        ++shape_;
        servedLength_ = lengthBeats;
    }
    // Looping switched where the stretch served ran past the end of the pass the track stands
    // in (of the track, where it did not loop): past it, the track no longer plays what went
    // out, so what sounds ends where that ends.
    const std::int64_t stands = servedLooping_ ? posMod(position_, lengthSamples) : position_;
    const bool switched = goesOn && looping != servedLooping_ && stands + servedAhead_ > lengthSamples;
    servedTempo_ = tempo;
    servedLooping_ = looping;
    // A seek moves the track elsewhere: what sounds ends before anything at the beat sought.
    // So does a length that wraps the place: its notes, added or not, are the stretch's left.
    endAllDue_ = endAllDue_ || setAfresh || switched || wrapped;

    rendering_.store(true, std::memory_order_seq_cst);
    const bool free = !editing_.load(std::memory_order_seq_cst);

    if (ended || (position_ >= lengthSamples && !looping)) {
        // At the end: the sounding notes end here too, so none is left hanging.
        if (free) {
            base_ = now + N;
            takeNoteStops(noteStops);
            endAllNotes(0);
            if (std::exchange(releaseDue_, false)) {
                releasePedals(0);
            }
            endAllDue_ = endEventNotesDue_ = endCutDue_ = false;
        }
        standsEnded_ = true;
        waitServedEnd(now, N);
        now_ = now + N;
        publishPosition();
        rendering_.store(false, std::memory_order_release);
        started = isPlaying = false;
        return;
    }
    standsEnded_ = false;

    // Items go out one buffer ahead, offsets counting from the next buffer, up to this cycle's
    // size past it, from where the last window ended.
    // A jump (a seek, a length that moves the place in the loop, looping switched where the
    // last window ran past the loop end) moves its stretch whole: the place jumped to (for
    // looping switched, the loop end) plays at the frame where what went out ends, or the
    // next buffer's first when that comes later; the position moves with it, so the rest keeps
    // its distance. Shifted, never clamped: no two stretches share frames, none piles up.
    // A start from a stand is a jump too: its place plays at the next buffer's first frame.
    const bool jumps = setAfresh || wrapped || switched || !goesOn;
    std::int64_t pos = posMod(position_, lengthSamples);
    const std::int64_t jumpedTo = switched ? lengthSamples : pos;
    // Where what went out ends: later by the frames a stand waited while it still went out, or,
    // once none of it still goes out, already past.
    const std::int64_t outEnd = servedEndFrame_ > now ? servedEndFrame_ + servedEndWait_ : now;
    std::int64_t lead = 0; // frames past the next buffer's first
    if (jumps) {
        startRebased_ = false;
        lead = std::max<std::int64_t>(0, outEnd - (now + N));
        const std::int64_t back = pos - (jumpedTo - lead - N);
        pos -= back;
        position_ = pos;
        moved_ += double(back) / samplesPerBeat; // the added notes sounding keep their frames
    }
    const std::int64_t next = pos + N;
    const std::int64_t start = jumps ? jumpedTo : pos + servedAhead_;
    const std::int64_t end = jumps ? start + N : std::max(start, pos + 2 * N);
    // A start that goes on still owes what the windows before the stop passed ahead of where
    // the track stood and did not send: the beats served ahead, in samples of this tempo.
    // While playing, a note added where the window passed waits for its next pass, as one
    // taken down live has just sounded.
    const bool owes = goesOn && !stillPlaying && !wrapped && !switched;
    // Places along the playback, from the served end, which a tempo change keeps in beats.
    const double startPlace = servedEndPlace_;
    std::int64_t owedFrom = owes ? start - std::int64_t(double(servedAhead_) * lastTempo / tempo) : start;
    // The same at the old tempo, where a tempo change came with the start: there the samples of
    // where the owed stretch begins and of an item just before it may be one, and which came
    // first is where the old tempo put them.
    std::optional<std::int64_t> oldOwedFrom;
    if (owes && oldServedEnd) {
        oldOwedFrom = *oldServedEnd - servedAhead_;
    }
    // What the record let go, as behind where the track stood, is done with, though a tempo
    // change since put the stand before it again. The place served up to lies its part of a
    // sample past `start` while no window has served since that change.
    if (const double doneUpTo =
            double(start) + servedEndFraction_ + (keptFromPlace_ - startPlace) * samplesPerBeat;
        owes && doneUpTo > double(owedFrom)) {
        owedFrom = std::min(start, std::int64_t(std::ceil(doneUpTo)));
        if (oldOwedFrom) { // the same at the old tempo: a place on one of its samples but for
                           // rounding is on it, one a seek set at another tempo may lie between
            const double samplesPerOldBeat = 60.0 * double(sampleRate) / lastTempo;
            const double old = double(*oldServedEnd) + (keptFromPlace_ - startPlace) * samplesPerOldBeat;
            oldOwedFrom = std::max(*oldOwedFrom, std::int64_t(std::ceil(old - kOnASample)));
        }
    }
    // Whether the windows before the stop passed an item, at sample `t` of pass `pass`.
    auto passedBeforeTheStop = [&](const MIDIEvent &item, std::int64_t t, int pass) {
        if (oldOwedFrom) {
            return samplesOf(item.beat, lastTempo) + pass * oldLoop >= *oldOwedFrom;
        }
        return t >= owedFrom;
    };
    const auto offsetOf = [next](std::int64_t t) {
        return std::uint32_t(std::max<std::int64_t>(0, t - next));
    };
    // The place served up to lies its part of a sample past `start` after a tempo change, until
    // a window serves; a jump's stretch starts at it.
    const double startFraction = jumps ? 0.0 : servedEndFraction_;
    const auto placeOf = [&](std::int64_t t) {
        return startPlace + (double(t - start) - startFraction) / samplesPerBeat;
    };
    const double slack = kPlaceSlackSamples / samplesPerBeat;
    if (jumps) { // what went out before is another stretch's: a start after a stop owes none of it
        keptFromPlace_ = std::max(keptFromPlace_, startPlace);
    }

    // An event or note-on falls due once a pass: in the window, or in its part past the loop end;
    // also in what a start owes, unless the windows before the stop sent one like it. `at` is
    // its sample in the window's frame. While looping, nothing at or past the loop end is in
    // the loop, but a note-off event on the loop end still ends its note there.
    const bool wraps = looping && end > lengthSamples;
    auto inLoop = [&](const MIDIEvent &item, std::int64_t t) {
        return t < lengthSamples || (t == lengthSamples && endsANote(item));
    };
    // After a tempo change, the frames of the items about where the served beats end at the
    // new tempo may fall either side of it: whether each went out is where the old tempo put
    // it. The first window after the change serves those that did not, though they lie before
    // its start. `pass` is 1 past the loop end.
    const bool firstAfterRebase = startRebased_ && !rebaseServed_;
    auto aboutTheServedEnd = [&](std::int64_t t) {
        return startRebased_ && t >= rebasedStart_ - kPlaceSlackFrames &&
               t <= rebasedStart_ + kPlaceSlackFrames;
    };
    auto atTheOldTempo = [&](const MIDIEvent &item, int pass) {
        return samplesOf(item.beat, rebasedTempo_) + pass * samplesOf(lengthBeats, rebasedTempo_);
    };
    auto wentOutAtTheOldTempo = [&](const MIDIEvent &item, int pass) {
        return atTheOldTempo(item, pass) < rebasedEnd_;
    };
    // What a window serves about that end goes out as well: another tempo before the windows
    // have served past it does not serve it again. Taken in once the window is served, so that
    // all it holds at one place is judged alike.
    std::int64_t servedAboutTheEnd = rebasedEnd_;
    auto serveAboutTheServedEnd = [&](const MIDIEvent &item, int pass, std::int64_t t) {
        if (aboutTheServedEnd(t)) {
            servedAboutTheEnd = std::max(servedAboutTheEnd, atTheOldTempo(item, pass) + 1);
        }
    };
    // A loop shorter than the window: every pass it reaches plays, where the beat served up to
    // may lie as well. What a start owes lies in this pass or the next.
    const std::int64_t lastPass = wraps && lengthSamples > 0 ? (end - 1) / lengthSamples : 0;
    // Whether an item falls due in pass `pass` of the window (0 its own, 1 past the loop end,
    // and so on); `at` is its sample in the window's frame.
    auto dueInPass = [&](const MIDIEvent &item, std::int64_t pass, std::int64_t &at) {
        const std::int64_t t = samples(item.beat);
        const std::int64_t u = pass * lengthSamples + t;
        const auto owed = [&] { return passedBeforeTheStop(item, u, int(pass)) && !sent_.take(item); };
        const bool due = aboutTheServedEnd(u)
                             ? (u >= start || firstAfterRebase) &&
                                   (!wentOutAtTheOldTempo(item, int(pass)) || (owes && owed()))
                         : pass < 2 ? (pass == 0 || t >= 0) && (u >= start || owed())
                                    : u >= start;
        if (due && u < end && inLoop(item, t)) {
            serveAboutTheServedEnd(item, int(pass), u);
            at = u;
            return true;
        }
        return false;
    };
    // A note-off falls due once, at its note's end in the frame of the current pass; one that
    // the window has already passed (a seek, a duration below zero) goes out at once.
    auto noteOffSample = [&](const PlayingNote &p) {
        return sampleOf(p, p.note.noteOff.beat, tempo, lengthBeats);
    };

    if (free) {
        rebaseServed_ = true;
        base_ = now + N;
        // What sounds from before a jump ends where its stretch starts, before anything of it;
        // stopPlayingNotes ends it at once.
        const auto endsAt = std::uint32_t(takeNoteStops(noteStops) ? 0 : lead);
        if (std::exchange(endAllDue_, false)) {
            endAllNotes(endsAt);
        } else if (endEventNotesDue_) {
            endEventNotes({}, {}, endsAt);
        }
        if (std::exchange(endCutDue_, false)) {
            endAddedNotes([](const PlayingNote &p) { return p.cut; }, endsAt);
        }
        if (std::exchange(releaseDue_, false)) {
            releasePedals(endsAt);
        }
        endEventNotesDue_ = false;
        if (eventsRemoved_) {
            endOrphanedNotes();
            eventsRemoved_ = false;
        }
        // What lies behind where the track stands, or behind what a start owes, is done with;
        // a seek's window starts past every place sent before it.
        const double keptFrom = placeOf(std::min(pos, owedFrom)) - slack;
        sent_.keepFrom(keptFrom, owes);
        keptFromPlace_ = std::max(keptFromPlace_, keptFrom);
        // What lies before the loop end goes first, so that what the track knows of a key
        // follows time: at the loop end the keys that note-on events left sounding end, before
        // anything of the next pass, but those an added note holds past it.
        std::int64_t at = 0;
        for (const MIDIEvent &event : events_) {
            if (dueInPass(event, 0, at)) {
                sendEvent(event, offsetOf(at));
                sent_.add(event, placeOf(at));
            }
        }
        const auto endAtLoopEnd = [&](std::int64_t loopEnd) {
            Keys held;
            for (const PlayingNote &p : playingNotes_) {
                if (noteOffSample(p) >= loopEnd) {
                    held.set(std::size_t(noteIndex(p.note.noteOff)));
                }
            }
            endEventNotes({}, held, offsetOf(loopEnd));
        };
        // A loop end falls due in the window that reaches it; after a tempo change, one about
        // where the served beats end went out or not by where the old tempo put it, as items do.
        const auto loopEndDue = [&](std::int64_t pass) {
            const std::int64_t loopEnd = pass * lengthSamples;
            if (loopEnd >= end) {
                return false;
            }
            if (aboutTheServedEnd(loopEnd)) {
                return (loopEnd >= start || firstAfterRebase) &&
                       pass * samplesOf(lengthBeats, rebasedTempo_) >= rebasedEnd_;
            }
            return loopEnd >= start;
        };
        if (looping && loopEndDue(1)) {
            endAtLoopEnd(lengthSamples);
        }
        for (std::size_t i = 0; wraps && i < events_.size(); ++i) {
            if (dueInPass(events_[i], 1, at)) {
                sendEvent(events_[i], offsetOf(at));
                sent_.add(events_[i], placeOf(at));
            }
        }
        for (std::int64_t pass = 2; pass <= lastPass; ++pass) {
            if (loopEndDue(pass)) {
                endAtLoopEnd(pass * lengthSamples);
            }
            for (const MIDIEvent &event : events_) {
                if (dueInPass(event, pass, at)) {
                    sendEvent(event, offsetOf(at));
                    sent_.add(event, placeOf(at));
                }
            }
        }
        for (std::size_t i = 0; i < playingNotes_.size();) {
            // Without looping, nothing sounds past the end: a note that went out past an end
            // moved before it ends there, or at once where the windows passed it, though after
            // its note-on, which a buffer that shrank may have put later.
            const std::int64_t own = noteOffSample(playingNotes_[i]);
            const std::int64_t t = looping ? own : std::min(own, lengthSamples);
            if (t < end) {
                if (t < own) {
                    sendEnd(playingNotes_[i].note.noteOff, offsetOf(t));
                } else {
                    send(playingNotes_[i].note.noteOff, offsetOf(t));
                }
                playingNotes_.erase(playingNotes_.begin() + std::ptrdiff_t(i));
            } else {
                ++i;
            }
        }
        // Strikes a note due at `at` in the window, in the pass `later` ones past this one.
        const auto strike = [&](const MIDINote &note, std::int64_t at, std::int64_t later) {
            const std::uint32_t offset = offsetOf(at);
            const double place = placeOf(at);
            if (note.noteOn.data2 == 0) {
                send(note.noteOff, offset);
                sent_.add(note.noteOn, place);
                return;
            }
            const std::int64_t pass = passes_ + later;
            const PlayingNote started{note, shape_, pass, moved_ + double(pass) * lengthBeats};
            const std::int64_t t = noteOffSample(started);
            if (t < end) {
                // Shorter than the rest of the window: it ends here, after its note-on.
                send(note.noteOn, offset);
                send(note.noteOff, std::max(offset, offsetOf(looping ? t : std::min(t, lengthSamples))));
                sent_.add(note.noteOn, place);
            } else if (playingNotes_.size() < kMaximumPlayingNotes) { // reserved: never grows here
                send(note.noteOn, offset);
                playingNotes_.push_back(started);
                sent_.add(note.noteOn, place);
            }
        };
        // Pass by pass, so that a key's notes go out in time order even where they share the
        // late frame of a grown buffer.
        for (const MIDINote &note : notes_) {
            if (dueInPass(note.noteOn, 0, at)) {
                strike(note, at, 0);
            }
        }
        for (std::size_t i = 0; wraps && i < notes_.size(); ++i) {
            if (dueInPass(notes_[i].noteOn, 1, at)) {
                strike(notes_[i], at, 1);
            }
        }
        for (std::int64_t pass = 2; pass <= lastPass; ++pass) {
            for (const MIDINote &note : notes_) {
                if (dueInPass(note.noteOn, pass, at)) {
                    strike(note, at, pass);
                }
            }
        }
        if (!looping && end > lengthSamples) { // nothing sounds past the end
            endAllNotes(offsetOf(lengthSamples));
        }
        rebasedEnd_ = servedAboutTheEnd;
    }
    // The next cycle's window starts past the loop end when this buffer reaches it.
    const std::int64_t passes = lengthSamples > 0 && next >= lengthSamples ? next / lengthSamples : 0;
    passes_ += passes;
    if (end > rebasedStart_ + kPlaceSlackFrames) {
        startRebased_ = false; // served past those frames
    }
    if (startRebased_) { // in the next cycle's frame
        rebasedEnd_ -= passes * samplesOf(lengthBeats, rebasedTempo_);
        rebasedStart_ -= passes * lengthSamples;
    }
    servedAhead_ = end - next;
    servedEndSample_ = end - passes * lengthSamples;
    // Past the loop end, the passes count whole loops of samples, as the position wraps: a loop
    // is a little shorter than its beats.
    const std::int64_t endPasses = looping && lengthSamples > 0 ? servedEndSample_ / lengthSamples : 0;
    if (jumps || end > start) {
        servedEndFraction_ = 0.0;
    }
    servedEndBeat_ = double(endPasses) * lengthBeats +
                     (double(servedEndSample_ - endPasses * lengthSamples) + servedEndFraction_) / samplesPerBeat;
    servedEndPlace_ = placeOf(end);
    hasServed_ = true;
    if (free) {
        servedEndFrame_ = std::max(outEnd, now + N + end - next);
        servedEndWait_ = 0;
    }
    now_ = now + N;
    rendering_.store(false, std::memory_order_release);
    position_ += N;
    publishPosition();
    wasPlaying = playing;
}

void SXSequencerEngineDSPKernel::addMIDIEvent(std::uint8_t status, std::uint8_t data1, std::uint8_t data2,
                                              double beat)
{
    Edit edit(*this);
    events_.push_back({status, data1, data2, beat});
    keepRoomInRecord();
}

void SXSequencerEngineDSPKernel::addMIDINote(std::uint8_t note, std::uint8_t velocity, double beat, double duration)
{
    Edit edit(*this);
    notes_.push_back({{0x90, note, velocity, beat}, {0x80, note, velocity, beat + duration}});
    keepRoomInRecord();
}

void SXSequencerEngineDSPKernel::removeEvent(double beat)
{
    Edit edit(*this);
    std::erase_if(events_, [beat](const MIDIEvent &e) { return e.beat == beat; });
    eventsRemoved_ = true;
}

void SXSequencerEngineDSPKernel::removeNote(double beat)
{
    Edit edit(*this);
    std::erase_if(notes_, [beat](const MIDINote &n) { return n.noteOn.beat == beat; });
}

void SXSequencerEngineDSPKernel::clear()
{
    Edit edit(*this);
    events_.clear();
    notes_.clear();
    eventsRemoved_ = true;
}

void SXSequencerEngineDSPKernel::seekTo(double beat)
{
    std::lock_guard<std::mutex> lock(seekLock_);
    const double tempo = tempo_.load();
    const std::int64_t position = samplesOf(beat, tempo);
    // Odd while the seek is written: the render step takes a seek only read whole. All in one
    // order (sequentially consistent), so that a read of any part of it sees the count move.
    const std::uint32_t seeks = seeks_.load();
    seeks_.store(seeks + 1);
    seekPosition_.store(position);
    seekTempo_.store(tempo);
    seeks_.store(seeks + 2);
    positionTempo_.store(tempo);
    positionInSamples.store(position);
}

bool SXSequencerEngineDSPKernel::takeSeek() noexcept
{
    const std::uint32_t seeks = seeks_.load();
    if (seekReadPause) {
        seekReadPause(*this);
    }
    if (seeks == seenSeeks_ || (seeks & 1) != 0) {
        return false; // none, or one being written: the next cycle takes it
    }
    const std::int64_t position = seekPosition_.load();
    const double tempo = seekTempo_.load();
    if (seeks_.load() != seeks) {
        return false; // another came meanwhile: the next cycle takes that one whole
    }
    seenSeeks_ = seeks;
    position_ = position;
    posTempo_ = tempo;
    return true;
}

void SXSequencerEngineDSPKernel::publishPosition() noexcept
{
    // A seek since stands as the caller set it until a cycle takes it.
    if (seeks_.load(std::memory_order_acquire) == seenSeeks_) {
        positionTempo_.store(posTempo_, std::memory_order_relaxed);
        positionInSamples.store(position_, std::memory_order_relaxed);
    }
}

void SXSequencerEngineDSPKernel::startRamp(uint64_t address, float value, uint32_t duration) noexcept
{
    if (address == 0) {
        startPointRamper.startRamp(std::clamp(value, 0.0f, 10.0f), duration);
    }
}
