#include "PerSampleBench.hpp"

#include "Sonorix/DSP/Oscillators.hpp"

#include <array>

namespace {

void BM_sp_osc(benchmark::State &state)
{
    sxbench::Context context;
    sp_data *sp = context.get();
    sp_ftbl *ft = nullptr;
    sp_ftbl_create(sp, &ft, 4096);
    sp_gen_sine(sp, ft);
    sp_osc *osc = nullptr;
    sp_osc_create(&osc);
    sp_osc_init(sp, osc, ft, 0);
    osc->freq = 440.0f;
    std::array<float, sxbench::kBlockFrames> block{};
    for (auto _ : state) {
        for (float &s : block)
            sp_osc_compute(sp, osc, nullptr, &s);
        benchmark::DoNotOptimize(block.data());
        benchmark::ClobberMemory();
        osc->freq += 0.001f; // the frequency moves, as it does under a modulating kernel
    }
    sxbench::reportPerSample(state);
    sp_osc_destroy(&osc);
    sp_ftbl_destroy(&ft);
}
BENCHMARK(BM_sp_osc);

} // namespace
