#include "Sonorix/DSP/PhaserAutoWah.hpp"

#include "PerSampleBench.hpp"

namespace {

void BM_sp_autowah(benchmark::State &state)
{
    sxbench::MonoModule<sp_autowah, sp_autowah_create, sp_autowah_init, sp_autowah_compute,
                        sp_autowah_destroy>
        wah;
    *wah->wah = 1.0f;
    sxbench::runMono(state, wah);
}
BENCHMARK(BM_sp_autowah);

} // namespace
