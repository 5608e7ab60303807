/*
 * Runs a ring buffer whose read position trails the write position by a fractional delay. init
 * sizes the ring, setDelayMs places the read position relative to the write position, and push
 * moves both on by one slot, so their distance holds between calls.
 */
#include "Sonorix/Engines/AdjustableDelayLine.hpp"

#include <algorithm>

namespace SonorixCore {

void AdjustableDelayLine::init(double rate, double maximumMs)
{
    sampleRate = rate;
    maximumDelayMs = maximumMs;
    const double count = rate * maximumMs / 1000.0;
    // NaN, under one sample or a count too large for int32_t gives 0, which makes push return its
    // input.
    sampleCount = count >= 1.0 && count < 2.0e9 ? int32_t(count) : 0;
    samples.reset();
    if (sampleCount >= 1) {
        samples = std::make_unique<float[]>(size_t(sampleCount)); // zeroed
    }
    writePosition = 0;
    readPosition = float(std::max(sampleCount - 1, 0));
    delaySamples = 1.0f;
    feedback = 0.0f;
    lastOutput = 0.0f;
}

void AdjustableDelayLine::clear() noexcept
{
    if (samples && sampleCount >= 1) {
        std::fill_n(samples.get(), sampleCount, 0.0f);
    }
}

void AdjustableDelayLine::deinit() noexcept { samples.reset(); }

void AdjustableDelayLine::setDelayMs(double delayMs) noexcept
{
    double d = delayMs > maximumDelayMs ? maximumDelayMs : delayMs;
    // Written as a negation so that NaN also becomes 0.
    if (!(d >= 0.0)) {
        d = 0.0;
    }
    float k = float(sampleRate * d / 1000.0);
    if (!(k >= 0.0f)) {
        k = 0.0f;
    }
    k = std::min(k, float(sampleCount));
    delaySamples = k;
    if (sampleCount < 1) {
        readPosition = 0.0f;
        return;
    }
    // Writing at 2 with a delay of 5.5 in 10 samples gives -3.5, wrapped to 6.5.
    readPosition = float(writePosition) - k;
    while (readPosition < 0.0f) {
        readPosition += float(sampleCount);
    }
    while (readPosition >= float(sampleCount)) {
        readPosition -= float(sampleCount);
    }
}

float AdjustableDelayLine::push(float x) noexcept
{
    if (!samples || sampleCount < 1) {
        return x;
    }
    float y;
    // Interpolating here would need the slot not yet written; a delay of 0.25 gives 0.75 of x plus
    // 0.25 of the previous sample.
    if (delaySamples < 1.0f) {
        const int32_t previous = writePosition == 0 ? sampleCount - 1 : writePosition - 1;
        y = (1.0f - delaySamples) * x + delaySamples * samples[previous];
    } else {
        const int32_t i = std::min(int32_t(readPosition), sampleCount - 1);
        const int32_t j = i + 1 >= sampleCount ? i + 1 - sampleCount : i + 1;
        const float f = readPosition - float(i);
        y = (1.0f - f) * samples[i] + f * samples[j];
    }
    readPosition += 1.0f;
    if (readPosition >= float(sampleCount)) {
        readPosition -= float(sampleCount);
    }
    // Stored after the read, so a delay of the full length still gets the oldest sample.
    samples[writePosition] = x + feedback * y;
    writePosition = writePosition + 1 >= sampleCount ? 0 : writePosition + 1;
    lastOutput = y;
    return y;
}

} // namespace SonorixCore
