/*
 * Times sp_fftr and sp_ifftr beside KISS FFT's real transforms, at the same two sizes and on
 * repeatable noise. Plans and buffers are made before the timed loop and freed after it, so one
 * iteration is one transform. The sp_ pair works on a single buffer, while the KISS pair reads one
 * buffer and writes another.
 */
#include "Sonorix/DSP/FFT.hpp"

#include <benchmark/benchmark.h>
#include <kiss_fftr.h>

#include <bit>
#include <cstdint>
#include <vector>

namespace {

std::vector<float> signal(int n)
{
    std::vector<float> x(static_cast<std::size_t>(n));
    uint32_t state = 1;
    for (float &v : x) {
        // Unsigned wrap-around is part of the generator. The top 24 bits fit a float exactly: the
        // first state, 1015568748, gives 3967065 / 2^24 - 0.5, about -0.2635.
        state = state * 1664525u + 1013904223u;
        v = static_cast<float>(state >> 8) / 16777216.0f - 0.5f;
    }
    return x;
}

/// Reports `ns_per_transform` beside the iteration time.
void reportPerTransform(benchmark::State &state)
{
    // The rate divides by elapsed seconds and the inversion turns it over: 1,000,000 iterations in
    // 2 s give 0.001 / 2, inverted to 2000 ns.
    state.counters["ns_per_transform"] = benchmark::Counter(double(state.iterations()) * 1e-9,
                                                            benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_sp_fftr(benchmark::State &state)
{
    const int n = static_cast<int>(state.range(0));
    sp_fft fft{};
    // The size is passed as its base-2 logarithm, 10 for 1024 and 13 for 8192, so n must be a
    // power of two.
    sp_fft_init(&fft, std::bit_width(static_cast<unsigned>(n)) - 1);
    std::vector<float> x = signal(n);
    for (auto _ : state) {
        sp_fftr(&fft, x.data(), n);
        benchmark::DoNotOptimize(x.data());
        benchmark::ClobberMemory();
    }
    reportPerTransform(state);
    sp_fft_destroy(&fft);
}
BENCHMARK(BM_sp_fftr)->Arg(1024)->Arg(8192);

void BM_sp_ifftr(benchmark::State &state)
{
    const int n = static_cast<int>(state.range(0));
    sp_fft fft{};
    sp_fft_init(&fft, std::bit_width(static_cast<unsigned>(n)) - 1);
    std::vector<float> x = signal(n);
    for (auto _ : state) {
        sp_ifftr(&fft, x.data(), n);
        benchmark::DoNotOptimize(x.data());
        benchmark::ClobberMemory();
    }
    reportPerTransform(state);
    sp_fft_destroy(&fft);
}
BENCHMARK(BM_sp_ifftr)->Arg(1024)->Arg(8192);

void BM_kiss_fftr(benchmark::State &state)
{
    const int n = static_cast<int>(state.range(0));
    kiss_fftr_cfg cfg = kiss_fftr_alloc(n, 0, nullptr, nullptr);
    std::vector<float> x = signal(n);
    std::vector<kiss_fft_cpx> bins(static_cast<std::size_t>(n / 2 + 1));
    for (auto _ : state) {
        kiss_fftr(cfg, x.data(), bins.data());
        benchmark::DoNotOptimize(bins.data());
        benchmark::ClobberMemory();
    }
    reportPerTransform(state);
    kiss_fftr_free(cfg);
}
BENCHMARK(BM_kiss_fftr)->Arg(1024)->Arg(8192);

void BM_kiss_fftri(benchmark::State &state)
{
    const int n = static_cast<int>(state.range(0));
    kiss_fftr_cfg cfg = kiss_fftr_alloc(n, 1, nullptr, nullptr);
    std::vector<float> x = signal(n);
    std::vector<kiss_fft_cpx> bins(static_cast<std::size_t>(n / 2 + 1));
    // Fills the n / 2 + 1 bins before x becomes the output buffer; for n = 1024, k stops at 512
    // and the mirrored index at 511.
    for (std::size_t k = 0; k < bins.size(); ++k)
        bins[k] = {x[k], x[n - 1 - k]};
    for (auto _ : state) {
        kiss_fftri(cfg, bins.data(), x.data());
        benchmark::DoNotOptimize(x.data());
        benchmark::ClobberMemory();
    }
    reportPerTransform(state);
    kiss_fftr_free(cfg);
}
BENCHMARK(BM_kiss_fftri)->Arg(1024)->Arg(8192);

} // namespace
