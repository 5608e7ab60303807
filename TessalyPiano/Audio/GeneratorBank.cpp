/*
 * Sends notes to two balanced samplers and a noise sampler, keeps track of the keys held, and
 * fills samplers from a bundle's files. The play and stop methods send MIDI to the units, update
 * atomic state and push an event to a queue. A tracker thread empties that queue and keeps
 * heldNotes_ and lastNoiseNote_, so the list work stays off the thread that plays. Callers that
 * need those lists up to date use waitForNoteTracking first.
 */
#include "TessalyPiano/Audio/GeneratorBank.hpp"

#include "Platform/AudioToolbox/MusicDevice.hpp"
#include "Platform/Foundation/Bundle.hpp"
#include "Platform/Foundation/NumberText.hpp"
#include "Sonorix/Internals/AudioFile/SXAudioFile.hpp"
#include "Sonorix/MIDI/SXMIDIStatus.hpp"
#include "Sonorix/Nodes/Mixing/SXDryWetMixer.hpp"
#include "Sonorix/Nodes/Mixing/SXMixer.hpp"
#include "Sonorix/Nodes/Mixing/SXPanner.hpp"
#include "Sonorix/Nodes/Playback/Samplers/Sampler/SXSampler.hpp"
#include "TessalyPiano/DataModel/DebugPrint.hpp"

#include "Sonorix/Internals/SXHelpers.hpp"

#include <algorithm>
#include <cmath>

namespace {

constexpr int keyCount = 128;

void sendNote(SXSampler &sampler, SXMIDIStatusType type, uint8_t noteNumber, uint8_t velocity,
              uint8_t channel, uint64_t offset) noexcept
{
    const auto unit = sampler.avAudioUnit();
    // A sampler without a unit drops the note silently.
    const auto audioUnit = unit ? unit->audioUnit() : nullptr;
    if (!audioUnit) {
        return;
    }
    // The frame within this cycle, as the host gave it; a frame past the largest cycle the
    // unit renders is held at its last frame.
    const uint64_t lastFrame = std::max<uint64_t>(audioUnit->maximumFramesToRender(), 1) - 1;
    // With a largest cycle of 512 frames, offset 600 becomes 511. The maximum with 1 above keeps a
    // size of 0 from wrapping round, and narrowing after the minimum keeps a huge offset from
    // turning into a small one.
    const auto frame = uint32_t(std::min(offset, lastFrame));
    MusicDeviceMIDIEvent(audioUnit.get(), SXMIDIStatus(type, channel).byte(), noteNumber, velocity, frame);
}

} // namespace

GeneratorBank::GeneratorBank()
{
    const SXSampler::Parameters values{}; // the piano's values are the defaults
    sampler1 = SXSampler::make(values);
    sampler2 = SXSampler::make(values);
    noiseSampler = SXSampler::make(values);

    // Room for each key once, which is enough because addHeldNote refuses duplicates. It is
    // reserved before the tracker thread starts to use the list.
    heldNotes_.reserve(keyCount);

    sampler1Panner = SXPanner::make(sampler1, 0);
    sampler2Panner = SXPanner::make(sampler2, 0);
    sampler1Mixer = SXMixer::make({sampler1Panner});
    sampler2Mixer = SXMixer::make({sampler2Panner});
    // At balance 0 only the first sampler's mixer is heard.
    oscBalancer = std::make_shared<SXDryWetMixer>(sampler1Mixer, sampler2Mixer, 0.0);
    sourceMixer = SXMixer::make({oscBalancer});

    sampler1->setMasterVolume(1.0);
    sampler2->setMasterVolume(1.0);
    noiseSampler->setMasterVolume(1.0);

    // Last, so that a failed construction leaves no thread behind.
    noteTrackingThread_ = std::thread([this] { runNoteTracker(); });
}

GeneratorBank::~GeneratorBank()
{
    // The flag must be set before the wake: a tracker woken earlier could find it still false and
    // go back to sleep, and the join would never return.
    stopping_.store(true, std::memory_order_release);
    wake_.release();
    noteTrackingThread_.join();
}

void GeneratorBank::sendNoteOn(SXSampler &sampler, uint8_t noteNumber, uint8_t velocity, uint8_t channel,
                               uint64_t offset) noexcept
{
    sendNote(sampler, SXMIDIStatusType::noteOn, noteNumber, velocity, channel, offset);
}

void GeneratorBank::sendNoteOff(SXSampler &sampler, uint8_t noteNumber, uint8_t channel,
                                uint64_t offset) noexcept
{
    sendNote(sampler, SXMIDIStatusType::noteOff, noteNumber, 0, channel, offset);
}

