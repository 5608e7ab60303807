/*
 * Times one mono module through MonoModule and one stereo module through runTwoOut, both on the
 * shared noise.
 */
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

namespace {

void BM_sp_zitarev(benchmark::State &state)
{
    // Per stereo frame, the same noise on both inputs.
    sxbench::Context context;
    sp_zitarev *reverb = nullptr;
    sp_zitarev_create(&reverb);
    sp_zitarev_init(context.get(), reverb);
    sxbench::runTwoOut(state, context.get(), reverb,
                       [](sp_data *sp, sp_zitarev *p, float *in, float *left, float *right) {
                           // The input pointer is passed twice to fill both channels. One call
                           // makes a left and a right sample but counts as one frame.
                           sp_zitarev_compute(sp, p, in, in, left, right);
                       });
    sp_zitarev_destroy(&reverb);
}
BENCHMARK(BM_sp_zitarev);

} // namespace
