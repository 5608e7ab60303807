#pragma once

#include "Sonorix/Engines/OscillatorPhase.hpp"

#include <array>
#include <cstdint>
#include <memory>

namespace SonorixCore {

/// One waveform at ten resolutions: level k holds 2^(10 − k) points and only the partials
/// that table length carries without aliasing, so an oscillator reads the finest level whose
/// table it steps through at less than one point per sample.
class WaveStack {
  public:
    static constexpr int levelCount = 10;
    static constexpr int cycleLength = 1024;

    WaveStack();
    ~WaveStack();
    WaveStack(const WaveStack &) = delete;
    WaveStack &operator=(const WaveStack &) = delete;

    /// From one cycle of exactly 1024 samples, keeping partials below `maxHarmonic` (512 keeps
    /// the whole cycle at level 0). Every level holds twice the input's amplitude. Allocates:
    /// never on the render thread.
    void initStack(const float *waveform, int maxHarmonic);

    /// Linear interpolation of a level at a phase in cycles (wrapped into [0, 1)).
    float interp(int octave, float phase) const noexcept
    {
        return interpolateCycle(levels[octave], cycleLength >> octave, phase);
    }

    /// The level for a component stepping `increment` cycles per sample; `levelCount` (which
    /// does not exist) at half a cycle per sample or more.
    static int levelFor(float increment) noexcept
    {
        int level = 0;
        float length = float(cycleLength);
        while (level < levelCount && increment * length >= 1.0f) {
            length *= 0.5f;
            ++level;
        }
        return level;
    }

    const float *level(int k) const noexcept { return levels[k]; }

  private:
    std::unique_ptr<float[]> storage;
    std::array<float *, levelCount> levels{};
};

} // namespace SonorixCore
