/*
 * Fills a table with one cycle of a sine, sawtooth, square or triangle. A shape asked of an empty
 * table gives it a size first; otherwise the present size is kept. Setting up the oscillator sizes
 * its table but draws no wave, so a shape has to be written as well.
 */
#include "Sonorix/Engines/FunctionTable.hpp"

#include <cmath>
#include <numbers>

namespace SonorixCore {

namespace {
constexpr int defaultTableSize = 256;
}

void FunctionTable::init(int newSize)
{
    if (newSize == size) {
        return;
    }
    size = newSize;
    table.assign(size_t(newSize), 0.0f);
}

void FunctionTable::deinit()
{
    table.clear();
    table.shrink_to_fit();
    size = 0;
}

void FunctionTable::sinusoid(float amplitude)
{
    if (size == 0) {
        init(defaultTableSize);
    }
    for (int i = 0; i < size; ++i) {
        table[i] = float(amplitude * std::sin(2.0 * std::numbers::pi * i / size));
    }
}

void FunctionTable::sawtooth(float amplitude)
{
    if (size == 0) {
        init(defaultTableSize);
    }
    for (int i = 0; i < size; ++i) {
        // Four points at amplitude 1 are −1, −0.5, 0 and 0.5; the wrap back to the first point
        // makes the fall.
        table[i] = float(2.0 * amplitude * i / size - amplitude);
    }
}

void FunctionTable::square(float amplitude, float dutyCycle)
{
    if (size == 0) {
        init(defaultTableSize);
    }
    // Centres the wave on zero whatever the duty cycle.
    const float offset = (2.0f * dutyCycle - 1.0f) * amplitude;
    // At amplitude 1 and duty 0.25 the offset is −0.5, so a quarter of the cycle is at 1.5 and the
    // rest at −0.5.
    for (int i = 0; i < size; ++i) {
        table[i] = (float(i) / float(size) < dutyCycle ? amplitude : -amplitude) - offset;
    }
}

void FunctionTable::triangle(float amplitude)
{
    if (size == 0) {
        init(2);
    }
    if (size == 2) {
        // Two points are enough, since interpolate draws the rise between them and the fall on
        // wrapping.
        table[0] = -amplitude;
        table[1] = amplitude;
        return;
    }
    for (int i = 0; i < size; ++i) {
        table[i] = 2.0f * amplitude * (0.25f - std::fabs(float(i) / float(size) - 0.5f));
    }
}

void FunctionTableOscillator::init(double sampleRate, float frequency, int tableSize)
{
    cycleTable.init(tableSize);
    rateHz = sampleRate;
    phase = 0;
    phaseStep = float(frequency / sampleRate);
}

} // namespace SonorixCore
