#pragma once

// Band levels of a long signal from averaged Hann-windowed spectra, for testing a noise's
// colour by its sound.

#include <kiss_fftr.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace sxtest {

/// Power in the octave bands centred lowest, 2 × lowest, … up to highest, in dB.
inline std::vector<double> octaveBandPowers(const std::vector<float> &x, double R, double lowest = 250.0,
                                            double highest = 16000.0)
{
    constexpr int N = 4096;
    kiss_fftr_cfg cfg = kiss_fftr_alloc(N, 0, nullptr, nullptr);
    std::vector<double> power(N / 2 + 1, 0.0);
    std::vector<float> frame(N);
    std::vector<kiss_fft_cpx> bins(N / 2 + 1);
    for (std::size_t start = 0; start + N <= x.size(); start += N) {
        for (int i = 0; i < N; ++i)
            frame[i] = x[start + i] * static_cast<float>(0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * i / N));
        kiss_fftr(cfg, frame.data(), bins.data());
        for (int k = 0; k <= N / 2; ++k)
            power[k] += double(bins[k].r) * bins[k].r + double(bins[k].i) * bins[k].i;
    }
    kiss_fftr_free(cfg);
    std::vector<double> bands;
    for (double centre = lowest; centre <= highest; centre *= 2.0) {
        double sum = 0.0;
        for (int k = 1; k <= N / 2; ++k) {
            const double f = k * R / N;
            if (f >= centre / std::sqrt(2.0) && f < centre * std::sqrt(2.0))
                sum += power[k];
        }
        bands.push_back(10.0 * std::log10(sum));
    }
    return bands;
}

/// The distance in dB between the loudest and the softest band.
inline double spread(const std::vector<double> &levels)
{
    const auto [lo, hi] = std::minmax_element(levels.begin(), levels.end());
    return *hi - *lo;
}

} // namespace sxtest
