#pragma once

#include "Sonorix/Engines/ADSREnvelope.hpp"
#include "Sonorix/Engines/Envelope.hpp"
#include "Sonorix/Engines/FunctionTable.hpp"
#include "Sonorix/Engines/LockFreeQueue.hpp"
#include "Sonorix/Engines/SustainPedalLogic.hpp"
#include "Sonorix/Engines/SynthVoice.hpp"
#include "Sonorix/Engines/WaveStack.hpp"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>

namespace SonorixCore {

/// A note, pedal or envelope-time request on its way to the render thread.
struct SynthCommand {
    enum class Kind : uint8_t { playNote, stopNote, sustainPedal, envelopeTime };
    /// Which envelope value an envelopeTime command sets.
    enum Setting : uint8_t {
        ampAttack,
        ampDecay,
        ampSustain,
        ampRelease,
        filterAttack,
        filterDecay,
        filterSustain,
        filterRelease,
        settingCount
    };
    Kind kind = Kind::playNote;
    bool flag = false; // immediate (stopNote), down (sustainPedal)
    uint8_t setting = 0;
    uint32_t note = 0;
    uint32_t velocity = 0;
    float value = 0; // frequency (playNote), seconds or fraction (envelopeTime)
};

/// The polyphonic synth's engine: 32 voices on three shared wave stacks, voice allocation
/// with same-note retrigger and stealing, the sustain pedal and a 5 Hz vibrato, rendered in
/// chunks of at most 16 frames with the envelopes stepping once per chunk.
///
/// Threads: notes, pedal and envelope times may come from any thread; they are queued and take
/// effect, in order, at the start of the next render. `init` and `deinit` run while nothing
/// renders. The six float members are written and read by the render thread.
class SXCoreSynth {
  public:
    static constexpr int voiceCount = 32;
    static constexpr int noteCount = 128;
    static constexpr unsigned chunkFrames = 16;
    static constexpr std::size_t queueCapacity = 1024;

    SXCoreSynth();
    ~SXCoreSynth();
    SXCoreSynth(const SXCoreSynth &) = delete;
    SXCoreSynth &operator=(const SXCoreSynth &) = delete;

    /// Builds the stacks and binds the voices for a rate; every voice becomes free and queued
    /// notes are dropped. Returns 0.
    int32_t init(double sampleRate);
    void deinit() {}

    // Queued requests; false when the queue is full and the request is lost.
    bool playNote(uint32_t noteNumber, uint32_t velocity, float noteFrequency) noexcept;
    bool stopNote(uint32_t noteNumber, bool immediate) noexcept;
    bool sustainPedal(bool down) noexcept;

    /// Adds up to 16 frames (longer calls are cut into chunks) into outputs[0] (left) and
    /// outputs[1] (right). Render thread.
    void render(uint32_t channelCount, uint32_t frameCount, float *const outputs[2]) noexcept;

    // Envelope times in seconds and sustain levels as fractions: queued like the notes; the
    // getters answer with the last value accepted.
    bool setAmpAttackDurationSeconds(float value) noexcept
    {
        return setEnvelope(SynthCommand::ampAttack, value);
    }
    bool setAmpDecayDurationSeconds(float value) noexcept
    {
        return setEnvelope(SynthCommand::ampDecay, value);
    }
    bool setAmpSustainFraction(float value) noexcept { return setEnvelope(SynthCommand::ampSustain, value); }
    bool setAmpReleaseDurationSeconds(float value) noexcept
    {
        return setEnvelope(SynthCommand::ampRelease, value);
    }
    bool setFilterAttackDurationSeconds(float value) noexcept
    {
        return setEnvelope(SynthCommand::filterAttack, value);
    }
    bool setFilterDecayDurationSeconds(float value) noexcept
    {
        return setEnvelope(SynthCommand::filterDecay, value);
    }
    bool setFilterSustainFraction(float value) noexcept
    {
        return setEnvelope(SynthCommand::filterSustain, value);
    }
    bool setFilterReleaseDurationSeconds(float value) noexcept
    {
        return setEnvelope(SynthCommand::filterRelease, value);
    }
    float getAmpAttackDurationSeconds() const noexcept { return envelopeValue(SynthCommand::ampAttack); }
    float getAmpDecayDurationSeconds() const noexcept { return envelopeValue(SynthCommand::ampDecay); }
    float getAmpSustainFraction() const noexcept { return envelopeValue(SynthCommand::ampSustain); }
    float getAmpReleaseDurationSeconds() const noexcept { return envelopeValue(SynthCommand::ampRelease); }
    float getFilterAttackDurationSeconds() const noexcept
    {
        return envelopeValue(SynthCommand::filterAttack);
    }
    float getFilterDecayDurationSeconds() const noexcept { return envelopeValue(SynthCommand::filterDecay); }
    float getFilterSustainFraction() const noexcept { return envelopeValue(SynthCommand::filterSustain); }
    float getFilterReleaseDurationSeconds() const noexcept
    {
        return envelopeValue(SynthCommand::filterRelease);
    }

    /// Stamps voices; counts every note-on, note-off, pedal change and automatic stop.
    uint32_t eventCounter = 0;
    float masterVolume = 1.0f;
    float pitchOffset = 0.0f;  // semitones
    float vibratoDepth = 0.0f; // semitones
    float cutoffMultiple = 4.0f;
    float cutoffEnvelopeStrength = 20.0f;
    float linearResonance = 1.0f;

    /// For inspection; render thread, or while nothing renders.
    const SynthVoice &voice(int index) const noexcept;
    bool isInitialised() const noexcept { return initialised.load(std::memory_order_acquire); }

    // Render thread: the operations the queue carries, carried out at once.
    void perform(const SynthCommand &command) noexcept;
    void play(uint32_t noteNumber, uint32_t velocity, float noteFrequency) noexcept;
    void stop(uint32_t noteNumber, bool immediate) noexcept;

  private:
    struct InternalData;

    bool setEnvelope(SynthCommand::Setting setting, float value) noexcept;
    float envelopeValue(SynthCommand::Setting setting) const noexcept
    {
        return envelopeValues[setting].load(std::memory_order_relaxed);
    }
    void applyEnvelope(SynthCommand::Setting setting, float value) noexcept;
    void renderChunk(uint32_t frames, float *left, float *right) noexcept;
    void noteOn(uint32_t noteNumber, uint32_t velocity, float noteFrequency) noexcept;
    void noteOff(uint32_t noteNumber, bool immediate) noexcept;
    void pedal(bool down) noexcept;
    SynthVoice *voicePlaying(int32_t noteNumber) noexcept;

    std::unique_ptr<InternalData> data;
    LockFreeQueue<SynthCommand, queueCapacity> commands;
    std::array<std::atomic<float>, SynthCommand::settingCount> envelopeValues;
    std::atomic<bool> initialised{false};
};

} // namespace SonorixCore
