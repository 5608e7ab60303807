/*
 * Times the band-limited sawtooth, pulse and triangle oscillators at 440 Hz. Their parameters are
 * pointers in the record, so each benchmark writes through them, after construction and before
 * runMono starts the timing.
 */
#include "Sonorix/DSP/BandLimitedOscillators.hpp"

#include "PerSampleBench.hpp"

namespace {

void BM_sp_blsaw(benchmark::State &state)
{
    sxbench::MonoModule<sp_blsaw, sp_blsaw_create, sp_blsaw_init, sp_blsaw_compute, sp_blsaw_destroy> saw;
    *saw->freq = 440.0f;
    sxbench::runMono(state, saw);
}
BENCHMARK(BM_sp_blsaw);

void BM_sp_blsquare(benchmark::State &state)
{
    // A width of 0.3 makes the pulse asymmetric, unlike a square wave's 0.5.
    sxbench::MonoModule<sp_blsquare, sp_blsquare_create, sp_blsquare_init, sp_blsquare_compute, sp_blsquare_destroy>
        pulse;
    *pulse->freq = 440.0f;
    *pulse->width = 0.3f;
    sxbench::runMono(state, pulse);
}
BENCHMARK(BM_sp_blsquare);

void BM_sp_bltriangle(benchmark::State &state)
{
    sxbench::MonoModule<sp_bltriangle, sp_bltriangle_create, sp_bltriangle_init, sp_bltriangle_compute,
                        sp_bltriangle_destroy>
        triangle;
    *triangle->freq = 440.0f;
    sxbench::runMono(state, triangle);
}
BENCHMARK(BM_sp_bltriangle);

} // namespace
