/*
 * Times one mono module through MonoModule and one stereo module through runTwoOut, both on the
 * shared noise block with one setting changed before the loop.
 */
#include "Sonorix/DSP/PhaserAutoWah.hpp"

#include "PerSampleBench.hpp"

namespace {

void BM_sp_autowah(benchmark::State &state)
{
    sxbench::MonoModule<sp_autowah, sp_autowah_create, sp_autowah_init, sp_autowah_compute,
                        sp_autowah_destroy>
        wah;
    *wah->wah = 1.0f;
    sxbench::runMono(state, wah);
}
BENCHMARK(BM_sp_autowah);

} // namespace

namespace {

void BM_sp_phaser(benchmark::State &state)
{
    // One stereo frame a call: the block constants are derived every sample.
    sxbench::Context context;
    sp_phaser *phaser = nullptr;
    sp_phaser_create(&phaser);
    sp_phaser_init(context.get(), phaser);
    *phaser->feedback_gain = 0.5f;
    sxbench::runTwoOut(state, context.get(), phaser,
                       [](sp_data *sp, sp_phaser *p, float *in, float *left, float *right) {
                           // Adapts a two-in, two-out compute to runTwoOut's single input by
                           // passing the same sample pointer for both channels.
                           sp_phaser_compute(sp, p, in, in, left, right);
                       });
    sp_phaser_destroy(&phaser);
}
BENCHMARK(BM_sp_phaser);

} // namespace