void GeneratorBank::play(uint8_t noteNumber, uint8_t velocity, uint8_t channel, uint64_t offset) noexcept
{
    sendNoteOn(*sampler1, noteNumber, velocity, channel, offset);
    sendNoteOn(*sampler2, noteNumber, velocity, channel, offset);
    // Read before this note is counted, so the noise starts only with the first key of a group: in
    // a chord of three, the first finds 0 and the others do not.
    const bool startsNoise = pressedCount_.load(std::memory_order_acquire) == 0;
    if (startsNoise) {
        sendNoteOn(*noiseSampler, noteNumber, velocity, channel, offset);
        noiseNote_.store(noteNumber, std::memory_order_release);
    }
    // The exchange returns the old state, so a repeated note-on for a held key is not counted
    // twice and one note-off still balances it.
    if (!pressed_[noteNumber].exchange(true, std::memory_order_acq_rel)) {
        pressedCount_.fetch_add(1, std::memory_order_acq_rel);
    }
    // The event carries the noise decision, since the count may have changed by the time the
    // tracker handles it.
    track({true, noteNumber, velocity, channel, offset, startsNoise});
}

void GeneratorBank::stop(uint8_t noteNumber, uint8_t channel, uint64_t offset) noexcept
{
    sendNoteOff(*sampler1, noteNumber, channel, offset);
    sendNoteOff(*sampler2, noteNumber, channel, offset);
    // A note-off for a key that is not down leaves the count alone.
    if (pressed_[noteNumber].exchange(false, std::memory_order_acq_rel)) {
        pressedCount_.fetch_sub(1, std::memory_order_acq_rel);
    }
    // The noise ends with the last key, but on the note that started it: press 60, press 64,
    // release 60, release 64, and the last release sends the noise-off for 60. The exchange with
    // -1 hands that note out once, so a further stop sends none.
    const int noise =
        pressedCount_.load(std::memory_order_acquire) == 0 ? noiseNote_.exchange(-1, std::memory_order_acq_rel) : -1;
    if (noise >= 0) {
        sendNoteOff(*noiseSampler, uint8_t(noise), channel, offset);
    }
    track({false, noteNumber, 0, channel, offset, noise >= 0});
}

void GeneratorBank::track(const NoteEvent &event) noexcept
{
    // A full queue (a thousand notes unhandled) drops the bookkeeping, never the render.
    if (noteEvents_.push(event)) {
        // Counted only when the push succeeded; otherwise waitForNoteTracking would wait for an
        // event that is never handled.
        given_.fetch_add(1, std::memory_order_acq_rel);
        // Waking the tracker is a system call: only when it sleeps, so a chord costs one.
        std::atomic_thread_fence(std::memory_order_seq_cst);
        // The exchange lets one caller take the flag, so a sleep gets one wake. The fence before
        // it pairs with the one in runNoteTracker: either the flag is seen here, or the tracker's
        // second look finds the event.
        if (trackerAsleep_.exchange(false, std::memory_order_acq_rel)) {
            wake_.release();
        }
    }
}

void GeneratorBank::runNoteTracker()
{
    NoteEvent event;
    const auto handle = [&] {
        if (event.on) {
            trackNoteOn(event);
        } else {
            trackNoteOff(event);
        }
        // Counted after the work, so a thread that sees the new number also sees the lists as this
        // event left them.
        handled_.fetch_add(1, std::memory_order_acq_rel);
        handled_.notify_all();
    };
    while (!stopping_.load(std::memory_order_acquire)) {
        while (noteEvents_.pop(event)) {
            handle();
        }
        trackerAsleep_.store(true, std::memory_order_release);
        // A note pushed before the flag was seen found the tracker awake and woke no one: look
        // once more before sleeping.
        std::atomic_thread_fence(std::memory_order_seq_cst);
        if (noteEvents_.pop(event)) {
            // A false here means that a track call has taken the flag and releases wake_. Left
            // untaken, that wake would end a later sleep with nothing queued.
            if (!trackerAsleep_.exchange(false, std::memory_order_acq_rel)) {
                wake_.acquire(); // a note's wake came meanwhile: take it, it is this one
            }
            handle();
            continue;
        }
        // Ended by a new note or by the destructor; the loop's condition tells which.
        wake_.acquire();
    }
}

void GeneratorBank::waitForNoteTracking()
{
    // The target is fixed on entry, so notes given later do not prolong the wait. With 10 given
    // and 7 handled, it waits until the count reaches 10.
    const uint64_t target = given_.load(std::memory_order_acquire);
    for (uint64_t seen = handled_.load(std::memory_order_acquire); seen < target;
         seen = handled_.load(std::memory_order_acquire)) {
        // Returns at once if the count has already moved on from the value seen, so no
        // notification is missed between the load and the wait.
        handled_.wait(seen, std::memory_order_acquire);
    }
}

void GeneratorBank::addHeldNote(uint8_t noteNumber)
{
    if (std::find(heldNotes_.begin(), heldNotes_.end(), noteNumber) == heldNotes_.end()) {
        heldNotes_.push_back(noteNumber); // never grows: reserved for every key
    }
}

