/*
 * Turns queued note, pedal and stop requests into stereo sound from a store of samples, with the
 * work split between control threads and the render thread. On the control side samples enter the
 * store, a build fills the key map from them, and a copy is published through an atomic pointer;
 * loading alone makes nothing playable. On the render side each call takes up the newest map and
 * envelope settings, performs the queued commands, then mixes in short chunks. Maps and samples
 * that are given up are freed on the control side under storeMutex, so the render path here
 * neither takes that lock nor frees them.
 */
#include "Sonorix/Engines/SXCoreSampler.hpp"

#include <bit>
#include <cmath>
#include <limits>
#include <utility>

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

namespace SonorixCore {

namespace {

constexpr int lfoTableSize = 256;
constexpr float defaultLFOFrequency = 5.0f;
// Held keys keep no velocity of their own, so a monophonic hand-over uses this one for its volume,
// 100 / 127 or about 0.79, and outside OSC mode for its sample lookup too.
constexpr unsigned handOverVelocity = 100;
constexpr float velocityScale = 127.0f;

/// Equal temperament from the pitch of note 69, in float.
float equalTempered(float a4, int note)
{
    // Twelve notes up doubles the pitch: with a4 at 440, note 69 gives 440 and note 81 gives 880.
    return a4 * std::pow(2.0f, float(note - 69) / 12.0f);
}

/// Denormals cost dearly in the filters and decays; flush them while rendering.
class ScopedFlushDenormals {
  public:
#if defined(__SSE__)
    // The control word belongs to the thread, which also runs the host's code, so the destructor
    // puts back exactly what was found here. Without SSE the class is empty and the mode stays as
    // it was.
    ScopedFlushDenormals() noexcept : saved(_mm_getcsr())
    {
        _mm_setcsr(saved | 0x8040);
    }
    ~ScopedFlushDenormals()
    {
        _mm_setcsr(saved);
    }

