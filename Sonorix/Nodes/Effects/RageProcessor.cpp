#include "Sonorix/Nodes/Effects/RageProcessor.hpp"

#include <cmath>

RageProcessor::RageProcessor(int32_t rate) noexcept : sampleRate(rate)
{
    filter.calc_filter_coeffs(4400.0, double(rate));
}

float RageProcessor::doRage(float x, float positiveDrive, float negativeDrive) noexcept
{
    for (int32_t i = 0; i < stageCount; ++i) {
        const float k = x < 0.0f ? negativeDrive : positiveDrive;
        const float v = std::atan(k * x) / std::atan(k);
        x = i % 2 == 0 ? -v : v;
    }
    return filter.filter(x);
}
