#include "Sonorix/DSP/Filters.hpp"

#include "PerSampleBench.hpp"

namespace {

void BM_sp_tone(benchmark::State &state)
{
    sxbench::Context sp;
    sp_tone *tone = nullptr;
    sp_tone_create(&tone);
    sp_tone_init(sp.get(), tone);
    tone->cutoff = 2000;
    sxbench::runMono(state, sp.get(), tone, sp_tone_compute);
    sp_tone_destroy(&tone);
}
BENCHMARK(BM_sp_tone);

void BM_sp_dcblock(benchmark::State &state)
{
    sxbench::Context sp;
    sp_dcblock *block = nullptr;
    sp_dcblock_create(&block);
    sp_dcblock_init(sp.get(), block);
    sxbench::runMono(state, sp.get(), block, sp_dcblock_compute);
    sp_dcblock_destroy(&block);
}
BENCHMARK(BM_sp_dcblock);

void BM_sp_butlp(benchmark::State &state)
{
    sxbench::Context sp;
    sp_butlp *lp = nullptr;
    sp_butlp_create(&lp);
    sp_butlp_init(sp.get(), lp);
    lp->cutoff = 2000;
    sxbench::runMono(state, sp.get(), lp, sp_butlp_compute);
    sp_butlp_destroy(&lp);
}
BENCHMARK(BM_sp_butlp);

} // namespace
