#include "Sonorix/DSP/Reverberators.hpp"

#include "PerSampleBench.hpp"

namespace {

void BM_sp_jcrev(benchmark::State &state)
{
    sxbench::MonoModule<sp_jcrev, sp_jcrev_create, sp_jcrev_init, sp_jcrev_compute, sp_jcrev_destroy> reverb;
    sxbench::runMono(state, reverb);
}
BENCHMARK(BM_sp_jcrev);

} // namespace
