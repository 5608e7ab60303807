/*
 * Computes a compressed sample from a level and a delayed copy of the input. Process() sends the
 * sample, scaled by the detector gain, through the envelope detector to get decibels, turns that
 * level into a linear gain with the threshold, ratio and knee, and multiplies the delay line's
 * output by it. The envelope and the delay buffer carry over between calls, so samples must arrive
 * in order, with one Compressor per channel.
 */
#include "Sonorix/Nodes/Effects/Dynamics/Compressor.hpp"

#include <algorithm>
#include <cmath>

namespace {

// log10 of 0.367 (an analog RC constant) and of 0.01 (1 % left after the duration).
constexpr float kAnalogTimeConstant = -0.43533394f;
constexpr float kDigitalTimeConstant = -2.0f;
constexpr float kSmallestNormal = 1.175494351e-38f;

} // namespace

void CEnvelopeDetector::init(float rate, float attackMs, float releaseMs, bool analogTimeConstant,
                             uint32_t detectMode, bool logDetector)
{
    // The rate and mode must be stored before the coefficients are computed, since coefficient()
    // reads both.
    sampleRate = rate;
    attackTimeMs = attackMs;
    releaseTimeMs = releaseMs;
    analogMode = analogTimeConstant;
    detectionMode = detectMode;
    logMode = logDetector;
    envelope = 0.0f;
    attackCoefficient = coefficient(attackMs);
    releaseCoefficient = coefficient(releaseMs);
}

float CEnvelopeDetector::coefficient(float ms) const noexcept
{
    const float tc = analogMode ? kAnalogTimeConstant : kDigitalTimeConstant;
    // The divisor is the duration in samples: 10 ms at 44100 Hz is 441, giving exp(-2/441), about
    // 0.9955. At 0 ms the exponent is minus infinity and the coefficient 0, so the envelope jumps
    // straight to the level.
    return std::exp(tc / (sampleRate * ms * 0.001f));
}

void CEnvelopeDetector::setAttackDuration(float ms) noexcept
{
    if (ms != attackTimeMs) {
        attackTimeMs = ms;
        attackCoefficient = coefficient(ms);
    }
}

void CEnvelopeDetector::setReleaseDuration(float ms) noexcept
{
    if (ms != releaseTimeMs) {
        releaseTimeMs = ms;
        releaseCoefficient = coefficient(ms);
    }
}

float CEnvelopeDetector::detect(float x) noexcept
{
    float v;
    switch (detectionMode) {
    case 1:
        v = x * x;
        break;
    case 2:
        v = std::fabs(std::sqrt(x * x));
        break;
    default:
        v = std::fabs(x);
        break;
    }
    // Rising levels use the attack and falling ones the release. The coefficient is the share of
    // the old distance kept: with 0.9, an envelope of 0 and a level of 1 give 0.1.
    const float c = v > envelope ? attackCoefficient : releaseCoefficient;
    float e = c * (envelope - v) + v;
    // A long release shrinks toward zero; flushing subnormal results avoids the slow arithmetic
    // they cause on many processors.
    if ((e > 0.0f && e < kSmallestNormal) || (e < 0.0f && e > -kSmallestNormal)) {
        e = 0.0f;
    }
    // The ceiling of 1 means the detector never reports more than 0 dB, which the knee calculation
    // relies on.
    envelope = std::clamp(e, 0.0f, 1.0f);
    if (!logMode) {
        return envelope;
    }
    // The logarithm of 0 would be minus infinity, so silence gets a fixed floor.
    return envelope <= 0.0f ? -96.0f : 20.0f * std::log10(envelope);
}

void CDelay::init(int32_t size)
{
    // A negative size becomes 0, which processAudio() treats as a pass-through. The indices are
    // left alone, so resetDelay() should follow.
    bufferSize = std::max(size, 0);
    buffer.assign(std::size_t(bufferSize), 0.0f);
}

void CDelay::setDelay_mSec(float ms) noexcept
{
    delayTimeMs = ms;
    cookVariables();
}

