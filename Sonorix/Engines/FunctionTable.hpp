#pragma once

#include <vector>

namespace SonorixCore {

/// A single-cycle wave table.
struct FunctionTable {
    std::vector<float> table;
    int size = 0;

    /// Keeps the contents when the size is unchanged.
    void init(int newSize);
    void deinit();
    void triangle(float amplitude);
    void sawtooth(float amplitude);
    void sinusoid(float amplitude);
    void square(float amplitude, float dutyCycle);

    /// Linear interpolation at a phase in cycles (wrapped into [0, 1)).
    float interpolate(double phase) const noexcept
    {
        while (phase < 0.0) {
            phase += 1.0;
        }
        while (phase >= 1.0) {
            phase -= 1.0;
        }
        const double x = phase * size;
        const int i = int(x);
        const double f = x - i;
        const int j = i + 1 < size ? i + 1 : 0;
        return float((1.0 - f) * table[i] + f * table[j]);
    }
};

/// A table oscillator stepped at a control rate, used as a low-frequency oscillator.
struct FunctionTableOscillator {
    double rateHz = 0;
    float phase = 0;
    float phaseStep = 0;
    FunctionTable cycleTable;

    void init(double sampleRate, float frequency, int tableSize);
    void setFrequency(float frequency) noexcept { phaseStep = float(frequency / rateHz); }
    void deinit() { cycleTable.deinit(); }

    /// The value at the current phase, then one step on.
    float step() noexcept
    {
        const float value = cycleTable.interpolate(phase);
        phase += phaseStep;
        if (phase >= 1.0f) {
            phase -= 1.0f;
        }
        return value;
    }
};

} // namespace SonorixCore
