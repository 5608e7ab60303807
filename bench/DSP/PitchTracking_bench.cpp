/*
 * Times two modules on the shared noise block, one managed by hand and one through MonoModule.
 */
#include "Sonorix/DSP/PitchTracking.hpp"

#include "PerSampleBench.hpp"

namespace {

void BM_sp_ptrack(benchmark::State &state)
{
    sxbench::Context context;
    sp_ptrack *p = nullptr;
    sp_ptrack_create(&p);
    sp_ptrack_init(context.get(), p, 512, 20);
    float amplitude = 0.0f;
    // The compute has a second output, which runMono has no place for, so the lambda captures a
    // variable to receive it.
    sxbench::runMono(state, context.get(), p, [&amplitude](sp_data *sp, sp_ptrack *t, float *in, float *out) {
        sp_ptrack_compute(sp, t, in, out, &amplitude);
    });
    sp_ptrack_destroy(&p);
}
BENCHMARK(BM_sp_ptrack);

void BM_sp_pshift(benchmark::State &state)
{
    sxbench::MonoModule<sp_pshift, sp_pshift_create, sp_pshift_init, sp_pshift_compute, sp_pshift_destroy>
        shift;
    *shift->shift = 7.0f;
    sxbench::runMono(state, shift);
}
BENCHMARK(BM_sp_pshift);

} // namespace
