#pragma once

// One channel's gain stage of the tube-style compressor: a decibel level detector, a soft knee
// of 1 dB and a look-ahead delay line that is set to no delay.

#include <cstdint>
#include <vector>

/// A level follower: one-pole attack and release, peak, mean-square or root-of-square.
class CEnvelopeDetector {
  public:
    explicit CEnvelopeDetector(double sampleRate) : sampleRate(float(sampleRate)) {}

    void init(float sampleRate, float attackMs, float releaseMs, bool analogTimeConstant, uint32_t detectMode,
              bool logDetector);
    /// Milliseconds; the coefficient is recomputed only when the duration changes.
    void setAttackDuration(float ms) noexcept;
    void setReleaseDuration(float ms) noexcept;
    /// One sample in; the envelope in dB (−96 for silence) or linear.
    float detect(float x) noexcept;

    float attackCoefficient = 0.0f;
    float releaseCoefficient = 0.0f;
    float attackTimeMs = 0.0f;
    float releaseTimeMs = 0.0f;
    float sampleRate = 0.0f;
    float envelope = 0.0f;
    uint32_t detectionMode = 0;
    bool analogMode = false;
    bool logMode = false;

  private:
    float coefficient(float ms) const noexcept;
};

/// A delay line with a fractional read, at 44.1 samples a millisecond whatever the rate.
class CDelay {
  public:
    CDelay() { cookVariables(); }
    virtual ~CDelay() = default;

    /// Allocates a zeroed line of `size` samples.
    void init(int32_t size);
    void setDelay_mSec(float ms) noexcept;
    void resetDelay() noexcept;
    void cookVariables() noexcept;
    /// Writes one sample and reads the delayed one; always true.
    bool processAudio(const float *in, float *out) noexcept;

    float delayLength = 0.0f;
    float outputAttenuation = 1.0f;
    std::vector<float> buffer;
    int32_t readIndex = 0;
    int32_t writeIndex = 0;
    int32_t bufferSize = 0;
    float delayTimeMs = 0.0f;
    float outputAttenuationDb = 0.0f;
};

class Compressor {
  public:
    Compressor(float threshold, float ratio, float attackMs, float releaseMs, int32_t sampleRate);

    void setParameters(float threshold, float ratio, float attackMs, float releaseMs) noexcept;
    float Process(float x, bool limit, float preDetectorGain) noexcept;
    /// The linear gain for a detector level in dB.
    static float calcCompressorGain(float detectorDb, float threshold, float ratio, float kneeWidth,
                                    bool limit) noexcept;

    CEnvelopeDetector detector;
    CDelay delay;
    float threshold;
    float ratio;
};
