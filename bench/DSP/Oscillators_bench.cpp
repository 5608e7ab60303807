/*
 * Times table oscillators and a three-module chain that need no input signal. The block loops are
 * written out here, with a null input pointer where runMono would pass noise. Each benchmark fills
 * its tables first, initialises the modules with them, times blocks of 480 samples, then destroys
 * the modules before the tables they were given. reportPerSample assumes that block length, so the
 * loops must keep to kBlockFrames.
 */
#include "PerSampleBench.hpp"

#include "Sonorix/DSP/Oscillators.hpp"

#include <array>

namespace {

void BM_sp_osc(benchmark::State &state)
{
    sxbench::Context context;
    sp_data *sp = context.get();
    sp_ftbl *ft = nullptr;
    sp_ftbl_create(sp, &ft, 4096);
    sp_gen_sine(sp, ft);
    sp_osc *osc = nullptr;
    sp_osc_create(&osc);
    sp_osc_init(sp, osc, ft, 0);
    osc->freq = 440.0f;
    std::array<float, sxbench::kBlockFrames> block{};
    for (auto _ : state) {
        for (float &s : block)
            sp_osc_compute(sp, osc, nullptr, &s);
        // These two calls make the compiler treat the block as read and memory as changed; without
        // them it could drop work whose results are never used.
        benchmark::DoNotOptimize(block.data());
        benchmark::ClobberMemory();
        osc->freq += 0.001f; // the frequency moves, as it does under a modulating kernel
    }
    sxbench::reportPerSample(state);
    sp_osc_destroy(&osc);
    sp_ftbl_destroy(&ft);
}
BENCHMARK(BM_sp_osc);

void BM_sp_fosc(benchmark::State &state)
{
    sxbench::Context context;
    sp_data *sp = context.get();
    sp_ftbl *ft = nullptr;
    sp_ftbl_create(sp, &ft, 4096);
    sp_gen_sine(sp, ft);
    sp_fosc *fosc = nullptr;
    sp_fosc_create(&fosc);
    sp_fosc_init(sp, fosc, ft);
    std::array<float, sxbench::kBlockFrames> block{};
    for (auto _ : state) {
        for (float &s : block)
            sp_fosc_compute(sp, fosc, nullptr, &s);
        benchmark::DoNotOptimize(block.data());
        benchmark::ClobberMemory();
    }
    sxbench::reportPerSample(state);
    sp_fosc_destroy(&fosc);
    sp_ftbl_destroy(&ft);
}
BENCHMARK(BM_sp_fosc);

void BM_sp_oscmorph(benchmark::State &state)
{
    sxbench::Context context;
    sp_data *sp = context.get();
    std::array<sp_ftbl *, 4> tables{};
    // Iterates by reference to the pointer, so that create stores each new table in the array
    // itself; a copy would leave the array null.
    for (sp_ftbl *&ft : tables) {
        sp_ftbl_create(sp, &ft, 4096);
        sp_gen_sine(sp, ft);
    }
    sp_oscmorph *morph = nullptr;
    sp_oscmorph_create(&morph);
    // The count must match the array's length. The array and its four tables stay alive until the
    // module has been destroyed.
    sp_oscmorph_init(sp, morph, tables.data(), 4, 0);
    morph->position = 0.5f;
    std::array<float, sxbench::kBlockFrames> block{};
    for (auto _ : state) {
        for (float &s : block)
            sp_oscmorph_compute(sp, morph, nullptr, &s);
        benchmark::DoNotOptimize(block.data());
        benchmark::ClobberMemory();
    }
    sxbench::reportPerSample(state);
    sp_oscmorph_destroy(&morph);
    for (sp_ftbl *&ft : tables)
        sp_ftbl_destroy(&ft);
}
BENCHMARK(BM_sp_oscmorph);

/// A ramp, bent, reading a table: the phase-distortion chain.
void BM_sp_phasor_pdhalf_tabread(benchmark::State &state)
{
    sxbench::Context context;
    sp_data *sp = context.get();
    sp_ftbl *ft = nullptr;
    sp_ftbl_create(sp, &ft, 4096);
    sp_gen_sine(sp, ft);
    sp_phasor *phasor = nullptr;
    sp_pdhalf *pdhalf = nullptr;
    sp_tabread *tabread = nullptr;
    sp_phasor_create(&phasor);
    sp_pdhalf_create(&pdhalf);
    sp_tabread_create(&tabread);
    sp_phasor_init(sp, phasor, 0);
    sp_pdhalf_init(sp, pdhalf);
    sp_tabread_init(sp, tabread, ft, 1);
    phasor->freq = 440.0f;
    pdhalf->amount = 0.3f;
    std::array<float, sxbench::kBlockFrames> block{};
    for (auto _ : state) {
        for (float &s : block) {
            // One sample travels from phase to bent to the table index, so the three computes must
            // run in this order.
            float phase = 0.0f, bent = 0.0f;
            sp_phasor_compute(sp, phasor, nullptr, &phase);
            sp_pdhalf_compute(sp, pdhalf, &phase, &bent);
            // The index is a field and not an input pointer, so it has to be written before each
            // tabread compute; otherwise the previous sample's position would be read again.
            tabread->index = bent;
            sp_tabread_compute(sp, tabread, nullptr, &s);
        }
        benchmark::DoNotOptimize(block.data());
        benchmark::ClobberMemory();
    }
    // Counts one frame for each pass through the chain, so the figure is the cost of all three
    // modules together.
    sxbench::reportPerSample(state);
    sp_phasor_destroy(&phasor);
    sp_pdhalf_destroy(&pdhalf);
    sp_tabread_destroy(&tabread);
    sp_ftbl_destroy(&ft);
}
BENCHMARK(BM_sp_phasor_pdhalf_tabread);

} // namespace
