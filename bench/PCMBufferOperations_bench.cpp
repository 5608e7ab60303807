// The buffer operations the players and file processing run over whole files: a fade and a
// peak search over one second of stereo at 48 kHz, reported per frame.

#include "Sonorix/Internals/AVAudioPCMBuffer+Sonorix.hpp"

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

constexpr AVAudioFrameCount kFrames = 48000;

std::shared_ptr<AVAudioPCMBuffer> tone()
{
    auto buffer = AVAudioPCMBuffer::make(AVAudioFormat(48000.0, 2), kFrames);
    for (std::uint32_t c = 0; c < 2; ++c) {
        for (AVAudioFrameCount i = 0; i < kFrames; ++i) {
            buffer->floatChannelData()[c][i] = 0.5f * std::sin(0.0576f * float(i));
        }
    }
    buffer->setFrameLength(kFrames);
    return buffer;
}

void BM_FadeInAndOut(benchmark::State &state)
{
    const auto buffer = tone();
    const auto type = static_cast<SXSettings::RampType>(state.range(0));
    for (auto _ : state) {
        benchmark::DoNotOptimize(fade(buffer, 0.25, 0.25, type, type));
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
}
BENCHMARK(BM_FadeInAndOut)->DenseRange(0, 3)->ArgName("ramp");

void BM_Peak(benchmark::State &state)
{
    const auto buffer = tone();
    for (auto _ : state) {
        benchmark::DoNotOptimize(peak(*buffer));
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
}
BENCHMARK(BM_Peak);

} // namespace
