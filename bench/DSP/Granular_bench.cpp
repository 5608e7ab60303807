/*
 * Times three modules that are created, initialised and destroyed by hand around runMono. Two of
 * them read a pair of lookup tables, which Tables builds before the module's init and frees when
 * the benchmark function ends.
 */
#include "Sonorix/DSP/Granular.hpp"

#include "PerSampleBench.hpp"

#include <cmath>

namespace {

/// A sine wave table and a rising envelope (a half sine), both 2^13 points.
struct Tables {
    sp_ftbl *wave = nullptr, *envelope = nullptr;
    explicit Tables(sp_data *sp)
    {
        sp_ftbl_create(sp, &wave, 8192);
        sp_gen_sine(sp, wave);
        sp_ftbl_create(sp, &envelope, 8192);
        // Runs to size inclusive, so the table needs size + 1 entries. The value climbs from 0
        // through about 0.707 at index 4096 to 1 at index 8192.
        for (uint64_t i = 0; i <= envelope->size; ++i)
            envelope->table[i] = float(std::sin(0.5 * M_PI * double(i) / double(envelope->size)));
    }
    ~Tables()
    {
        sp_ftbl_destroy(&wave);
        sp_ftbl_destroy(&envelope);
    }
};

void BM_sp_fof(benchmark::State &state)
{
    sxbench::Context context;
    // Declared after the context, so it is destroyed first; the module, destroyed explicitly
    // below, is gone before its tables are.
    Tables tables(context.get());
    sp_fof *p = nullptr;
    sp_fof_create(&p);
    sp_fof_init(context.get(), p, tables.wave, tables.envelope, 100, 0.0f);
    sxbench::runMono(state, context.get(), p, sp_fof_compute);
    sp_fof_destroy(&p);
}
BENCHMARK(BM_sp_fof);

void BM_sp_fog(benchmark::State &state)
{
    sxbench::Context context;
    Tables tables(context.get());
    sp_fog *p = nullptr;
    sp_fog_create(&p);
    sp_fog_init(context.get(), p, tables.wave, tables.envelope, 100, 0.0f);
    sxbench::runMono(state, context.get(), p, sp_fog_compute);
    sp_fog_destroy(&p);
}
BENCHMARK(BM_sp_fog);

void BM_sp_waveset(benchmark::State &state)
{
    sxbench::Context context;
    sp_waveset *p = nullptr;
    sp_waveset_create(&p);
    sp_waveset_init(context.get(), p, 1.0f);
    p->rep = 3.0f;
    sxbench::runMono(state, context.get(), p, sp_waveset_compute);
    sp_waveset_destroy(&p);
}
BENCHMARK(BM_sp_waveset);

} // namespace
