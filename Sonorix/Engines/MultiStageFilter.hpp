#pragma once

#include "Sonorix/Engines/ResonantLowPassFilter.hpp"

#include <array>

namespace SonorixCore {

/// Up to four identical resonant low-pass sections in series; none passes the input through.
struct MultiStageFilter {
    static constexpr int maxStages = 4;

    int stageCount = 1;
    std::array<ResonantLowPassFilter, maxStages> stages;

    MultiStageFilter() { init(44100); }
    void init(double sampleRate) noexcept
    {
        for (ResonantLowPassFilter &stage : stages) {
            stage.init(sampleRate);
        }
    }
    /// Clamped to 0…4; the added stages take the first stage's settings.
    void setStages(int count) noexcept;
    void setParameters(double cutoffHz, double resLinear) noexcept
    {
        for (int i = 0; i < stageCount; ++i) {
            stages[i].setParameters(cutoffHz, resLinear);
        }
    }
    float process(float sample) noexcept
    {
        for (int i = 0; i < stageCount; ++i) {
            sample = stages[i].process(sample);
        }
        return sample;
    }
};

} // namespace SonorixCore
