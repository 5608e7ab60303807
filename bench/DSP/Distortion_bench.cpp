#include "Sonorix/DSP/Distortion.hpp"

#include "PerSampleBench.hpp"

namespace {

void BM_sp_bitcrush(benchmark::State &state)
{
    sxbench::Context sp;
    sp_bitcrush *crush = nullptr;
    sp_bitcrush_create(&crush);
    sp_bitcrush_init(sp.get(), crush);
    crush->bit_depth = 8;
    crush->sample_rate = 11025;
    sxbench::runMono(state, sp.get(), crush, sp_bitcrush_compute);
    sp_bitcrush_destroy(&crush);
}
BENCHMARK(BM_sp_bitcrush);

} // namespace
