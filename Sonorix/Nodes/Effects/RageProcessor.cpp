/*
 * Each sample passes through `stageCount` arctangent stages, each picking its drive by the sign
 * the previous stage left, then through the low-pass the constructor tunes.
 */
#include "Sonorix/Nodes/Effects/RageProcessor.hpp"

#include <cmath>

RageProcessor::RageProcessor(int32_t rate) noexcept : sampleRate(rate)
{
    filter.calc_filter_coeffs(4400.0, double(rate));
}

float RageProcessor::doRage(float x, float positiveDrive, float negativeDrive) noexcept
{
    // The drives move only with their parameter: their arctangents are kept until then.
    if (!(positiveDrive == positiveDrive_)) {
        // The stored drive starts as NaN, which equals nothing, so the first call computes the
        // scale.
        positiveDrive_ = positiveDrive;
        positiveScale_ = std::atan(positiveDrive);
    }
    if (!(negativeDrive == negativeDrive_)) {
        negativeDrive_ = negativeDrive;
        negativeScale_ = std::atan(negativeDrive);
    }
    for (int32_t i = 0; i < stageCount; ++i) {
        const bool negative = x < 0.0f;
        const float k = negative ? negativeDrive : positiveDrive;
        const float v = std::atan(k * x) / (negative ? negativeScale_ : positiveScale_);
        // With two stages and positive drives, 0.5 turns negative in stage 0 and stays negative in
        // stage 1.
        x = i % 2 == 0 ? -v : v;
    }
    return filter.filter(x);
}