void GeneratorBank::trackNoteOn(const NoteEvent &event)
{
    if (event.movesNoise) {
        lastNoiseNote_ = event.noteNumber;
    }
    addHeldNote(event.noteNumber);
}

void GeneratorBank::trackNoteOff(const NoteEvent &event)
{
    const auto held = std::find(heldNotes_.begin(), heldNotes_.end(), event.noteNumber);
    // A note-off may find no entry, for instance when its note-on was dropped by a full queue; the
    // list then stays as it is.
    if (held != heldNotes_.end()) {
        heldNotes_.erase(held);
    }
    if (event.movesNoise) {
        lastNoiseNote_.reset();
    }
}

std::vector<std::pair<uint8_t, uint8_t>> GeneratorBank::keyRanges(std::size_t fileCount)
{
    std::vector<std::pair<uint8_t, uint8_t>> ranges;
    // No files give no ranges, and the divisions below never see a zero.
    if (fileCount == 0) {
        return ranges;
    }
    std::vector<std::size_t> lows(fileCount);
    if (fileCount <= 127) {
        // Three files give a step of 42 and the ranges 0 to 41, 42 to 83 and 84 to 127; the last
        // one takes what the division leaves over.
        const std::size_t step = 127 / fileCount;
        for (std::size_t i = 0; i < fileCount; ++i) {
            lows[i] = i * step;
        }
    } else {
        // More files than keys: spread them over all 128, neighbours sharing a key.
        for (std::size_t i = 0; i < fileCount; ++i) {
            lows[i] = i * keyCount / fileCount;
        }
    }
    for (std::size_t i = 0; i < fileCount; ++i) {
        const std::size_t high = i + 1 == fileCount ? 127 : std::max(lows[i], lows[i + 1] - 1);
        ranges.emplace_back(uint8_t(lows[i]), uint8_t(high));
    }
    return ranges;
}

void GeneratorBank::buildSamplerMap(SXSampler &sampler, const std::string &folder,
                                    const std::string &bundleIdentifier, const std::string &fileType,
                                    bool isLooping, double attack, double decay, double sustain,
                                    double release, long loopLength)
{
    debugPrint("building SXSampler map");
    // Comes before the bundle is looked up, so an unknown identifier leaves the sampler without
    // samples and its envelope unchanged.
    sampler.unloadAllSamples();
    const auto bundle = Bundle::withIdentifier(bundleIdentifier);
    if (!bundle) {
        return;
    }
    std::vector<std::string> paths;
    for (const auto &path : bundle->paths(fileType, folder)) {
        paths.push_back(path.string());
    }
    // The order decides the keys: the first path gets the lowest range. It is plain text order, so
    // "10.wav" comes before "2.wav", and names need leading zeros to follow the pitch.
    std::sort(paths.begin(), paths.end());

    const auto ranges = keyRanges(paths.size());
    std::vector<SampleMap> maps;
    for (std::size_t i = 0; i < paths.size(); ++i) {
        // The root is the lowest key of the file's range, so a file mapped to 42 to 83 has root 42
        // and the keys above it are pitched up from there.
        maps.push_back({{{paths[i], ranges[i].first, 0}}, ranges[i].second, ranges[i].first});
    }
    for (const SampleMap &map : maps) {
        for (const SampleReference &reference : map.sampleRefs) {
            // Each file has its own try: one that fails is reported and leaves its range without
            // that sample, while the rest still load.
            try {
                SXAudioFile file(forReading, std::filesystem::path(reference.path));
                SXSampleDescriptor descriptor;
                descriptor.noteNumber = reference.rootNote;
                descriptor.noteFrequency = float(midiNoteToFrequency(reference.rootNote));
                descriptor.minimumNoteNumber = map.lowNote;
                descriptor.maximumNoteNumber = map.highNote;
                descriptor.minimumVelocity = 0;
                descriptor.maximumVelocity = 127;
                descriptor.isLooping = isLooping;
                descriptor.loopStartPoint = 0;
                // One loop length serves all the files of the folder; without looping both loop
                // points are 0.
                descriptor.loopEndPoint = isLooping ? float(loopLength) : 0;
                sampler.loadSXAudioFile(descriptor, file);
            } catch (const std::exception &) {
                debugPrint("Unable to load sound " + reference.path + " at " + std::to_string(map.lowNote) +
                           " to " + std::to_string(map.highNote) + " (root " +
                           std::to_string(reference.rootNote) + ")");
            }
        }
    }
    // Done once, after the last file, and also when some or all of them failed to load.
    sampler.buildKeyMap();
    sampler.setAttackDuration(attack);
    sampler.setDecayDuration(decay);
    sampler.setSustainLevel(sustain);
    sampler.setReleaseDuration(release);
}
