/*
 * Times the envelopes and the portamento filter through runTriggered, which drives them with a
 * trigger instead of a plain signal. The ADSR and the portamento pass an extra true that the
 * others leave out. Only tseg has a field changed after construction; the rest run with what their
 * init leaves.
 */
#include "Sonorix/DSP/Envelopes.hpp"

#include "PerSampleBench.hpp"

namespace {

void BM_sp_adsr(benchmark::State &state)
{
    sxbench::MonoModule<sp_adsr, sp_adsr_create, sp_adsr_init, sp_adsr_compute, sp_adsr_destroy> adsr;
    sxbench::runTriggered(state, adsr, true);
}
BENCHMARK(BM_sp_adsr);

void BM_sp_tadsr(benchmark::State &state)
{
    sxbench::MonoModule<sp_tadsr, sp_tadsr_create, sp_tadsr_init, sp_tadsr_compute, sp_tadsr_destroy> tadsr;
    sxbench::runTriggered(state, tadsr);
}
BENCHMARK(BM_sp_tadsr);

void BM_sp_tenv(benchmark::State &state)
{
    sxbench::MonoModule<sp_tenv, sp_tenv_create, sp_tenv_init, sp_tenv_compute, sp_tenv_destroy> tenv;
    sxbench::runTriggered(state, tenv);
}
BENCHMARK(BM_sp_tenv);

void BM_sp_line(benchmark::State &state)
{
    // No start, end or duration is given, so the ramp measured is the default one.
    sxbench::MonoModule<sp_line, sp_line_create, sp_line_init, sp_line_compute, sp_line_destroy> line;
    sxbench::runTriggered(state, line);
}
BENCHMARK(BM_sp_line);

void BM_sp_expon(benchmark::State &state)
{
    sxbench::MonoModule<sp_expon, sp_expon_create, sp_expon_init, sp_expon_compute, sp_expon_destroy> expon;
    sxbench::runTriggered(state, expon);
}
BENCHMARK(BM_sp_expon);

void BM_sp_tseg(benchmark::State &state)
{
    // Segments longer than the trigger period: an exponential on every sample.
    sxbench::MonoModule<sp_tseg, sp_tseg_create, sp_tseg_init, sp_tseg_compute, sp_tseg_destroy> seg(0.0f);
    // Written before the run starts, so that the first trigger already uses it.
    seg->duration = 0.2f;
    sxbench::runTriggered(state, seg);
}
BENCHMARK(BM_sp_tseg);

void BM_sp_port(benchmark::State &state)
{
    // The argument is the smoothing time, 20 ms, so the output glides to each new input value
    // instead of jumping.
    sxbench::MonoModule<sp_port, sp_port_create, sp_port_init, sp_port_compute, sp_port_destroy> port(0.02f);
    sxbench::runTriggered(state, port, true);
}
BENCHMARK(BM_sp_port);

} // namespace
