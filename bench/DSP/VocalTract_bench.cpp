/*
 * Times sp_vocwrapper through sxbench::runMono, with tongue_diameter set to 0.5 and no other
 * parameter changed after init.
 */
#include "Sonorix/DSP/VocalTract.hpp"

#include "PerSampleBench.hpp"

namespace {

void BM_sp_vocwrapper(benchmark::State &state)
{
    sxbench::MonoModule<sp_vocwrapper, sp_vocwrapper_create, sp_vocwrapper_init, sp_vocwrapper_compute,
                        sp_vocwrapper_destroy>
        voice;
    voice->tongue_diameter = 0.5f;
    sxbench::runMono(state, voice);
}
BENCHMARK(BM_sp_vocwrapper);

} // namespace
