// The player node's render: a looping stereo buffer played into the output, one second at
// 44.1 kHz rendered offline in 512-frame buffers.

#include "Platform/AVFoundation/AVAudioEngine.hpp"
#include "Platform/AVFoundation/AVAudioPlayerNode.hpp"

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

// Renders a looping buffer through a player node and an engine that is driven by hand instead of
// by an audio device. Manual rendering is enabled while the engine is stopped, the player is
// attached before it is connected, and play follows start because a player needs a running engine.
void BM_PlayerNodeLoopingBuffer(benchmark::State &state)
{
    const AVAudioFormat format(44100.0, 2);
    auto engine = AVAudioEngine::make();
    engine->enableManualRenderingMode(AVAudioEngineManualRenderingMode::offline, format, 512);
    auto player = AVAudioPlayerNode::make();
    engine->attach(player);
    engine->connect(player, engine->outputNode(), format);
    auto buffer = AVAudioPCMBuffer::make(format, 1000);
    buffer->setFrameLength(1000);
    for (std::uint32_t c = 0; c < 2; ++c) {
        for (int i = 0; i < 1000; ++i) {
            // 1000 steps of 0.0628 come to 62.8 radians, almost ten full turns, so the loop's end
            // nearly meets its start.
            buffer->floatChannelData()[c][i] = float(std::sin(i * 0.0628));
        }
    }
    player->scheduleBuffer(buffer, std::nullopt, AVAudioPlayerNodeBufferOptions::loops,
                           AVAudioPlayerNodeCompletionCallbackType::dataConsumed, {});
    engine->start();
    player->play();
    auto out = AVAudioPCMBuffer::make(format, 512);
    for (auto _ : state) {
        // Integer division gives 86 blocks, or 44032 frames, the same count the items figure uses.
        for (int block = 0; block < 44100 / 512; ++block) {
            engine->renderOffline(512, *out);
        }
        benchmark::DoNotOptimize(out->floatChannelData()[0][0]);
    }
    state.SetItemsProcessed(state.iterations() * (44100 / 512) * 512);
}
BENCHMARK(BM_PlayerNodeLoopingBuffer)->Unit(benchmark::kMicrosecond);

} // namespace
