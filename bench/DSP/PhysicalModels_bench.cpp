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

void BM_sp_drip(benchmark::State &state)
{
    sxbench::MonoModule<sp_drip, sp_drip_create, sp_drip_init, sp_drip_compute, sp_drip_destroy> drip(0.09f);
    drip->intensity = 100.0f;
    sxbench::runTriggered(state, drip);
}
BENCHMARK(BM_sp_drip);

} // namespace