  private:
    unsigned saved;
#endif
};

} // namespace

/// An immutable key map handed to the render thread.
struct SXCoreSampler::KeyMapSnapshot {
    // The lists point into buffers owned by the store, so a snapshot may be deleted without
    // touching any sample.
    std::array<KeyList, noteCount> keyMap;
    bool isReady = false;
    bool hasSamples = false;
    // Moves on only when the samples are unloaded. A rebuilt map over the same samples keeps the
    // number, and sounding voices play on through the change.
    uint64_t sampleGeneration = 0;
    // Numbers the published maps in order. Once the render thread reports a number as adopted,
    // samples retired under that number or a lower one can be freed.
    uint64_t sequence = 0;
};

// Entries stand in the order the samples were loaded, and the first match wins. With ranges 0 to
// 63 and 64 to 127, velocity 80 takes the second. An empty list, or a velocity in a gap between
// several ranges, gives null, and callers then start nothing.
const SampleBuffer *lookupInKeyList(const KeyList &list, unsigned velocity) noexcept
{
    if (list.size() == 1) {
        return list.front();
    }
    const int v = int(velocity);
    for (const SampleBuffer *buffer : list) {
        // One negative bound is enough to match every velocity, so such an entry hides those
        // behind it in the list.
        if (buffer->minimumVelocity < 0 || buffer->maximumVelocity < 0 ||
            (buffer->minimumVelocity <= v && v <= buffer->maximumVelocity)) {
            return buffer;
        }
    }
    return nullptr;
}

SXCoreSampler::SXCoreSampler() : voices(std::make_unique<std::array<SamplerVoice, voiceCount>>())
{
    for (int n = 0; n < noteCount; ++n) {
        noteFrequencies[size_t(n)] = equalTempered(440.0f, n);
    }
    for (SamplerVoice &voice : *voices) {
        voice.bind(ampEnvelopeParameters, filterEnvelopeParameters, pitchEnvelopeParameters, glideRate);
    }
    // From here on there is a current map, so the render side reads it without a null check. This
    // first one is not ready and has no samples, which makes startNote drop notes until a build is
    // taken up.
    currentKeyMap = new KeyMapSnapshot;
}

// A snapshot is in one of three places: pending, in the retired queue, or current. Each is emptied
// once here. No render or store call may still be running, since nothing here takes the lock.
SXCoreSampler::~SXCoreSampler()
{
    delete pendingKeyMap.exchange(nullptr);
    KeyMapSnapshot *retired = nullptr;
    while (retiredKeyMaps.pop(retired)) {
        delete retired;
    }
    delete currentKeyMap;
}

// MARK: lifecycle

void SXCoreSampler::init(double newSampleRate)
{
    // Envelopes and vibrato advance per chunk, not per frame, so they get a rate 16 times lower:
    // 44100 Hz becomes 2756.25 steps a second.
    sampleRate = float(newSampleRate);
    // Envelopes step once per chunk.
    const float chunkRate = float(newSampleRate / chunkFrames);
    ampEnvelopeParameters.updateSampleRate(chunkRate);
    filterEnvelopeParameters.updateSampleRate(chunkRate);
    pitchEnvelopeParameters.updateSampleRate(chunkRate);
    // One less than the present generation can never equal it, so the settings are applied even if
    // nobody changed them. That is needed because step counts depend on the rate just set.
    appliedSettingsGeneration = settings.generation.load(std::memory_order_acquire) - 1;
    applyEnvelopeSettings();

    vibratoLFO.cycleTable.init(lfoTableSize);
    vibratoLFO.cycleTable.sinusoid(1.0f);
    // The oscillator is stepped once per chunk and is therefore told the chunk rate; at 5 Hz and
    // 44100 frames a second, one cycle takes about 551 chunks.
    vibratoLFO.init(newSampleRate / chunkFrames, defaultLFOFrequency, lfoTableSize);
    for (SamplerVoice &voice : *voices) {
        voice.init(newSampleRate);
    }
    liveVoices = ~uint64_t(0);
    voicesRestartLFO = false; // as the voices' init left them
    // Not rendering now: take up the latest key map and free what the voices let go of.
    adoptKeyMap();
    std::lock_guard lock(storeMutex);
    collectRetired();
}

// Adopting first retires the old map and advances the adopted sequence, which lets the collection
// that follows free samples unloaded since the last render. As in init, this does the render
// thread's work on the caller's thread, so no render may overlap it.
void SXCoreSampler::deinit()
{
    adoptKeyMap();
    std::lock_guard lock(storeMutex);
    collectRetired();
}

// MARK: sample store

void SXCoreSampler::loadSampleData(SXSampleDataDescriptor &descriptor)
{
    const float *data = descriptor.data;
    const bool isInterleaved = descriptor.isInterleaved;
    const int channels = std::max(descriptor.channelCount, 0);
    const int frames = std::max(descriptor.sampleCount, 0);
    // Buffers are planar, one whole channel after another. Planar input is copied in one piece,
    // while interleaved L0 R0 L1 R1 becomes L0 L1 R0 R1. Missing data gives silence of the full
    // length.
    loadSampleValues(descriptor, [&](float *samples) {
        if (data == nullptr) {
            std::fill(samples, samples + size_t(channels) * size_t(frames), 0.0f);
        } else if (!isInterleaved) {
            std::copy(data, data + size_t(channels) * size_t(frames), samples);
        } else {
            // At most two channels are played; further interleaved channels are skipped.
            const size_t stride = size_t(std::max(channels, 1));
            for (size_t i = 0; i < size_t(frames); ++i) {
                samples[i] = data[i * stride];
                if (channels >= 2) {
                    samples[size_t(frames) + i] = data[i * stride + 1];
                }
            }
            if (channels > 2) {
                std::fill(samples + 2 * size_t(frames), samples + size_t(channels) * size_t(frames), 0.0f);
            }
        }
        return frames;
    });
}

void SXCoreSampler::loadSampleValues(SXSampleDataDescriptor &descriptor,
                                     const std::function<int(float *planar)> &fill)
{
    // The buffer gets its size before fill runs, because fill writes straight into that memory.
    storeSample(descriptor, [&](SampleBuffer &buffer, int channels, int frames) {
        buffer.init(descriptor.sampleRate, channels, frames);
        return fill(buffer.samples.get());
    });
}

void SXCoreSampler::loadSampleValues16(SXSampleDataDescriptor &descriptor,
                                       const std::function<int(std::int16_t *planar)> &fill)
{
    storeSample(descriptor, [&](SampleBuffer &buffer, int channels, int frames) {
        buffer.init16(descriptor.sampleRate, channels, frames);
        return fill(buffer.samples16.get());
    });
}

// Everything up to the push works on a buffer nobody else can see, so a slow fill holds up no
// other store call. The lock is taken only to add the finished sample. No map is published here:
// the sample can be played after the next key-map build.
void SXCoreSampler::storeSample(
    SXSampleDataDescriptor &descriptor,
    const std::function<int(SampleBuffer &buffer, int channels, int frames)> &fill)
{
    const SXSampleDescriptor &sd = descriptor.sampleDescriptor;
    auto buffer = std::make_unique<SampleBuffer>();
    buffer->minimumNoteNumber = sd.minimumNoteNumber;
    buffer->maximumNoteNumber = sd.maximumNoteNumber;
    buffer->minimumVelocity = sd.minimumVelocity;
    buffer->maximumVelocity = sd.maximumVelocity;
    const int channels = std::max(descriptor.channelCount, 0);
    int frames = std::max(descriptor.sampleCount, 0);
    const int filled = fill(*buffer, channels, frames);
    if (filled < 0) {
        return; // the source failed: nothing is stored
    }
    // A fill that claims more frames than were asked for is held to the buffer's size; one that
    // wrote fewer shortens the sample, and the later steps use the new length.
    const int written = std::min(filled, frames);
    if (written < frames) {
        buffer->shorten(written);
        frames = written;
    }
    buffer->findSilence();

    buffer->noteNumber = sd.noteNumber;
    buffer->noteFrequency = sd.noteFrequency;
    SXSampleDescriptor &d = descriptor.sampleDescriptor;
    // The default is written back into the caller's descriptor, and before the loop points are
    // resolved below, which read it from there: 1000 frames give 999.
    if (d.loopEndPoint == 0.0f) {
        d.loopEndPoint = float(frames - 1);
    }
    if (d.startPoint > 0.0f) {
        buffer->startPoint = d.startPoint;
    }
    if (d.endPoint > 0.0f) {
        buffer->endPoint = d.endPoint;
    }
    buffer->isLooping = d.isLooping;
    if (d.isLooping) {
        // At most 1: a fraction of the end point.
        const auto resolve = [&](float point) { return point > 1.0f ? point : point * buffer->endPoint; };
        // Both loop points are kept inside the played range. With an end point of 999, a loop
        // start of 0.5 resolves to 499.5, while 2.0 is taken as frame 2.
        buffer->loopStartPoint = std::max(resolve(d.loopStartPoint), buffer->startPoint);
        buffer->loopEndPoint = std::min(resolve(d.loopEndPoint), buffer->endPoint);
    }

    std::lock_guard lock(storeMutex);
    collectRetired();
    sampleList.push_back(std::move(buffer));
}

// The samples are not freed here, as a voice may be in the middle of one. They are set aside under
// the number of the empty map published at the end, and that map's new generation makes
// adoptKeyMap stop the voices.
void SXCoreSampler::unloadAllSamples()
{
    std::lock_guard lock(storeMutex);
    collectRetired();
    isKeyMapReady = false;
    clearKeyMap();
    ++sampleGeneration;
    // Voices may still read these: freed once the render thread has taken up the empty map.
    retiredSamples.push_back({publishedSequence + 1, std::move(sampleList)});
    sampleList.clear();
    publishKeyMap();
}

void SXCoreSampler::setNoteFrequency(int noteNumber, float frequency)
{
    if (noteNumber < 0 || noteNumber >= noteCount) {
        return;
    }
    std::lock_guard lock(storeMutex);
    noteFrequencies[size_t(noteNumber)] = frequency;
}

// Distance is measured in hertz, which favours the lower root. Between roots 60 (261.63 Hz) and 72
// (523.25 Hz), note 67 at 392.00 Hz goes to 60, 130.37 Hz away against 131.25, although 72 is
// nearer in semitones.
void SXCoreSampler::buildSimpleKeyMap()
{
    std::lock_guard lock(storeMutex);
    collectRetired();
    isKeyMapReady = false;
    clearKeyMap();
    if (!sampleList.empty()) {
        for (int n = 0; n < noteCount; ++n) {
            const float f = noteFrequencies[size_t(n)];
            float smallest = 1000000.0f;
            for (const auto &buffer : sampleList) {
                smallest = std::min(smallest, std::fabs(equalTempered(440.0f, buffer->noteNumber) - f));
            }
            // A second pass collects every sample at the smallest distance, so velocity layers
            // with one root all join the note's list. The exact comparison holds because both
            // passes evaluate the same expression on the same values.
            for (const auto &buffer : sampleList) {
                if (std::fabs(equalTempered(440.0f, buffer->noteNumber) - f) == smallest) {
                    keyMap[size_t(n)].push_back(buffer.get());
                }
            }
        }
    }
    isKeyMapReady = true;
    publishKeyMap();
}

void SXCoreSampler::buildKeyMap()
{
    std::lock_guard lock(storeMutex);
    collectRetired();
    isKeyMapReady = false;
    clearKeyMap();
    for (int n = 0; n < noteCount; ++n) {
        const float f = noteFrequencies[size_t(n)];
        for (const auto &buffer : sampleList) {
            // Compared as frequencies, so a retuned table moves notes between ranges.
            const float lo = equalTempered(440.0f, buffer->minimumNoteNumber);
            const float hi = equalTempered(440.0f, buffer->maximumNoteNumber);
            // Both ends count as inside. Untuned notes meet their range ends exactly, since the
            // constructor fills the table with the same function. Overlapping ranges put several
            // samples on one note, and lookupInKeyList then chooses by velocity.
            if (lo <= f && f <= hi) {
                keyMap[size_t(n)].push_back(buffer.get());
            }
        }
    }
    // Ready means built, even from an empty store; startNote also asks whether the map has
    // samples.
    isKeyMapReady = true;
    publishKeyMap();
}

// Answers from the store's own map, which can be ahead of the one the render thread plays from
// until the next render. The store keeps ownership of the result, so it must not be used after a
// later unload.
const SampleBuffer *SXCoreSampler::lookupSample(unsigned noteNumber, unsigned velocity) const
{
    if (noteNumber >= unsigned(noteCount)) {
        return nullptr;
    }
    std::lock_guard lock(storeMutex);
    return lookupInKeyList(keyMap[noteNumber], velocity);
}

size_t SXCoreSampler::loadedSampleCount() const
{
    std::lock_guard lock(storeMutex);
    return sampleList.size();
}

size_t SXCoreSampler::loadedFrameCount() const
{
    std::lock_guard lock(storeMutex);
    size_t frames = 0;
    for (const auto &sample : sampleList) {
        frames += size_t(std::max(sample->sampleCount, 0));
    }
    return frames;
}

// The list is a copy, but its pointers still lead into the store and last only as long as the
// samples stay loaded.
KeyList SXCoreSampler::keyList(unsigned noteNumber) const
{
    if (noteNumber >= unsigned(noteCount)) {
        return {};
    }
    std::lock_guard lock(storeMutex);
    return keyMap[noteNumber];
}

float SXCoreSampler::noteFrequency(unsigned noteNumber) const
{
    if (noteNumber >= unsigned(noteCount)) {
        return 0;
    }
    std::lock_guard lock(storeMutex);
    return noteFrequencies[noteNumber];
}

bool SXCoreSampler::keyMapReady() const
{
    std::lock_guard lock(storeMutex);
    return isKeyMapReady;
}

void SXCoreSampler::clearKeyMap()
{
    for (KeyList &list : keyMap) {
        list.clear();
    }
}

// Called with storeMutex held, after the map and its flags are complete. The render thread gets a
// full copy, so later edits to keyMap cannot reach it.
void SXCoreSampler::publishKeyMap()
{
    auto *snapshot = new KeyMapSnapshot;
    snapshot->keyMap = keyMap;
    snapshot->isReady = isKeyMapReady;
    snapshot->hasSamples = !sampleList.empty();
    snapshot->sampleGeneration = sampleGeneration;
    snapshot->sequence = ++publishedSequence;
    // A map the render thread never took up can go at once.
    delete pendingKeyMap.exchange(snapshot, std::memory_order_acq_rel);
}

// Frees what the render side has let go of. Each store change calls it first, so memory comes back
// at the next such change, or in init or deinit, not at the moment of adoption.
void SXCoreSampler::collectRetired()
{
    KeyMapSnapshot *retired = nullptr;
    while (retiredKeyMaps.pop(retired)) {
        delete retired;
    }
    const uint64_t adopted = adoptedSequence.load(std::memory_order_acquire);
    std::erase_if(retiredSamples, [adopted](const RetiredSamples &r) { return r.sequence <= adopted; });
}

// MARK: render side

void SXCoreSampler::adoptKeyMap() noexcept
{
    KeyMapSnapshot *next = pendingKeyMap.exchange(nullptr, std::memory_order_acq_rel);
    if (next == nullptr) {
        return;
    }
    if (next->sampleGeneration != currentKeyMap->sampleGeneration) {
        // The samples these voices read are being unloaded.
        for (SamplerVoice &voice : *voices) {
            voice.stop();
            // Both pointers are cleared before the adopted sequence is stored below; after that
            // store a control thread may free the buffers at any time.
            voice.oscillator.sampleBuffer = voice.pendingSampleBuffer = nullptr;
        }
    }
    if (!retiredKeyMaps.push(currentKeyMap)) {
        // Cannot happen (see the queue's bound); keeping the old map alive beats freeing it here.
        next->sequence = currentKeyMap->sequence;
    }
    currentKeyMap = next;
    // Pairs with the acquire load in collectRetired: whoever reads this number also sees the
    // voices already detached from the old samples.
    adoptedSequence.store(next->sequence, std::memory_order_release);
}

void SXCoreSampler::applyEnvelopeSettings() noexcept
{
    // The acquire pairs with the release in set, which stores a value before raising the
    // generation. Reading the generation before the values means that a change arriving in between
    // is picked up at the next call.
    const uint32_t generation = settings.generation.load(std::memory_order_acquire);
    if (generation == appliedSettingsGeneration) {
        return;
    }
    appliedSettingsGeneration = generation;
    // Durations become counts of chunk steps: 0.1 seconds at 2756.25 steps a second is about 276.
    // Sustain levels are ratios and are copied without scaling.
    const auto steps = [](const std::atomic<float> &seconds, float rate) {
        return seconds.load(std::memory_order_relaxed) * rate;
    };
    AHDSHREnvelopeParameters &a = ampEnvelopeParameters;
    a.attackSteps = steps(settings.ampAttack, a.rateHz);
    a.holdSteps = steps(settings.ampHold, a.rateHz);
    a.decaySteps = steps(settings.ampDecay, a.rateHz);
    a.sustainRatio = settings.ampSustain.load(std::memory_order_relaxed);
    a.releaseHoldSteps = steps(settings.ampReleaseHold, a.rateHz);
    a.releaseSteps = steps(settings.ampRelease, a.rateHz);
    ADSREnvelopeParameters &f = filterEnvelopeParameters;
    f.attackSteps = steps(settings.filterAttack, f.rateHz);
    f.decaySteps = steps(settings.filterDecay, f.rateHz);
    f.sustainRatio = settings.filterSustain.load(std::memory_order_relaxed);
    f.releaseSteps = steps(settings.filterRelease, f.rateHz);
    ADSREnvelopeParameters &p = pitchEnvelopeParameters;
    p.attackSteps = steps(settings.pitchAttack, p.rateHz);
    p.decaySteps = steps(settings.pitchDecay, p.rateHz);
    p.sustainRatio = settings.pitchSustain.load(std::memory_order_relaxed);
    p.releaseSteps = steps(settings.pitchRelease, p.rateHz);
    for (SamplerVoice &voice : *voices) {
        voice.updateEnvelopeParameters();
    }
}

void SXCoreSampler::perform(const SamplerCommand &command) noexcept
{
    switch (command.kind) {
    case SamplerCommand::Kind::playNote:
        startNote(command.note, command.velocity, command.adjustment);
        break;
    case SamplerCommand::Kind::stopNote:
        endNote(command.note, command.flag);
        break;
    case SamplerCommand::Kind::sustainPedal:
        pedal(command.flag);
        break;
    case SamplerCommand::Kind::stopAllVoices:
        // Only the flag changes here. renderChunk stops the voices at the next chunk, and
        // startNote refuses notes while it is set.
        stoppingAll.store(true, std::memory_order_relaxed);
        break;
    case SamplerCommand::Kind::restartVoices:
        stoppingAll.store(false, std::memory_order_relaxed);
        break;
    }
}

const SampleBuffer *SXCoreSampler::lookupForPlay(unsigned note, unsigned velocity) const noexcept
{
    return note < unsigned(noteCount) ? lookupInKeyList(currentKeyMap->keyMap[note], velocity) : nullptr;
}

// Playback pitch follows keyATuning alone; the noteFrequencies table decides which sample a note
// gets, not how high it sounds.
float SXCoreSampler::tunedFrequency(unsigned note) const noexcept
{
    return equalTempered(float(keyATuning.load(std::memory_order_relaxed)), int(note));
}

SamplerVoice *SXCoreSampler::voicePlaying(unsigned note) noexcept
{
    for (SamplerVoice &voice : *voices) {
        if (voice.noteNumber == int(note)) {
            return &voice;
        }
    }
    return nullptr;
}

void SXCoreSampler::startNote(unsigned note, unsigned velocity, double adjustment) noexcept
{
    if (note >= unsigned(noteCount)) {
        return;
    }
    // Some voice may start: the next chunk looks at every voice again.
    liveVoices = ~uint64_t(0);
    // Has to be asked before this key is marked down, or the answer would always be yes and the
    // first note of a phrase would count as legato. The key is marked before the checks that may
    // drop the note, so pedalLogic follows the keys even while notes are refused.
    const bool anotherKeyDown = pedalLogic.isAnyKeyDown();
    pedalLogic.keyDownAction(note);
    if (stoppingAll.load(std::memory_order_relaxed)) {
        return;
    }
    // The adjustment is in semitones, so 12 doubles the frequency and 0 leaves it alone.
    const float frequency = float(tunedFrequency(note) * std::pow(2.0, adjustment / 12.0));
    if (!currentKeyMap->isReady || !currentKeyMap->hasSamples) {
        return;
    }
    const bool osc = isOSC.load(std::memory_order_relaxed);
    const unsigned width = oscWidth.load(std::memory_order_relaxed);
    // In OSC mode the width picks the sample in place of the velocity, while the volume below
    // still follows the velocity: 127 gives 1 and 64 about 0.5.
    const unsigned lookupVelocity = osc ? width : velocity;
    const float volume = float(velocity) / velocityScale;
    const bool legato = isLegato.load(std::memory_order_relaxed);
    const bool glideOn = isGlideOn.load(std::memory_order_relaxed);
    const bool juno = isJunoFilter.load(std::memory_order_relaxed);

    if (isMonophonic.load(std::memory_order_relaxed)) {
        // Monophonic playing uses voice 0 alone. With legato on and another key down, a sounding
        // voice moves to the new pitch; in the other cases the note gets its sample afresh, by
        // start on a free voice or restartNewNote on a busy one.
        SamplerVoice &voice = (*voices)[0];
        if (legato && anotherKeyDown) {
            if (voice.isFree()) {
                if (const SampleBuffer *sample = lookupForPlay(note, lookupVelocity)) {
                    voice.start(note, sampleRate, frequency, volume, sample, true, juno);
                }
            } else if (osc) {
                if (const SampleBuffer *sample = lookupForPlay(note, width)) {
                    voice.restartNewNote(note, sampleRate, frequency, volume, sample, true, glideOn, juno);
                }
            } else {
                // The sample plays on at the new pitch; no retrigger.
                voice.restartNewNoteLegato(note, sampleRate, frequency, glideOn, juno);
            }
            return;
        }
        const SampleBuffer *sample = lookupForPlay(note, lookupVelocity);
        if (sample == nullptr) {
            return;
        }
        if (voice.isFree()) {
            voice.start(note, sampleRate, frequency, volume, sample, legato, juno);
        } else {
            voice.restartNewNote(note, sampleRate, frequency, volume, sample, legato, glideOn, juno);
        }
        return;
    }

    // A note that is already sounding is restarted in its own voice. This keeps one voice per note
    // in polyphonic playing, which voicePlaying relies on, as it returns the first match.
    if (SamplerVoice *voice = voicePlaying(note)) {
        if (const SampleBuffer *sample = lookupForPlay(note, lookupVelocity)) {
            voice->restartSameNote(volume, sample);
        }
        return;
    }
    for (SamplerVoice &voice : *voices) {
        if (voice.isFree()) {
            if (const SampleBuffer *sample = lookupForPlay(note, lookupVelocity)) {
                voice.start(note, sampleRate, frequency, volume, sample, legato, juno);
            }
            return;
        }
    }
    // Every voice busy: the note is dropped (no stealing).
}

void SXCoreSampler::endNote(unsigned note, bool immediate) noexcept
{
    if (note >= unsigned(noteCount)) {
        return;
    }
    if (immediate) {
        // The key stays marked down.
        stop(note, true);
    } else if (pedalLogic.keyUpAction(note)) {
        stop(note, false);
    }
}

// Expects the released key to be marked up already, so that firstKeyDown cannot name it again. In
// monophonic playing with 60 and then 64 held, releasing 60 finds no voice and changes nothing,
// while releasing 64 hands the voice over to 60. An immediate stop never hands over.
void SXCoreSampler::stop(unsigned note, bool immediate) noexcept
{
    SamplerVoice *voice = voicePlaying(note);
    if (voice == nullptr) {
        return;
    }
    if (immediate) {
        voice->stop();
        return;
    }
    const int held = pedalLogic.firstKeyDown();
    if (isMonophonic.load(std::memory_order_relaxed) && held >= 0) {
        // Hand over to the lowest held key, tuned as a fresh note would be.
        const unsigned k = unsigned(held);
        const float frequency = tunedFrequency(k);
        const bool glideOn = isGlideOn.load(std::memory_order_relaxed);
        const bool juno = isJunoFilter.load(std::memory_order_relaxed);
        if (isLegato.load(std::memory_order_relaxed)) {
            voice->restartNewNoteLegato(k, sampleRate, frequency, glideOn, juno);
            return;
        }
        const unsigned velocity = isOSC.load(std::memory_order_relaxed)
                                      ? oscWidth.load(std::memory_order_relaxed)
                                      : handOverVelocity;
        if (const SampleBuffer *sample = lookupForPlay(k, velocity)) {
            voice->restartNewNote(k, sampleRate, frequency, float(handOverVelocity) / velocityScale, sample,
                                  false, glideOn, juno);
        }
        return;
    }
    voice->release(loopThruRelease.load(std::memory_order_relaxed));
}

void SXCoreSampler::pedal(bool down) noexcept
{
    if (down) {
        pedalLogic.pedalDown();
        return;
    }
    // The sustained notes are looked up while pedalLogic still counts the pedal as down, so this
    // loop must come before pedalUp.
    for (unsigned note = 0; note < unsigned(noteCount); ++note) {
        if (pedalLogic.isNoteSustaining(note)) {
            stop(note, false);
        }
    }
    pedalLogic.pedalUp();
}

// Adopting the map and settings before the commands lets a note queued after a build or a settings
// change already use them. This part also runs when there are no outputs, so requests do not pile
// up in the queue.
void SXCoreSampler::render(unsigned, unsigned frameCount, float *const outputs[]) noexcept
{
    ScopedFlushDenormals flush;
    adoptKeyMap();
    applyEnvelopeSettings();
    SamplerCommand command;
    while (commands.pop(command)) {
        perform(command);
    }
    if (outputs == nullptr || outputs[0] == nullptr || outputs[1] == nullptr) {
        return;
    }
    // Envelopes, glide and vibrato advance once per chunk of at most 16 frames.
    for (unsigned done = 0; done < frameCount; done += chunkFrames) {
        const int frames = int(std::min<unsigned>(chunkFrames, frameCount - done));
        renderChunk(frames, outputs[0] + done, outputs[1] + done);
    }
}

void SXCoreSampler::renderChunk(int frames, float *left, float *right) noexcept
{
    vibratoLFO.setFrequency(vibratoFrequency.load(std::memory_order_relaxed));
    const float lfo = vibratoLFO.step();

    VoiceChunkParameters p;
    p.masterVolume = masterVolume.load(std::memory_order_relaxed);
    p.pitchOffset =
        pitchOffset.load(std::memory_order_relaxed) + vibratoDepth.load(std::memory_order_relaxed) * lfo;
    // A negative multiple stands for a filter that is switched off.
    p.cutoffMultiple = isFilterEnabled.load(std::memory_order_relaxed)
                           ? cutoffMultiple.load(std::memory_order_relaxed)
                           : -1.0f;
    p.keyTracking = keyTracking.load(std::memory_order_relaxed);
    p.cutoffEnvelopeStrength = cutoffEnvelopeStrength.load(std::memory_order_relaxed);
    p.cutoffEnvelopeVelocityScaling = filterEnvelopeVelocityScaling.load(std::memory_order_relaxed);
    p.linearResonance = linearResonance.load(std::memory_order_relaxed);
    p.pitchADSRSemitones = pitchADSRSemitones.load(std::memory_order_relaxed);
    p.voiceLFODepth = voiceVibratoDepth.load(std::memory_order_relaxed);
    p.voiceLFOFrequency = voiceVibratoFrequency.load(std::memory_order_relaxed);
    p.isVintageFilterADSR = isVintageFilterADSR.load(std::memory_order_relaxed);
    p.isJunoFilter = isJunoFilter.load(std::memory_order_relaxed);
    p.userCutoff = float(userCutoff.load(std::memory_order_relaxed));
    p.sharedPitch = &chunkPitch;
    const bool restartLFO = restartVoiceLFO.load(std::memory_order_relaxed);
    const bool stopping = stoppingAll.load(std::memory_order_relaxed);
    // In monophonic legato a voice whose sample has run out is not stopped, so the next
    // overlapping key finds it busy and takes the legato path in startNote.
    const bool keepRunOutVoices =
        isMonophonic.load(std::memory_order_relaxed) && isLegato.load(std::memory_order_relaxed);

    // The flag matters only when a voice starts: handed to every voice when it changes.
    if (restartLFO != voicesRestartLFO) {
        voicesRestartLFO = restartLFO;
        for (SamplerVoice &voice : *voices) {
            voice.restartVoiceLFO = restartLFO;
        }
    }
    // Only the voices that may sound, in the order of the array, so the sums are as before.
    // Every voice's chunk values first, then every voice's samples: the values are chains of
    // dependent steps that run side by side when no sample loop stands between them.
    for (uint64_t live = liveVoices; live != 0; live &= live - 1) {
        const int index = std::countr_zero(live);
        SamplerVoice &voice = (*voices)[std::size_t(index)];
        if (voice.isFree()) {
            liveVoices &= ~(uint64_t(1) << index);
            continue;
        }
        // While stopping, voices end without being prepared. A voice dropped here also loses its
        // bit and is left out of the mixing loop below.
        if (stopping || voice.prepToGetSamples(frames, p)) {
            voice.stop();
            liveVoices &= ~(uint64_t(1) << index);
        }
    }
    for (uint64_t live = liveVoices; live != 0; live &= live - 1) {
        const int index = std::countr_zero(live);
        SamplerVoice &voice = (*voices)[std::size_t(index)];
        if (voice.getSamples(frames, left, right, p.isJunoFilter) && !keepRunOutVoices) {
            voice.stop();
            liveVoices &= ~(uint64_t(1) << index);
        }
    }
}

} // namespace SonorixCore
