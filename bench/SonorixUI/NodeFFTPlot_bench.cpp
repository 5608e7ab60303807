// What the spectrum plot's tap block does per delivered buffer of 1,024 frames: pick the last
// frames, transform them, copy the 512 magnitudes and queue the plot update. The queued updates
// are run outside the timing.

#include "Platform/Foundation/DispatchQueue.hpp"
#include "SonorixUI/Plots/SXNodeFFTPlot.hpp"

#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>

namespace {

void BM_FFTPlotTapWorkPer1024Frames(benchmark::State &state)
{
    auto node = std::make_shared<SXNode>(AVAudioNode::make(), false);
    auto plot = SXNodeFFTPlot::make(node, CGRect::make(0, 0, 200, 80), 1024);
    const auto block = node->avAudioUnitOrNode()->tapBlock(0);
    auto buffer = AVAudioPCMBuffer::make(AVAudioFormat(44100, 1), 1024);
    buffer->setFrameLength(1024);
    for (int i = 0; i < 1024; ++i) {
        buffer->floatChannelData()[0][i] = static_cast<float>(std::sin(2 * std::numbers::pi * 1000 * i / 44100.0));
    }
    const AVAudioTime when(0, 44100.0);
    std::size_t queued = 0;
    for (auto _ : state) {
        block(buffer, when);
        if (++queued == 1000) {
            state.PauseTiming();
            DispatchQueue::runMainUntilIdle();
            queued = 0;
            state.ResumeTiming();
        }
    }
    DispatchQueue::runMainUntilIdle();
    node->avAudioUnitOrNode()->removeTapOnBus(0);
}
BENCHMARK(BM_FFTPlotTapWorkPer1024Frames);

} // namespace
