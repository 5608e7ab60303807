/*
 * Times the stereo reverb on a block of noise, with its own loop because it has two inputs and two
 * outputs.
 */
#include "Sonorix/DSP/CostelloReverb.hpp"

#include "PerSampleBench.hpp"

namespace {

// One stereo frame per sample: both channels of the reverb's work.
void BM_sp_revsc(benchmark::State &state)
{
    sxbench::Context sp;
    sp_revsc *reverb = nullptr;
    sp_revsc_create(&reverb);
    sp_revsc_init(sp.get(), reverb);
    reverb->feedback = 0.85f;
    const auto &input = sxbench::noiseBlock();
    std::array<float, sxbench::kBlockFrames> left{}, right{};
    for (auto _ : state) {
        for (std::size_t i = 0; i < sxbench::kBlockFrames; ++i) {
            // The right channel reads the block backwards, so the two inputs differ without a
            // second block: at i = 0 they are the first and the last sample.
            float inLeft = input[i], inRight = input[sxbench::kBlockFrames - 1 - i];
            sp_revsc_compute(sp.get(), reverb, &inLeft, &inRight, &left[i], &right[i]);
        }
        benchmark::DoNotOptimize(left.data());
        benchmark::DoNotOptimize(right.data());
        benchmark::ClobberMemory();
    }
    sxbench::reportPerSample(state);
    sp_revsc_destroy(&reverb);
}
BENCHMARK(BM_sp_revsc);

} // namespace