void CDelay::resetDelay() noexcept
{
    std::fill(buffer.begin(), buffer.end(), 0.0f);
    readIndex = writeIndex = 0;
    cookVariables();
}

void CDelay::cookVariables() noexcept
{
    outputAttenuation = std::pow(10.0f, outputAttenuationDb / 20.0f);
    delayLength = delayTimeMs * 44.1f;
    // The read position trails the write position by the whole samples of delay. With 44100
    // samples, 1 ms gives a length of 44.1 and, from write index 0, a read index of -44 + 44100 =
    // 44056. One wrap is enough only while the delay is no longer than the buffer.
    readIndex = writeIndex - int32_t(delayLength);
    if (readIndex < 0) {
        readIndex += bufferSize;
    }
}

bool CDelay::processAudio(const float *in, float *out) noexcept
{
    const float x = *in;
    float y = x;
    if (bufferSize <= 0) {
        *out = y * outputAttenuation;
        return true;
    }
    // At zero delay both indices meet on a slot that still holds an old sample, so the input is
    // used directly.
    if (delayLength != 0.0f) {
        const float f = delayLength - std::trunc(delayLength);
        const float a = buffer[std::size_t(readIndex)];
        // The neighbour one sample older, wrapping at the start. For a length of 44.1 the result
        // is 0.9 of a plus 0.1 of b.
        const float b = buffer[std::size_t(readIndex == 0 ? bufferSize - 1 : readIndex - 1)];
        y = (1.0f - f) * a + f * b;
    }
    buffer[std::size_t(writeIndex)] = x;
    if (++writeIndex >= bufferSize) {
        writeIndex = 0;
    }
    if (++readIndex >= bufferSize) {
        readIndex = 0;
    }
    *out = y * outputAttenuation;
    return true;
}

Compressor::Compressor(float threshold, float ratio, float attackMs, float releaseMs, int32_t sampleRate)
    : detector(double(sampleRate)), threshold(threshold), ratio(ratio)
{
    // Logarithmic output puts the level in decibels, the unit of the threshold.
    detector.init(float(sampleRate), attackMs, releaseMs, false, 2, true);
    delay.init(sampleRate);
    delay.setDelay_mSec(0.0f);
    delay.resetDelay();
}

void Compressor::setParameters(float newThreshold, float newRatio, float attackMs, float releaseMs) noexcept
{
    threshold = newThreshold;
    ratio = newRatio;
    // Only the coefficients change; the running envelope is kept, so the level does not restart
    // from zero.
    detector.setAttackDuration(attackMs);
    detector.setReleaseDuration(releaseMs);
}

float Compressor::calcCompressorGain(float d, float t, float r, float w, bool limit) noexcept
{
    // Slope is the decibels of reduction per decibel over the threshold: 0.75 for ratio 4.
    // Limiting uses 1, which holds the level at the threshold whatever the ratio.
    float slope = limit ? 1.0f : 1.0f - 1.0f / r;
    if (w > 0.0f && d > t - w / 2.0f && d < t + w / 2.0f) {
        // The line through (T − W/2, 0) and (min(T + W/2, 0), slope), in double precision.
        const double x0 = double(t) - double(w) / 2.0;
        // The knee ends at 0 dB at the latest because the detector goes no higher. A threshold of
        // 0 thus still reaches the full slope.
        const double x1 = std::min(double(t) + double(w) / 2.0, 0.0);
        slope = float(double(slope) * (double(d) - x0) / (x1 - x0));
    }
    // With threshold -20, ratio 4 and a level of -12, this is 0.75 × -8 = -6 dB, a gain of about
    // 0.5. Below the threshold it is positive and the gain stays 1.
    const float yG = slope * (t - d);
    return yG > 0.0f ? 1.0f : std::pow(10.0f, yG / 20.0f);
}

float Compressor::Process(float x, bool limit, float preDetectorGain) noexcept
{
    // The extra gain affects only the measured level, not the audio that is returned.
    const float d = detector.detect(x * preDetectorGain);
    const float g = calcCompressorGain(d, threshold, ratio, 1.0f, limit);
    float y = 0.0f;
    delay.processAudio(&x, &y);
    return g * y;
}
