/*
 * Times nine modules through the same one-in, one-out path: MonoModule builds the record, some
 * benchmarks then set a rate or density field, and runMono drives the module over the 480-frame
 * noise block. The noise is handed to every module as its input, whatever the module makes of it.
 * Fields not set here keep the values from init, so a change to those defaults can move the
 * timings.
 */
#include "Sonorix/DSP/Noise.hpp"

#include "PerSampleBench.hpp"

namespace {

void BM_sp_noise(benchmark::State &state)
{
    sxbench::MonoModule<sp_noise, sp_noise_create, sp_noise_init, sp_noise_compute, sp_noise_destroy> noise;
    sxbench::runMono(state, noise);
}
BENCHMARK(BM_sp_noise);

void BM_sp_pinknoise(benchmark::State &state)
{
    sxbench::MonoModule<sp_pinknoise, sp_pinknoise_create, sp_pinknoise_init, sp_pinknoise_compute,
                        sp_pinknoise_destroy>
        pink;
    sxbench::runMono(state, pink);
}
BENCHMARK(BM_sp_pinknoise);

void BM_sp_brown(benchmark::State &state)
{
    sxbench::MonoModule<sp_brown, sp_brown_create, sp_brown_init, sp_brown_compute, sp_brown_destroy> brown;
    sxbench::runMono(state, brown);
}
BENCHMARK(BM_sp_brown);

void BM_sp_dust(benchmark::State &state)
{
    sxbench::MonoModule<sp_dust, sp_dust_create, sp_dust_init, sp_dust_compute, sp_dust_destroy> dust;
    // How often a module does its occasional work can depend on a setting like this, so timings
    // compare only between runs that use the same value.
    dust->density = 100.0f;
    sxbench::runMono(state, dust);
}
BENCHMARK(BM_sp_dust);

void BM_sp_randi(benchmark::State &state)
{
    sxbench::MonoModule<sp_randi, sp_randi_create, sp_randi_init, sp_randi_compute, sp_randi_destroy> randi;
    randi->freq = 30.0f;
    sxbench::runMono(state, randi);
}
BENCHMARK(BM_sp_randi);

void BM_sp_randh(benchmark::State &state)
{
    sxbench::MonoModule<sp_randh, sp_randh_create, sp_randh_init, sp_randh_compute, sp_randh_destroy> randh;
    randh->freq = 100.0f;
    sxbench::runMono(state, randh);
}
BENCHMARK(BM_sp_randh);

void BM_sp_jitter(benchmark::State &state)
{
    sxbench::MonoModule<sp_jitter, sp_jitter_create, sp_jitter_init, sp_jitter_compute, sp_jitter_destroy> jitter;
    // Sets the upper rate only; the rest of the record stays as init left it.
    jitter->max_rate = 40.0f;
    sxbench::runMono(state, jitter);
}
BENCHMARK(BM_sp_jitter);

void BM_sp_rspline(benchmark::State &state)
{
    sxbench::MonoModule<sp_rspline, sp_rspline_create, sp_rspline_init, sp_rspline_compute, sp_rspline_destroy>
        spline;
    spline->max_rate = 30.0f;
    sxbench::runMono(state, spline);
}
BENCHMARK(BM_sp_rspline);

void BM_sp_trand(benchmark::State &state)
{
    // The noise block fires it on every sample: the costly path.
    sxbench::MonoModule<sp_trand, sp_trand_create, sp_trand_init, sp_trand_compute, sp_trand_destroy> trand;
    sxbench::runMono(state, trand);
}
BENCHMARK(BM_sp_trand);

} // namespace
