#include "Sonorix/Sequencing/Sequencer/SXSequencerEngineDSPKernel.hpp"

#include "Platform/AudioToolbox/MusicDevice.hpp"

#include <algorithm>
#include <cmath>
#include <thread>

SXSequencerEngineDSPKernel::SXSequencerEngineDSPKernel() { playingNotes_.reserve(kMaximumPlayingNotes); }

SXSequencerEngineDSPKernel::Edit::Edit(SXSequencerEngineDSPKernel &k) : kernel(k), lock(k.editLock_)
{
    kernel.editing_.store(true, std::memory_order_seq_cst);
    // Wait out a render step that began before the flag was raised.
    while (kernel.rendering_.load(std::memory_order_seq_cst)) {
        std::this_thread::yield();
    }
}

SXSequencerEngineDSPKernel::Edit::~Edit() { kernel.editing_.store(false, std::memory_order_release); }

std::int32_t SXSequencerEngineDSPKernel::samplesOf(double beat) const noexcept
{
    return std::int32_t(beat / tempo_.load(std::memory_order_relaxed) * 60.0 * double(sampleRate));
}

std::int64_t SXSequencerEngineDSPKernel::posMod(std::int64_t lengthSamples) const noexcept
{
    const std::int64_t position = positionInSamples.load(std::memory_order_relaxed);
    if (position == 0 || lengthSamples == 0) {
        return 0;
    }
    return position < 0 ? position : position % lengthSamples;
}

double SXSequencerEngineDSPKernel::currentPosition() const
{
    return tempo_.load() / 60.0 * (double(posMod(samplesOf(length.load()))) / double(sampleRate));
}

void SXSequencerEngineDSPKernel::setTempo(double tempo)
{
    const double beat = currentPosition();
    tempo_.store(tempo);
    positionInSamples.store(samplesOf(beat));
}

void SXSequencerEngineDSPKernel::send(const MIDIEvent &event, std::uint32_t offset) noexcept
{
    if (seqEnabled.load(std::memory_order_relaxed)) {
        MusicDeviceMIDIEvent(targetAU.load(std::memory_order_acquire), event.status, event.data1, event.data2, offset);
    }
}

void SXSequencerEngineDSPKernel::process(uint32_t frameCount, uint32_t) noexcept
{
    const bool playing = isPlaying.load(std::memory_order_relaxed);
    if (!playing) {
        wasPlaying = false;
        return;
    }
    const std::int64_t N = frameCount;
    const std::int64_t lengthSamples = samplesOf(length.load(std::memory_order_relaxed));
    const bool looping = loopEnabled.load(std::memory_order_relaxed);

    rendering_.store(true, std::memory_order_seq_cst);
    const bool free = !editing_.load(std::memory_order_seq_cst);

    if (positionInSamples.load(std::memory_order_relaxed) >= lengthSamples && !looping) {
        // At the end: the sounding notes end here too, so none is left hanging.
        if (free) {
            for (const MIDINote &note : playingNotes_) {
                send(note.noteOff, 0);
            }
            playingNotes_.clear();
        }
        rendering_.store(false, std::memory_order_release);
        started = isPlaying = false;
        return;
    }

    const std::int64_t pos = posMod(lengthSamples);
    // Items go out one buffer ahead, offsets counting from the next buffer. The first cycle
    // of a playback also serves this buffer, whose items go out at offset 0, so none is lost.
    const std::int64_t next = pos + N;
    const std::int64_t start = wasPlaying ? next : pos;
    const std::int64_t end = pos + 2 * N;

    auto due = [&](double beat, std::uint32_t &offset) {
        const std::int64_t t = samplesOf(beat);
        if (t >= start && t < end) {
            offset = std::uint32_t(std::max<std::int64_t>(0, t - next));
            return true;
        }
        if (looping && end > lengthSamples && t >= std::max<std::int64_t>(0, start - lengthSamples) &&
            t < end - lengthSamples) {
            offset = std::uint32_t(std::max<std::int64_t>(0, lengthSamples - next + t));
            return true;
        }
        return false;
    };

    if (free) {
        std::uint32_t offset = 0;
        for (const MIDIEvent &event : events_) {
            if (due(event.beat, offset)) {
                send(event, offset);
            }
        }
        for (std::size_t i = 0; i < playingNotes_.size();) {
            if (due(playingNotes_[i].noteOff.beat, offset)) {
                send(playingNotes_[i].noteOff, offset);
                playingNotes_.erase(playingNotes_.begin() + std::ptrdiff_t(i));
            } else {
                ++i;
            }
        }
        for (const MIDINote &note : notes_) {
            if (!due(note.noteOn.beat, offset)) {
                continue;
            }
            if (note.noteOn.data2 == 0) {
                send(note.noteOff, offset);
            } else if (playingNotes_.size() < kMaximumPlayingNotes) { // reserved: never grows here
                send(note.noteOn, offset);
                playingNotes_.push_back(note);
            }
        }
    }
    rendering_.store(false, std::memory_order_release);
    positionInSamples.fetch_add(N, std::memory_order_relaxed);
    wasPlaying = playing;
}

void SXSequencerEngineDSPKernel::addMIDIEvent(std::uint8_t status, std::uint8_t data1, std::uint8_t data2,
                                              double beat)
{
    Edit edit(*this);
    events_.push_back({status, data1, data2, beat});
}

void SXSequencerEngineDSPKernel::addMIDINote(std::uint8_t note, std::uint8_t velocity, double beat, double duration)
{
    Edit edit(*this);
    notes_.push_back({{0x90, note, velocity, beat}, {0x80, note, velocity, beat + duration}});
}

void SXSequencerEngineDSPKernel::removeEvent(double beat)
{
    Edit edit(*this);
    std::erase_if(events_, [beat](const MIDIEvent &e) { return e.beat == beat; });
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
}

void SXSequencerEngineDSPKernel::stopPlayingNotes()
{
    Edit edit(*this);
    for (const MIDINote &note : playingNotes_) {
        send(note.noteOff, 0);
    }
    playingNotes_.clear();
}

void SXSequencerEngineDSPKernel::seekTo(double beat) { positionInSamples.store(samplesOf(beat)); }

void SXSequencerEngineDSPKernel::startRamp(uint64_t address, float value, uint32_t duration) noexcept
{
    if (address == 0) {
        startPointRamper.startRamp(std::clamp(value, 0.0f, 10.0f), duration);
    }
}
