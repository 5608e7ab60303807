/*
 * Times five filter modules on the shared noise block. Each is built once by MonoModule, gets its
 * field settings if it has any, and is then run by runMono, which reports nanoseconds per sample.
 * Filter state carries over from one block to the next, so the figures describe continuous running
 * and leave set-up out.
 */
#include "Sonorix/DSP/LadderFilters.hpp"

#include "PerSampleBench.hpp"

namespace {

void BM_sp_moogladder(benchmark::State &state)
{
    sxbench::MonoModule<sp_moogladder, sp_moogladder_create, sp_moogladder_init, sp_moogladder_compute,
                        sp_moogladder_destroy>
        filter;
    sxbench::runMono(state, filter);
}
BENCHMARK(BM_sp_moogladder);

void BM_sp_wpkorg35(benchmark::State &state)
{
    sxbench::MonoModule<sp_wpkorg35, sp_wpkorg35_create, sp_wpkorg35_init, sp_wpkorg35_compute,
                        sp_wpkorg35_destroy>
        filter;
    filter->saturation = 1.0f; // the costlier path, with the tanh
    sxbench::runMono(state, filter);
}
BENCHMARK(BM_sp_wpkorg35);

void BM_sp_diode(benchmark::State &state)
{
    sxbench::MonoModule<sp_diode, sp_diode_create, sp_diode_init, sp_diode_compute, sp_diode_destroy> filter;
    // Only this field is set here; the others stay as init leaves them.
    filter->res = 0.5f;
    sxbench::runMono(state, filter);
}
BENCHMARK(BM_sp_diode);

void BM_sp_tbvcf(benchmark::State &state)
{
    sxbench::MonoModule<sp_tbvcf, sp_tbvcf_create, sp_tbvcf_init, sp_tbvcf_compute, sp_tbvcf_destroy> filter;
    sxbench::runMono(state, filter);
}
BENCHMARK(BM_sp_tbvcf);

void BM_sp_lpf18(benchmark::State &state)
{
    sxbench::MonoModule<sp_lpf18, sp_lpf18_create, sp_lpf18_init, sp_lpf18_compute, sp_lpf18_destroy> filter;
    sxbench::runMono(state, filter);
}
BENCHMARK(BM_sp_lpf18);

} // namespace
