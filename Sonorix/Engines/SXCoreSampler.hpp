#pragma once

#include "Sonorix/Engines/ADSREnvelope.hpp"
#include "Sonorix/Engines/AHDSHREnvelope.hpp"
#include "Sonorix/Engines/FunctionTable.hpp"
#include "Sonorix/Engines/LockFreeQueue.hpp"
#include "Sonorix/Engines/SXSampleDescriptor.hpp"
#include "Sonorix/Engines/SampleBuffer.hpp"
#include "Sonorix/Engines/SamplerVoice.hpp"
#include "Sonorix/Engines/SustainPedalLogic.hpp"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace SonorixCore {

/// A note, pedal or stop-all request, queued to the render thread or performed on it.
struct SamplerCommand {
    enum class Kind : uint8_t { playNote, stopNote, sustainPedal, stopAllVoices, restartVoices };
    Kind kind = Kind::playNote;
    bool flag = false; // immediate (stopNote), down (sustainPedal)
    unsigned note = 0;
    unsigned velocity = 0;
    double adjustment = 0; // semitones

    static SamplerCommand play(unsigned note, unsigned velocity, double adjustment = 0)
    {
        return {Kind::playNote, false, note, velocity, adjustment};
    }
    static SamplerCommand stop(unsigned note, bool immediate)
    {
        return {Kind::stopNote, immediate, note, 0, 0};
    }
    static SamplerCommand pedal(bool down) { return {Kind::sustainPedal, down, 0, 0, 0}; }
    static SamplerCommand stopAll() { return {Kind::stopAllVoices, false, 0, 0, 0}; }
    static SamplerCommand restart() { return {Kind::restartVoices, false, 0, 0, 0}; }
};

using KeyList = std::vector<const SampleBuffer *>;

/// Sample for a velocity from one note's key list: a single entry whatever its range, else the
/// first whose velocity range holds the velocity (a negative bound means any).
const SampleBuffer *lookupInKeyList(const KeyList &list, unsigned velocity) noexcept;

/// The sample-playback engine: a sample store with key maps, 64 voices, shared envelopes,
/// vibrato and the sustain pedal, rendered in chunks of at most 16 frames.
///
/// Threads: the store operations run on callers' threads (serialised among themselves) and hand
/// finished key maps to the render thread; sample data is freed only once no voice can read it.
/// Notes, pedal and stop-all from other threads are queued and take effect at the start of the
/// next render; the render thread itself (MIDI events) calls `perform`. Parameters are atomics.
class SXCoreSampler {
  public:
    static constexpr int voiceCount = 64; // one bit each in liveVoices
    static constexpr int noteCount = 128;
    static constexpr int chunkFrames = 16;

    SXCoreSampler();
    ~SXCoreSampler();
    SXCoreSampler(const SXCoreSampler &) = delete;
    SXCoreSampler &operator=(const SXCoreSampler &) = delete;

    /// While not rendering (render resources being allocated).
    void init(double newSampleRate);
    void deinit();

    // Sample store: callers' threads, never the render thread.
    /// Copies the data; a loop end of exactly 0 in the descriptor becomes the last frame.
    void loadSampleData(SXSampleDataDescriptor &descriptor);
    /// As loadSampleData, but `fill` writes the values straight into the sample's own buffer
    /// (planar, channelCount × sampleCount, not cleared; descriptor.data is not read) and
    /// returns the frames it wrote: fewer shorten the sample to them; a negative count stores
    /// nothing (the source failed).
    void loadSampleValues(SXSampleDataDescriptor &descriptor, const std::function<int(float *planar)> &fill);
    /// As loadSampleValues, for a 16-bit source: `fill` writes its integers, which the sample
    /// keeps as they are (each v / 32768).
    void loadSampleValues16(SXSampleDataDescriptor &descriptor,
                            const std::function<int(std::int16_t *planar)> &fill);
    void unloadAllSamples();
    /// Note numbers outside 0…127 change nothing; takes effect at the next key-map build.
    void setNoteFrequency(int noteNumber, float frequency);
    /// Each note gets the samples whose root note is nearest in hertz.
    void buildSimpleKeyMap();
    /// Each note gets the samples whose key range holds its frequency.
    void buildKeyMap();
    const SampleBuffer *lookupSample(unsigned noteNumber, unsigned velocity) const;
    size_t loadedSampleCount() const;
    /// Frames of every loaded sample, summed.
    size_t loadedFrameCount() const;
    KeyList keyList(unsigned noteNumber) const;
    float noteFrequency(unsigned noteNumber) const;
    bool keyMapReady() const;

