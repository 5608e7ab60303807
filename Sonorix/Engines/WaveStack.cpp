#include "Sonorix/Engines/WaveStack.hpp"

#include <kiss_fftr.h>

#include <algorithm>
#include <vector>

namespace SonorixCore {

namespace {
constexpr int binCount = WaveStack::cycleLength / 2 + 1;
// The inverse transform returns 1024 times the signal; 1/512 rebuilds it at twice that.
constexpr float rebuildScale = 1.0f / 512.0f;
} // namespace

WaveStack::WaveStack() : storage(std::make_unique<float[]>(2048))
{
    float *next = storage.get();
    for (int k = 0; k < levelCount; ++k) {
        levels[k] = next;
        next += cycleLength >> k;
    }
}

WaveStack::~WaveStack() = default;

void WaveStack::initStack(const float *waveform, int maxHarmonic)
{
    std::vector<float> work(waveform, waveform + cycleLength);
    std::vector<kiss_fft_cpx> spectrum(binCount);
    kiss_fftr_cfg forward = kiss_fftr_alloc(cycleLength, 0, nullptr, nullptr);
    kiss_fftr_cfg inverse = kiss_fftr_alloc(cycleLength, 1, nullptr, nullptr);
    kiss_fftr(forward, work.data(), spectrum.data());

    // Level 0 keeps the whole cycle, at the same doubled amplitude as the rebuilt levels, so
    // that nothing jumps by 6 dB where a partial crosses from level 1 to level 0.
    const bool wholeCycle = maxHarmonic == 512;
    if (wholeCycle) {
        for (int i = 0; i < cycleLength; ++i) {
            levels[0][i] = 2.0f * waveform[i];
        }
    }
    for (int k = wholeCycle ? 1 : 0; k < levelCount; ++k) {
        // The spectrum is shared: each level zeroes from its own limit up.
        const int n = std::clamp(std::min(1 << (9 - k), maxHarmonic), 0, binCount);
        std::fill(spectrum.begin() + n, spectrum.end(), kiss_fft_cpx{0.0f, 0.0f});
        kiss_fftri(inverse, spectrum.data(), work.data());
        const int stride = 1 << k;
        const int length = cycleLength >> k;
        for (int i = 0; i < length; ++i) {
            levels[k][i] = work[std::size_t(i * stride)] * rebuildScale;
        }
    }
    kiss_fftr_free(forward);
    kiss_fftr_free(inverse);
}

} // namespace SonorixCore
