/*
 * Times two modules that read their sound from a table, sp_mincer and sp_paulstretch, through
 * sxbench::runMono. Each benchmark builds its table with tone, passes it to the module's init, and
 * afterwards destroys the module before the table.
 */
#include "Sonorix/DSP/SpectralPlayback.hpp"

#include "PerSampleBench.hpp"

#include <cmath>

namespace {

/// One second of a 440 Hz sine at the benchmarks' rate.
sp_ftbl *tone(sp_data *sp)
{
    sp_ftbl *ft = nullptr;
    sp_ftbl_create(sp, &ft, sxbench::kSampleRate);
    // At kSampleRate samples long, the table holds exactly 440 whole cycles, so its end meets its
    // start without a jump.
    for (uint64_t i = 0; i < ft->size; ++i)
        ft->table[i] = 0.5f * float(std::sin(2.0 * M_PI * 440.0 * double(i) / sxbench::kSampleRate));
    return ft;
}

void BM_sp_mincer(benchmark::State &state)
{
    sxbench::Context context;
    sp_ftbl *ft = tone(context.get());
    sp_mincer *p = nullptr;
    sp_mincer_create(&p);
    sp_mincer_init(context.get(), p, ft, 2048);
    p->pitch = 1.5f;
    p->time = 0.3f;
    sxbench::runMono(state, context.get(), p, sp_mincer_compute);
    sp_mincer_destroy(&p);
    sp_ftbl_destroy(&ft);
}
BENCHMARK(BM_sp_mincer);

void BM_sp_paulstretch(benchmark::State &state)
{
    sxbench::Context context;
    sp_ftbl *ft = tone(context.get());
    sp_paulstretch *p = nullptr;
    sp_paulstretch_create(&p);
    sp_paulstretch_init(context.get(), p, ft, 0.2f, 4.0f);
    sxbench::runMono(state, context.get(), p, sp_paulstretch_compute);
    sp_paulstretch_destroy(&p);
    sp_ftbl_destroy(&ft);
}
BENCHMARK(BM_sp_paulstretch);

} // namespace
