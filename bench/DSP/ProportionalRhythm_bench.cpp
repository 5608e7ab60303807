#include "Sonorix/DSP/ProportionalRhythm.hpp"

#include "PerSampleBench.hpp"

namespace {

void BM_sp_prop(benchmark::State &state)
{
    // Sixteen events a bar of sixteenths at 120 bpm, with a choice and maybe-notes.
    sxbench::Context context;
    sp_prop *prop = nullptr;
    sp_prop_create(&prop);
    sp_prop_init(context.get(), prop, "4(+-?+ +--+ {++?+|+-+?} -+++)");
    prop->bpm = 120.0f;
    sxbench::runMono(state, context.get(), prop, sp_prop_compute);
    sp_prop_destroy(&prop);
}
BENCHMARK(BM_sp_prop);

} // namespace