    // Notes from other threads; false when the command queue is full and the request is lost.
    bool playNote(unsigned note, unsigned velocity, double adjustment = 0)
    {
        return enqueue(SamplerCommand::play(note, velocity, adjustment));
    }
    bool stopNote(unsigned note, bool immediate) { return enqueue(SamplerCommand::stop(note, immediate)); }
    bool sustainPedal(bool down) { return enqueue(SamplerCommand::pedal(down)); }
    /// Stops every voice and refuses notes until `restartVoices`.
    bool stopAllVoices() { return enqueue(SamplerCommand::stopAll()); }
    bool restartVoices() { return enqueue(SamplerCommand::restart()); }

    // Render thread.
    void perform(const SamplerCommand &command) noexcept;
    /// Adds every busy voice into outputs[0] (left) and outputs[1] (right).
    void render(unsigned channelCount, unsigned frameCount, float *const outputs[]) noexcept;

    // Envelope settings (seconds or fractions), taken up by the voices at the next render.
    void setADSRAttackDurationSeconds(float value) { set(settings.ampAttack, value); }
    float getADSRAttackDurationSeconds() const { return settings.ampAttack.load(); }
    void setADSRHoldDurationSeconds(float value) { set(settings.ampHold, value); }
    float getADSRHoldDurationSeconds() const { return settings.ampHold.load(); }
    void setADSRDecayDurationSeconds(float value) { set(settings.ampDecay, value); }
    float getADSRDecayDurationSeconds() const { return settings.ampDecay.load(); }
    void setADSRSustainFraction(float value) { set(settings.ampSustain, value); }
    float getADSRSustainFraction() const { return settings.ampSustain.load(); }
    void setADSRReleaseHoldDurationSeconds(float value) { set(settings.ampReleaseHold, value); }
    float getADSRReleaseHoldDurationSeconds() const { return settings.ampReleaseHold.load(); }
    void setADSRReleaseDurationSeconds(float value) { set(settings.ampRelease, value); }
    float getADSRReleaseDurationSeconds() const { return settings.ampRelease.load(); }
    void setFilterAttackDurationSeconds(float value) { set(settings.filterAttack, value); }
    float getFilterAttackDurationSeconds() const { return settings.filterAttack.load(); }
    void setFilterDecayDurationSeconds(float value) { set(settings.filterDecay, value); }
    float getFilterDecayDurationSeconds() const { return settings.filterDecay.load(); }
    void setFilterSustainFraction(float value) { set(settings.filterSustain, value); }
    float getFilterSustainFraction() const { return settings.filterSustain.load(); }
    void setFilterReleaseDurationSeconds(float value) { set(settings.filterRelease, value); }
    float getFilterReleaseDurationSeconds() const { return settings.filterRelease.load(); }
    void setPitchAttackDurationSeconds(float value) { set(settings.pitchAttack, value); }
    float getPitchAttackDurationSeconds() const { return settings.pitchAttack.load(); }
    void setPitchDecayDurationSeconds(float value) { set(settings.pitchDecay, value); }
    float getPitchDecayDurationSeconds() const { return settings.pitchDecay.load(); }
    void setPitchSustainFraction(float value) { set(settings.pitchSustain, value); }
    float getPitchSustainFraction() const { return settings.pitchSustain.load(); }
    void setPitchReleaseDurationSeconds(float value) { set(settings.pitchRelease, value); }
    float getPitchReleaseDurationSeconds() const { return settings.pitchRelease.load(); }

    /// Set by `init`.
    float sampleRate = 44100;

    // Parameters: written from any thread, read once per chunk.
    std::atomic<bool> isFilterEnabled{false};
    std::atomic<bool> restartVoiceLFO{false};
    std::atomic<float> masterVolume{1.0f};
    std::atomic<float> pitchOffset{0};         // semitones
    std::atomic<float> vibratoDepth{0};        // semitones
    std::atomic<float> vibratoFrequency{5.0f}; // Hz
    std::atomic<float> voiceVibratoDepth{0};   // semitones
    std::atomic<float> voiceVibratoFrequency{5.0f};
    std::atomic<float> glideRate{0}; // seconds per octave; 0 = no glide
    std::atomic<bool> isMonophonic{false};
    std::atomic<bool> isLegato{false};
    std::atomic<bool> isOSC{false};
    std::atomic<uint32_t> oscWidth{10}; // lookup velocity in OSC mode
    std::atomic<bool> isVintageFilterADSR{false};
    std::atomic<bool> isJunoFilter{false};
    std::atomic<bool> isGlideOn{true};
    std::atomic<uint32_t> userCutoff{22050}; // Hz
    std::atomic<uint32_t> keyATuning{440};   // Hz, pitch of note 69
    std::atomic<float> cutoffMultiple{4.0f};
    std::atomic<float> keyTracking{1.0f};
    std::atomic<float> cutoffEnvelopeStrength{20.0f};
    std::atomic<float> filterEnvelopeVelocityScaling{0};
    std::atomic<float> linearResonance{0.5f};
    std::atomic<float> pitchADSRSemitones{0};
    std::atomic<bool> loopThruRelease{false};
    /// Written by the render thread only (through stop-all and restart commands).
    std::atomic<bool> stoppingAll{false};

