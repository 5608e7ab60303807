#pragma once

// Measurements of generator output: frequency by zero crossings, distance to a table, and a
// kernel rendered from a fresh allocation.

#include "Sonorix/Core/SXDSPBase.hpp"
#include "Sonorix/Internals/SXTable.hpp"
#include "tests/Sonorix/Nodes/support/KernelRender.hpp"

#include <cmath>
#include <cstddef>
#include <limits>
#include <span>
#include <vector>

namespace sxtest {

/// Upward zero crossings, placed between samples by linear interpolation; 0 with fewer than two.
inline double zeroCrossingFrequency(std::span<const float> x, double sampleRate)
{
    double first = -1.0, last = -1.0;
    std::size_t count = 0;
    for (std::size_t i = 1; i < x.size(); ++i) {
        if (x[i - 1] < 0.0f && x[i] >= 0.0f) {
            const double t = double(i - 1) + double(x[i - 1]) / double(x[i - 1] - x[i]);
            if (count == 0) {
                first = t;
            }
            last = t;
            ++count;
        }
    }
    return count < 2 ? 0.0 : double(count - 1) * sampleRate / (last - first);
}

/// The RMS difference between the samples and the table read one point a sample, at the best
/// starting point.
inline double distanceToTable(std::span<const float> x, const SXTable &table)
{
    const int64_t n = table.count();
    double best = std::numeric_limits<double>::infinity();
    for (int64_t offset = 0; offset < n; ++offset) {
        double sum = 0.0;
        for (std::size_t i = 0; i < x.size() && sum < best * best * double(x.size()); ++i) {
            const double d = double(x[i]) - double(table[(offset + int64_t(i)) % n]);
            sum += d * d;
        }
        best = std::min(best, std::sqrt(sum / double(x.size())));
    }
    return best;
}

/// The frames a started kernel renders into stereo buffers that held `dirt`.
inline Channels renderKernel(SXDSPBase &kernel, std::size_t frames, float dirt = 0.0f)
{
    KernelRunner runner(kernel);
    return runner.run(constant(2, frames, dirt));
}

} // namespace sxtest
