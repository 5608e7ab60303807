#pragma once

// The piano's sound source: two sampled piano layers and a noise layer. Notes go to the
// samplers' units as MIDI at the frame the host placed them; the noise layer sounds one note
// per phrase, from the first key pressed to the release of the last one held. The noise note is
// decided and sent where the key arrives, at the key's frame, so that every render of the same
// notes sounds the same; the note tracker keeps the list of held keys for readers.

#include "Sonorix/Engines/LockFreeQueue.hpp"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <semaphore>
#include <set>
#include <string>
#include <thread>
#include <vector>

class SXDryWetMixer;
class SXMixer;
class SXPanner;
class SXSampler;

struct SampleReference {
    std::string path;
    uint8_t rootNote = 0;
    long velocityLevel = 0;
};

/// One key range and the samples that cover it.
struct SampleMap {
    std::vector<SampleReference> sampleRefs;
    uint8_t highNote = 0;
    uint8_t lowNote = 0;
};

class GeneratorBank {
  public:
    GeneratorBank();
    /// Work still queued for the note tracker is dropped.
    ~GeneratorBank();
    GeneratorBank(const GeneratorBank &) = delete;
    GeneratorBank &operator=(const GeneratorBank &) = delete;

    double globalbend = 0;
    double sampler1Detune = 0;
    double sampler2Detune = 0;
    double sampler1PitchBend = 0;
    double sampler2PitchAdjust = 0;
    double sampler1On = 1.0;
    double sampler2On = 1.0;
    /// The settings' channel; the note path takes the channel of each call.
    uint8_t channel = 0;

    std::shared_ptr<SXSampler> sampler1;
    std::shared_ptr<SXSampler> sampler2;
    std::shared_ptr<SXSampler> noiseSampler;
    // The layer-balance branch: wired among itself, its end connected to nothing.
    std::shared_ptr<SXMixer> sampler1Mixer;
    std::shared_ptr<SXMixer> sampler2Mixer;
    std::shared_ptr<SXPanner> sampler1Panner;
    std::shared_ptr<SXPanner> sampler2Panner;
    std::shared_ptr<SXDryWetMixer> oscBalancer;
    std::shared_ptr<SXMixer> sourceMixer;

    std::set<uint8_t> onNotes;
    double layer1VelocityMin = 0, layer1VelocityMax = 127;
    double layer2VelocityMin = 0, layer2VelocityMax = 127;

    /// Both piano layers and, for the first key of a phrase, the noise layer at once; then the
    /// held-key bookkeeping on the note tracker. Safe on
    /// the render thread: no lock, no allocation, no wait. `offset` is the frame within the
    /// current render cycle.
    void play(uint8_t noteNumber, uint8_t velocity, uint8_t channel, uint64_t offset) noexcept;
    void stop(uint8_t noteNumber, uint8_t channel, uint64_t offset) noexcept;

    /// Note-on or note-off to a sampler's unit at the frame; nothing before its unit exists.
    static void sendNoteOn(SXSampler &sampler, uint8_t noteNumber, uint8_t velocity, uint8_t channel,
                           uint64_t offset) noexcept;
    static void sendNoteOff(SXSampler &sampler, uint8_t noteNumber, uint8_t channel,
                            uint64_t offset) noexcept;

    /// Spreads the folder's files of the type (sorted by name) evenly over the 128 keys, one
    /// whole-velocity region each, then builds the key map and sets the envelope. No bundle:
    /// the sampler is left empty and its envelope as it was.
    void buildSamplerMap(SXSampler &sampler, const std::string &folder, const std::string &bundleIdentifier,
                         const std::string &fileType, bool isLooping, double attack, double decay,
                         double sustain, double release, long loopLength);

    /// The key ranges for n files: 127 / n keys each (the last to 127); with more than 127
    /// files neighbours share keys. Empty for none.
    static std::vector<std::pair<uint8_t, uint8_t>> keyRanges(std::size_t fileCount);

    /// Blocks until the note tracker has handled every note given so far (not on the render
    /// thread). The tracker's state below may be read after it.
    void waitForNoteTracking();
    std::vector<uint8_t> heldNotes() const { return heldNotes_; }
    std::optional<uint8_t> lastNoiseNote() const { return lastNoiseNote_; }

  private:
    struct NoteEvent {
        bool on;
        uint8_t noteNumber;
        uint8_t velocity;
        uint8_t channel;
        uint64_t offset;
        bool movesNoise; // this note started (on) or stopped (off) the noise note
    };

    void track(const NoteEvent &event) noexcept;
    void runNoteTracker();
    // The tracker's own work (its thread only).
    void addHeldNote(uint8_t noteNumber);
    void trackNoteOn(const NoteEvent &event);
    void trackNoteOff(const NoteEvent &event);

    // The keys down as the notes arrive, and the noise note sounding (-1: none): read and
    // written by the callers of play and stop, so the noise starts in the key's own cycle.
    std::array<std::atomic<bool>, 256> pressed_{};
    std::atomic<int> pressedCount_{0};
    std::atomic<int> noiseNote_{-1};

    // Held keys in press order, each once, and the note that started the noise.
    std::vector<uint8_t> heldNotes_;
    std::optional<uint8_t> lastNoiseNote_;

    // The note tracker: a thread woken by a semaphore, fed by a bounded lock-free queue, so
    // that the render thread hands it notes without allocating or locking.
    SonorixCore::LockFreeQueue<NoteEvent, 1024> noteEvents_;
    std::counting_semaphore<> wake_{0};
    std::atomic<bool> trackerAsleep_{false}; // set by the tracker before it sleeps on `wake_`
    std::atomic<bool> stopping_{false};
    std::atomic<uint64_t> given_{0};
    std::atomic<uint64_t> handled_{0};
    std::thread noteTrackingThread_;
};
