#pragma once

#include "Sonorix/Engines/ADSREnvelope.hpp"
#include "Sonorix/Engines/AHDSHREnvelope.hpp"
#include "Sonorix/Engines/FunctionTable.hpp"
#include "Sonorix/Engines/JunoFilter.hpp"
#include "Sonorix/Engines/LowPassFilter2.hpp"
#include "Sonorix/Engines/SampleBuffer.hpp"

#include <atomic>
#include <limits>

namespace SonorixCore {

/// Reads a sample at a variable speed with linear interpolation.
struct SampleReader {
    bool isLooping = false;
    double playPosition = 0;
    double increment = 0;
    double multiplier = 1;
    const SampleBuffer *sampleBuffer = nullptr;
};

/// 2^(semitones / 12), kept for the semitones it was computed from (NaN matches nothing, so
/// the first call computes).
struct PitchMultiplier {
    float semitones = std::numeric_limits<float>::quiet_NaN();
    double multiplier = 1;
};

/// The engine's values that a voice takes up once per chunk.
struct VoiceChunkParameters {
    float masterVolume = 1;
    float pitchOffset = 0;
    /// Negative: filter off.
    float cutoffMultiple = -1;
    float keyTracking = 1;
    float cutoffEnvelopeStrength = 20;
    float cutoffEnvelopeVelocityScaling = 0;
    float linearResonance = 0.5f;
    float pitchADSRSemitones = 0;
    float voiceLFODepth = 0;
    float voiceLFOFrequency = 5;
    bool isVintageFilterADSR = false;
    bool isJunoFilter = false;
    float userCutoff = 22050;
    /// The engine's last pitch factor: the voices of a chunk mostly ask for the same one.
    PitchMultiplier *sharedPitch = nullptr;
};

/// Plays one note of the sampler engine: envelopes, pitch and filter once per chunk, then the
/// chunk sample by sample added into the outputs. A retrigger fades the old note out first.
class SamplerVoice {
  public:
    SamplerVoice() = default;
    SamplerVoice(const SamplerVoice &) = delete;
    SamplerVoice &operator=(const SamplerVoice &) = delete;

    /// Binds the engine's shared envelope parameters and glide rate (seconds per octave).
    void bind(const AHDSHREnvelopeParameters &ampParameters, const ADSREnvelopeParameters &filterParameters,
              const ADSREnvelopeParameters &pitchParameters, const std::atomic<float> &glideRate);

    void init(double sampleRate);
    /// The envelopes take up changed shared parameters.
    void updateEnvelopeParameters();

    void start(unsigned note, float sampleRate, float frequency, float volume, const SampleBuffer *buffer,
               bool glideBlocked, bool isJunoFilter) noexcept;
    void restartNewNote(unsigned note, float sampleRate, float frequency, float volume,
                        const SampleBuffer *buffer, bool isLegato, bool isGlideOn,
                        bool isJunoFilter) noexcept;
    void restartNewNoteLegato(unsigned note, float sampleRate, float frequency, bool isGlideOn,
                              bool isJunoFilter) noexcept;
    void restartSameNote(float volume, const SampleBuffer *buffer) noexcept;
    void release(bool loopThruRelease) noexcept;
    void stop() noexcept;

    /// True when the voice has finished (its amplitude envelope was idle).
    bool prepToGetSamples(int sampleCount, const VoiceChunkParameters &p) noexcept;
    /// Adds the chunk into the outputs; true when the sample ran past its end point.
    bool getSamples(int sampleCount, float *left, float *right, bool isJunoFilter) noexcept;

    bool isFree() const noexcept { return noteNumber < 0; }

    float samplingRate = 44100;
    SampleReader oscillator;
    LowPassFilter2 leftFilter, rightFilter;
    JunoFilter leftJunoFilter, rightJunoFilter;
    AHDSHREnvelope ampEnvelope;
    ADSREnvelope filterEnvelope, pitchEnvelope;
    FunctionTableOscillator voiceLFO;
    bool restartVoiceLFO = false;
    int noteNumber = -1;
    float noteFrequency = 0;
    float glideSemitones = 0;
    float pitchEnvelopeSemitones = 0;
    float vibratoSemitones = 0;
    float noteVolume = 0;
    float pendingNoteVolume = 0;
    const SampleBuffer *pendingSampleBuffer = nullptr;
    float pendingGain = 0;
    float ampLevel = 0, ampTarget = 0, ampIncrement = 0;
    int ampRampSamples = 0;
    bool isFilterActive = false;
    bool vibratoRunning = false;

  private:
    void setFilterSampleRate(float sampleRate, bool isJunoFilter) noexcept;
    void setIncrement(const SampleBuffer *buffer, float frequency) noexcept;
    void computeGlide(float frequency) noexcept;
    void restartLFOIfAsked() noexcept;
    void rampAmplitudeTo(float level, int sampleCount) noexcept;
    void setFilterParameters(double cutoff, double resonance, bool isJunoFilter) noexcept;
    // Filtered: `process` changes the voice's state, so even silence is processed.
    template <bool Filtered, typename Process>
    bool readChunk(int sampleCount, float *left, float *right, Process &&process) noexcept;
    template <bool Filtered, typename Sample, typename Process>
    bool readValues(const Sample *values, int sampleCount, float *left, float *right,
                    Process &&process) noexcept;

    const std::atomic<float> *glideSecondsPerOctave = nullptr;
    // The last pitch factor and key-tracking term, by what they were computed from: most
    // chunks ask for the same again (NaN matches nothing, so the first always computes).
    PitchMultiplier pitch_;
    float trackedPitch_ = std::numeric_limits<float>::quiet_NaN();
    double keyTrackingRise_ = 0;
};

} // namespace SonorixCore
