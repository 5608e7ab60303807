/*
 * Times trigger modules by wrapping each in an sxbench::MonoModule, which is given the module's
 * create, init, compute and destroy functions, and passing it to runTriggered. sp_tseq and
 * sp_dtrig also read a list of values, which the Table helper builds from a string.
 */
#include "Sonorix/DSP/Triggers.hpp"

#include "PerSampleBench.hpp"

namespace {

void BM_sp_metro(benchmark::State &state)
{
    // 10 Hz of its own; the input is ignored.
    sxbench::MonoModule<sp_metro, sp_metro_create, sp_metro_init, sp_metro_compute, sp_metro_destroy> metro;
    metro->freq = 10.0f;
    sxbench::runTriggered(state, metro);
}
BENCHMARK(BM_sp_metro);

void BM_sp_clock(benchmark::State &state)
{
    sxbench::MonoModule<sp_clock, sp_clock_create, sp_clock_init, sp_clock_compute, sp_clock_destroy> clock;
    sxbench::runTriggered(state, clock);
}
BENCHMARK(BM_sp_clock);

void BM_sp_count(benchmark::State &state)
{
    sxbench::MonoModule<sp_count, sp_count_create, sp_count_init, sp_count_compute, sp_count_destroy> count;
    sxbench::runTriggered(state, count);
}
BENCHMARK(BM_sp_count);

/// A table of `values`, freed with the object.
struct Table {
    sp_ftbl *ft = nullptr;
    Table(sp_data *sp, const char *values)
    {
        // The size asked for is 1 whatever the list holds, so fitting the table to 16 or 4 values
        // is left to sp_gen_vals.
        sp_ftbl_create(sp, &ft, 1);
        sp_gen_vals(sp, ft, values);
    }
    ~Table() { sp_ftbl_destroy(&ft); }
};

void BM_sp_tseq(benchmark::State &state)
{
    sxbench::Context context;
    Table table(context.get(), "1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16");
    // Locals are destroyed in reverse order: seq, table, context. Keep the declarations in this
    // order, as each one here is built from the one above it.
    sxbench::MonoModule<sp_tseq, sp_tseq_create, sp_tseq_init, sp_tseq_compute, sp_tseq_destroy> seq(
        table.ft);
    seq->shuffle = 1;
    sxbench::runTriggered(state, seq);
}
BENCHMARK(BM_sp_tseq);

void BM_sp_dtrig(benchmark::State &state)
{
    sxbench::Context context;
    Table table(context.get(), "0.01 0.02 0.005 0.03");
    sxbench::MonoModule<sp_dtrig, sp_dtrig_create, sp_dtrig_init, sp_dtrig_compute, sp_dtrig_destroy> dtrig(
        table.ft);
    dtrig->loop = 1;
    sxbench::runTriggered(state, dtrig);
}
BENCHMARK(BM_sp_dtrig);

} // namespace
