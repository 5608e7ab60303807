/*
 * Times three modules that are set off by a trigger rather than fed noise. runTriggered sends 1 on
 * the first frame and then once every 4800 frames, or ten blocks, so the figures average the onset
 * with the sound that follows.
 */
#include "Sonorix/DSP/PhysicalModels.hpp"

#include "PerSampleBench.hpp"

namespace {

void BM_sp_pluck(benchmark::State &state)
{
    sxbench::MonoModule<sp_pluck, sp_pluck_create, sp_pluck_init, sp_pluck_compute, sp_pluck_destroy> pluck(
        220.0f);
    sxbench::runTriggered(state, pluck);
}
BENCHMARK(BM_sp_pluck);

void BM_sp_bar(benchmark::State &state)
{
    // K = 3, b = 0.001: 85 grid intervals at 44.1 kHz, 88 at 48 kHz.
    sxbench::MonoModule<sp_bar, sp_bar_create, sp_bar_init, sp_bar_compute, sp_bar_destroy> bar(3.0f, 0.001f);
    sxbench::runTriggered(state, bar);
}
BENCHMARK(BM_sp_bar);

void BM_sp_drip(benchmark::State &state)
{
    sxbench::MonoModule<sp_drip, sp_drip_create, sp_drip_init, sp_drip_compute, sp_drip_destroy> drip(0.09f);
    drip->intensity = 100.0f;
    sxbench::runTriggered(state, drip);
}
BENCHMARK(BM_sp_drip);

} // namespace
