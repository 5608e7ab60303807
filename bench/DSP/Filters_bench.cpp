/*
 * Times three one-in, one-out modules on the shared noise block, each built by MonoModule at 48
 * kHz and driven by runMono.
 */
#include "Sonorix/DSP/Filters.hpp"

#include "PerSampleBench.hpp"

namespace {

void BM_sp_tone(benchmark::State &state)
{
    sxbench::MonoModule<sp_tone, sp_tone_create, sp_tone_init, sp_tone_compute, sp_tone_destroy> tone;
    // Written once the wrapper has built the record and before the timed loop, so the whole run
    // uses this cutoff.
    tone->cutoff = 2000;
    sxbench::runMono(state, tone);
}
BENCHMARK(BM_sp_tone);

void BM_sp_dcblock(benchmark::State &state)
{
    sxbench::MonoModule<sp_dcblock, sp_dcblock_create, sp_dcblock_init, sp_dcblock_compute, sp_dcblock_destroy>
        block;
    sxbench::runMono(state, block);
}
BENCHMARK(BM_sp_dcblock);

void BM_sp_butlp(benchmark::State &state)
{
    sxbench::MonoModule<sp_butlp, sp_butlp_create, sp_butlp_init, sp_butlp_compute, sp_butlp_destroy> lp;
    lp->cutoff = 2000;
    sxbench::runMono(state, lp);
}
BENCHMARK(BM_sp_butlp);

} // namespace
