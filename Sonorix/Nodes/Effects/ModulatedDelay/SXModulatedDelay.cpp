/*
 * Sweeps a pair of delay lines with a table oscillator and mixes their output with the dry signal.
 * init picks the delay range and waveform from the type and has to run before Render, which leaves
 * the output untouched while the table is empty. Depth and mix are plain fields that Render reads
 * for the frames it is given, so the kernel sets them between calls.
 */
#include "Sonorix/Nodes/Effects/ModulatedDelay/SXModulatedDelay.hpp"

#include <cmath>

namespace {
constexpr int kTableSize = 256;
}

void SXModulatedDelay::init(int32_t, double sampleRate)
{
    const bool isFlanger = delayType == SXModulatedDelayType::flanger;
    shortestDelayMs = isFlanger ? 0.01f : 3.518f;
    longestDelayMs = isFlanger ? 10.0f : 24.0f;
    lfo.init(sampleRate, lfoFrequencyHz, kTableSize);
    if (isFlanger) {
        lfo.cycleTable.triangle(1.0f);
    } else {
        lfo.cycleTable.sinusoid(1.0f);
    }
    // For the chorus the centre is 13.759 ms and the half span 10.241 ms.
    centreDelayMs = (longestDelayMs + shortestDelayMs) * 0.5f;
    halfSpanMs = (longestDelayMs - shortestDelayMs) * 0.5f;
    leftLine.init(sampleRate, longestDelayMs);
    rightLine.init(sampleRate, longestDelayMs);
    leftLine.setDelayMs(shortestDelayMs);
    rightLine.setDelayMs(shortestDelayMs);
}

void SXModulatedDelay::deinit() noexcept
{
    leftLine.deinit();
    rightLine.deinit();
    lfo.deinit();
}

void SXModulatedDelay::Render(uint32_t channelCount, uint32_t sampleCount, float *const inBuffers[2],
                              float *const outBuffers[2]) noexcept
{
    if (lfo.cycleTable.size < 1) {
        return;
    }
    const bool isFlanger = delayType == SXModulatedDelayType::flanger;
    for (uint32_t n = 0; n < sampleCount; ++n) {
        const float vL = lfo.cycleTable.interpolate(lfo.phase);
        const float vR = lfo.cycleTable.interpolate(double(lfo.phase + 0.25f));
        lfo.phase += lfo.phaseStep;
        // One subtraction is enough while the step stays below a whole cycle.
        if (lfo.phase >= 1.0f) {
            lfo.phase -= 1.0f;
        }
        const float a = halfSpanMs * depth;
        // With the oscillator within ±1, a depth of 0.25 sweeps the chorus from about 11.2 to 16.3
        // ms. The flanger's + 1 keeps the delay from dropping below the shortest, giving 0.01 to
        // about 2.5 ms.
        const float delayL = isFlanger ? std::fma(a, vL + 1.0f, shortestDelayMs) : std::fma(a, vL, centreDelayMs);
        const float delayR = isFlanger ? std::fma(a, vR + 1.0f, shortestDelayMs) : std::fma(a, vR, centreDelayMs);
        leftLine.setDelayMs(delayL);
        rightLine.setDelayMs(delayR);
        const float m = wetMix;
        // Read before the output is written, so both may share a buffer.
        const float x0 = inBuffers[0][n];
        outBuffers[0][n] = (1.0f - m) * x0 + m * leftLine.push(x0);
        if (channelCount >= 2) {
            const float x1 = inBuffers[1][n];
            outBuffers[1][n] = (1.0f - m) * x1 + m * rightLine.push(x1);
        }
    }
}
