/*
 * Times the compressor, the peak limiter, the balancer and the RMS meter. Three go through
 * MonoModule and runMono, while the balancer needs a second input and so uses runTwoIn.
 */
#include "Sonorix/DSP/Dynamics.hpp"

#include "PerSampleBench.hpp"

namespace {

void BM_sp_compressor(benchmark::State &state)
{
    sxbench::MonoModule<sp_compressor, sp_compressor_create, sp_compressor_init, sp_compressor_compute,
                        sp_compressor_destroy>
        compressor;
    *compressor->ratio = 4.0f;
    *compressor->threshold = -20.0f;
    sxbench::runMono(state, compressor);
}
BENCHMARK(BM_sp_compressor);

void BM_sp_peaklim(benchmark::State &state)
{
    sxbench::MonoModule<sp_peaklim, sp_peaklim_create, sp_peaklim_init, sp_peaklim_compute,
                        sp_peaklim_destroy>
        limiter;
    limiter->threshold = -12.0f;
    sxbench::runMono(state, limiter);
}
BENCHMARK(BM_sp_peaklim);

void BM_sp_bal(benchmark::State &state)
{
    // The record is created, initialised and destroyed by hand here. The context is declared first
    // and released last, so it is there for the whole life of the record.
    sxbench::Context context;
    sp_bal *bal = nullptr;
    sp_bal_create(&bal);
    sp_bal_init(context.get(), bal);
    sxbench::runTwoIn(state, context.get(), bal, sp_bal_compute);
    sp_bal_destroy(&bal);
}
BENCHMARK(BM_sp_bal);

void BM_sp_rms(benchmark::State &state)
{
    sxbench::MonoModule<sp_rms, sp_rms_create, sp_rms_init, sp_rms_compute, sp_rms_destroy> rms;
    sxbench::runMono(state, rms);
}
BENCHMARK(BM_sp_rms);

} // namespace
