/*
 * Measures the cost per sample of nine DSP modules, building each one once and then pushing the
 * shared noise block through it while the timed loop runs. Eight have one input and one output, so
 * a MonoModule holds the record and runMono drives it. The ninth has two outputs and goes through
 * create, init, runTwoOut and destroy by hand.
 */
#include "Sonorix/DSP/Equalisers.hpp"

#include "PerSampleBench.hpp"

namespace {

void BM_sp_pareq(benchmark::State &state)
{
    sxbench::MonoModule<sp_pareq, sp_pareq_create, sp_pareq_init, sp_pareq_compute, sp_pareq_destroy> eq;
    eq->gain = 2.0f;
    sxbench::runMono(state, eq);
}
BENCHMARK(BM_sp_pareq);

void BM_sp_eqfil(benchmark::State &state)
{
    sxbench::MonoModule<sp_eqfil, sp_eqfil_create, sp_eqfil_init, sp_eqfil_compute, sp_eqfil_destroy> eq;
    sxbench::runMono(state, eq);
}
BENCHMARK(BM_sp_eqfil);

void BM_sp_reson(benchmark::State &state)
{
    sxbench::MonoModule<sp_reson, sp_reson_create, sp_reson_init, sp_reson_compute, sp_reson_destroy> reson;
    sxbench::runMono(state, reson);
}
BENCHMARK(BM_sp_reson);

void BM_sp_mode(benchmark::State &state)
{
    sxbench::MonoModule<sp_mode, sp_mode_create, sp_mode_init, sp_mode_compute, sp_mode_destroy> mode;
    sxbench::runMono(state, mode);
}
BENCHMARK(BM_sp_mode);

void BM_sp_fofilt(benchmark::State &state)
{
    sxbench::MonoModule<sp_fofilt, sp_fofilt_create, sp_fofilt_init, sp_fofilt_compute, sp_fofilt_destroy>
        formant;
    sxbench::runMono(state, formant);
}
BENCHMARK(BM_sp_fofilt);

void BM_sp_streson(benchmark::State &state)
{
    sxbench::MonoModule<sp_streson, sp_streson_create, sp_streson_init, sp_streson_compute,
                        sp_streson_destroy>
        string;
    sxbench::runMono(state, string);
}
BENCHMARK(BM_sp_streson);

void BM_sp_allpass(benchmark::State &state)
{
    // 0.05f passes through the wrapper's constructor to sp_allpass_init; the argument types are
    // deduced, so the suffix is what keeps it a float.
    sxbench::MonoModule<sp_allpass, sp_allpass_create, sp_allpass_init, sp_allpass_compute,
                        sp_allpass_destroy>
        allpass(0.05f);
    sxbench::runMono(state, allpass);
}
BENCHMARK(BM_sp_allpass);

void BM_sp_comb(benchmark::State &state)
{
    sxbench::MonoModule<sp_comb, sp_comb_create, sp_comb_init, sp_comb_compute, sp_comb_destroy> comb(0.05f);
    sxbench::runMono(state, comb);
}
BENCHMARK(BM_sp_comb);

void BM_sp_hilbert(benchmark::State &state)
{
    // MonoModule takes only a compute with a single output pointer, so the context and record are
    // held separately here. The context is declared first and outlives the record.
    sxbench::Context context;
    sp_hilbert *hilbert = nullptr;
    sp_hilbert_create(&hilbert);
    sp_hilbert_init(context.get(), hilbert);
    sxbench::runTwoOut(state, context.get(), hilbert, sp_hilbert_compute);
    sp_hilbert_destroy(&hilbert);
}
BENCHMARK(BM_sp_hilbert);

} // namespace
