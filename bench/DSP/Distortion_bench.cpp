/*
 * Times the bit crusher on a mono signal, reduced to 8 bits and a rate of 11025 Hz.
 */
#include "Sonorix/DSP/Distortion.hpp"

#include "PerSampleBench.hpp"

namespace {

void BM_sp_bitcrush(benchmark::State &state)
{
    sxbench::MonoModule<sp_bitcrush, sp_bitcrush_create, sp_bitcrush_init, sp_bitcrush_compute,
                        sp_bitcrush_destroy>
        crush;
    crush->bit_depth = 8;
    crush->sample_rate = 11025;
    sxbench::runMono(state, crush);
}
BENCHMARK(BM_sp_bitcrush);

} // namespace
