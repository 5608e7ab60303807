/*
 * Times four delay lines through the shared mono loop. Constructor arguments size each line, and
 * settings such as feedback are written to the record before runMono starts.
 */
#include "Sonorix/DSP/Delays.hpp"

#include "PerSampleBench.hpp"

namespace {

void BM_sp_delay(benchmark::State &state)
{
    sxbench::MonoModule<sp_delay, sp_delay_create, sp_delay_init, sp_delay_compute, sp_delay_destroy> delay(
        0.25f);
    delay->feedback = 0.5f;
    sxbench::runMono(state, delay);
}
BENCHMARK(BM_sp_delay);

void BM_sp_vdelay(benchmark::State &state)
{
    sxbench::MonoModule<sp_vdelay, sp_vdelay_create, sp_vdelay_init, sp_vdelay_compute, sp_vdelay_destroy>
        delay(0.5f);
    // It stays below the 0.5 given to the constructor, the longest delay the line has room for.
    delay->delay_time = 0.1234f; // fractional: the cubic path
    delay->feedback = 0.3f;
    sxbench::runMono(state, delay);
}
BENCHMARK(BM_sp_vdelay);

void BM_sp_smoothdelay(benchmark::State &state)
{
    sxbench::MonoModule<sp_smoothdelay, sp_smoothdelay_create, sp_smoothdelay_init, sp_smoothdelay_compute,
                        sp_smoothdelay_destroy>
        delay(0.5f, 1024u);
    delay->feedback = 0.3f;
    sxbench::runMono(state, delay);
}
BENCHMARK(BM_sp_smoothdelay);

void BM_sp_sdelay(benchmark::State &state)
{
    // The length is an integer here, not a float as for the other three, so its type is spelled
    // out.
    sxbench::MonoModule<sp_sdelay, sp_sdelay_create, sp_sdelay_init, sp_sdelay_compute, sp_sdelay_destroy>
        delay(int32_t{4800});
    sxbench::runMono(state, delay);
}
BENCHMARK(BM_sp_sdelay);

} // namespace
