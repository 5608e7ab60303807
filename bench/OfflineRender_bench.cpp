// The offline render node's renderToBuffer: ten seconds of a sine source pulled through the
// graph faster than real time, reported as seconds of audio per second of CPU
// (real_time_factor).

#include "Sonorix/Nodes/Offline/SXOfflineRenderNode.hpp"

#include "Platform/AVFoundation/AVAudioEngine.hpp"
#include "Sonorix/Internals/SXManager.hpp"
#include "Sonorix/Internals/SXSettings.hpp"
#include "ToneUnit.hpp"

#include <benchmark/benchmark.h>

namespace {

struct ToneNode : SXNode {
    ToneNode() : SXNode(AVAudioUnit::make(std::make_shared<bench::ToneUnit>()), false) {}
};

void BM_OfflineRenderNode_RenderToBuffer(benchmark::State &state)
{
    constexpr double seconds = 10.0;
    SXSettings::resetToDefaults();
    SXManager::setEngine(AVAudioEngine::make());
    const auto node = SXOfflineRenderNode::make(std::make_shared<ToneNode>());
    SXManager::setOutput(node);
    const AVAudioFormat format = SXSettings::audioFormat();
    auto engine = SXManager::engine();
    engine->enableManualRenderingMode(AVAudioEngineManualRenderingMode::offline, format, 512);
    engine->start();
    auto cycle = AVAudioPCMBuffer::make(format, 512);
    // The first live cycle hands the unit the pull block it renders with.
    if (engine->renderOffline(512, *cycle) != AVAudioEngineManualRenderingStatus::success) {
        state.SkipWithError("the live render failed");
        return;
    }
    for (auto _ : state) {
        const auto buffer = node->renderToBuffer(seconds);
        benchmark::DoNotOptimize(buffer->floatChannelData()[0][0]);
    }
    state.counters["real_time_factor"] = benchmark::Counter(seconds, benchmark::Counter::kIsIterationInvariantRate);
    engine->stop();
    SXManager::setOutput(nullptr);
}
BENCHMARK(BM_OfflineRenderNode_RenderToBuffer)->Unit(benchmark::kMillisecond);

} // namespace