  private:
    struct KeyMapSnapshot;
    struct EnvelopeSettings {
        std::atomic<float> ampAttack{0}, ampHold{0}, ampDecay{0}, ampSustain{1}, ampReleaseHold{0},
            ampRelease{0};
        std::atomic<float> filterAttack{0}, filterDecay{0}, filterSustain{1}, filterRelease{0};
        std::atomic<float> pitchAttack{0}, pitchDecay{0}, pitchSustain{1}, pitchRelease{0};
        std::atomic<uint32_t> generation{0};
    };
    struct RetiredSamples {
        uint64_t sequence;
        std::vector<std::unique_ptr<SampleBuffer>> buffers;
    };

    bool enqueue(const SamplerCommand &command) { return commands.push(command); }
    void set(std::atomic<float> &setting, float value)
    {
        setting.store(value);
        settings.generation.fetch_add(1, std::memory_order_release);
    }

    // Control side (storeMutex held).
    void publishKeyMap();
    void collectRetired();
    /// Makes a sample of the descriptor's size with `fill` (which allocates its values in the
    /// buffer and writes them, returning the frames written) and adds it to the store.
    void storeSample(SXSampleDataDescriptor &descriptor,
                     const std::function<int(SampleBuffer &buffer, int channels, int frames)> &fill);
    void clearKeyMap();

    // Render side.
    void adoptKeyMap() noexcept;
    void applyEnvelopeSettings() noexcept;
    void renderChunk(int frames, float *left, float *right) noexcept;
    const SampleBuffer *lookupForPlay(unsigned note, unsigned velocity) const noexcept;
    float tunedFrequency(unsigned note) const noexcept;
    void startNote(unsigned note, unsigned velocity, double adjustment) noexcept;
    void endNote(unsigned note, bool immediate) noexcept;
    void stop(unsigned note, bool immediate) noexcept;
    void pedal(bool down) noexcept;
    SamplerVoice *voicePlaying(unsigned note) noexcept;

    // Store, owned by the callers' side.
    mutable std::mutex storeMutex;
    std::vector<std::unique_ptr<SampleBuffer>> sampleList;
    std::array<KeyList, noteCount> keyMap;
    std::array<float, noteCount> noteFrequencies{};
    bool isKeyMapReady = false;
    uint64_t publishedSequence = 0;
    uint64_t sampleGeneration = 0;
    std::vector<RetiredSamples> retiredSamples;

    // Hand-over between the two sides.
    std::atomic<KeyMapSnapshot *> pendingKeyMap{nullptr};
    std::atomic<uint64_t> adoptedSequence{0};
    // At most two snapshots await collection: one per publish, collected at the next publish.
    LockFreeQueue<KeyMapSnapshot *, 8> retiredKeyMaps;
    LockFreeQueue<SamplerCommand, 1024> commands;
    EnvelopeSettings settings;

    // Render side.
    KeyMapSnapshot *currentKeyMap = nullptr;
    uint32_t appliedSettingsGeneration = 0;
    AHDSHREnvelopeParameters ampEnvelopeParameters;
    ADSREnvelopeParameters filterEnvelopeParameters;
    ADSREnvelopeParameters pitchEnvelopeParameters;
    std::unique_ptr<std::array<SamplerVoice, voiceCount>> voices;
    FunctionTableOscillator vibratoLFO;
    PitchMultiplier chunkPitch; // render thread
    // A bit for each voice that may sound; a voice starts only through startNote, which sets
    // them all for the next chunk to sort out. Render thread.
    uint64_t liveVoices = ~uint64_t(0);
    bool voicesRestartLFO = false; // what the voices last got of restartVoiceLFO
    SustainPedalLogic pedalLogic;
};

} // namespace SonorixCore
