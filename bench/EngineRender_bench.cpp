// The engine's own cost per node and buffer: one source fanned out to 64 pass-through nodes
// summed in a mixer, rendered offline for one second at 48 kHz in 512-frame buffers; and a
// costly effect behind a mixer, heard (volume 1) and unheard (volume 0).

#include "Platform/AVFoundation/AVAudioEngine.hpp"
#include "ToneUnit.hpp"

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

using bench::ToneUnit;

// A waveshaper with a transcendental function per sample that may sit out unheard cycles.
class ShaperUnit : public AURenderUnit {
  public:
    std::uint32_t inputBusCount() const override { return 1; }
    bool rendersEveryCycle() const override { return false; }
    // The block captures nothing, so it holds no pointer back to the unit and keeps no state
    // between calls.
    AURenderBlock renderBlock() override
    {
        return [](AudioUnitRenderActionFlags *flags, const AudioTimeStamp *timestamp, AUAudioFrameCount frames,
                  std::int64_t, AudioBufferList *output, const AURenderPullInputBlock &pull) -> OSStatus {
            // The input is pulled straight into the output buffers and then shaped in place, so no
            // scratch buffer is needed. If the pull fails, its status is returned before any
            // sample is touched.
            if (const OSStatus status = pull(flags, timestamp, frames, 0, output); status != noErr) {
                return status;
            }
            // Each buffer is taken to hold one channel of `frames` floats. With interleaved stereo
            // this loop would shape only the first half of the samples.
            for (auto &buffer : *output) {
                auto *samples = static_cast<float *>(buffer.mData);
                for (AUAudioFrameCount i = 0; i < frames; ++i) {
                    // The factor 3 pushes the signal into the curve: an input of 0.5 becomes
                    // tanh(1.5), about 0.905.
                    samples[i] = std::tanh(3.0f * samples[i]);
                }
            }
            return noErr;
        };
    }
};

// prepare builds the graph for the given format. It runs before manual rendering is enabled and
// before the engine starts, so the nodes are all connected by the first render.
template <class Prepare> void renderSecondOffline(benchmark::State &state, AVAudioEngine &engine, Prepare prepare)
{
    constexpr AVAudioFrameCount kFrames = 512;
    const AVAudioFormat format(48000.0, 2);
    prepare(format);
    engine.enableManualRenderingMode(AVAudioEngineManualRenderingMode::offline, format, kFrames);
    engine.start();
    auto buffer = AVAudioPCMBuffer::make(format, kFrames);
    const AVAudioFramePosition second = 48000;
    for (auto _ : state) {
        for (AVAudioFramePosition done = 0; done < second; done += kFrames) {
            // 48000 is not a multiple of 512: after 93 full buffers (47,616 frames) the last call
            // asks for the remaining 384.
            const auto frames = AVAudioFrameCount(std::min<AVAudioFramePosition>(kFrames, second - done));
            if (engine.renderOffline(frames, *buffer) != AVAudioEngineManualRenderingStatus::success) {
                state.SkipWithError("render failed");
                return;
            }
        }
        benchmark::DoNotOptimize(buffer->floatChannelData()[0][0]);
    }
}

// Argument: the volume of the mixer behind the shaper, 0 or 1.
void BM_RenderShaperBehindMixer(benchmark::State &state)
{
    auto engine = AVAudioEngine::make();
    renderSecondOffline(state, *engine, [&](const AVAudioFormat &format) {
        auto source = AVAudioUnit::make(std::make_shared<ToneUnit>());
        auto shaper = AVAudioUnit::make(std::make_shared<ShaperUnit>());
        auto mixer = AVAudioMixerNode::make();
        mixer->setOutputVolume(float(state.range(0)));
        // The three pointers have different types, so each is converted to the base pointer to
        // give the braced list a single element type.
        for (const auto &node : {std::shared_ptr<AVAudioNode>(source), std::shared_ptr<AVAudioNode>(shaper),
                                 std::shared_ptr<AVAudioNode>(mixer)}) {
            engine->attach(node);
        }
        engine->connect(source, shaper, format);
        engine->connect(shaper, mixer, format);
        engine->connect(mixer, engine->outputNode(), format);
    });
}
// Both runs use the same graph and differ only in volume, so the gap between them shows what
// leaving the shaper unheard saves.
BENCHMARK(BM_RenderShaperBehindMixer)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

void BM_RenderPassThroughNodesIntoMixer(benchmark::State &state)
{
    constexpr int kNodes = 64;
    constexpr AVAudioFrameCount kFrames = 512;
    const AVAudioFormat format(48000.0, 2);
    auto engine = AVAudioEngine::make();
    auto source = AVAudioUnit::make(std::make_shared<ToneUnit>());
    auto mixer = AVAudioMixerNode::make();
    engine->attach(source);
    engine->attach(mixer);
    std::vector<AVAudioConnectionPoint> points;
    for (int i = 0; i < kNodes; ++i) {
        auto node = AVAudioNode::make();
        engine->attach(node);
        // Each node gets its own mixer input, bus i, so the mixer really sums 64 signals.
        engine->connect(node, mixer, 0, i, format);
        points.emplace_back(node, 0);
    }
    // One call connects the source's output to all the collected points at once, which makes the
    // fan-out.
    engine->connect(source, points, 0, format);
    engine->connect(mixer, engine->outputNode(), format);
    engine->enableManualRenderingMode(AVAudioEngineManualRenderingMode::offline, format, kFrames);
    engine->start();
    auto buffer = AVAudioPCMBuffer::make(format, kFrames);

    const AVAudioFramePosition second = 48000;
    for (auto _ : state) {
        for (AVAudioFramePosition done = 0; done < second; done += kFrames) {
            const auto frames = AVAudioFrameCount(std::min<AVAudioFramePosition>(kFrames, second - done));
            if (engine->renderOffline(frames, *buffer) != AVAudioEngineManualRenderingStatus::success) {
                state.SkipWithError("render failed");
                return;
            }
        }
        benchmark::DoNotOptimize(buffer->floatChannelData()[0][0]);
    }
    // 48000 / 512 is 93.75, rounded up to 94 to match the render calls of the loop above, the
    // short last one included.
    const double buffers = std::ceil(48000.0 / kFrames);
    state.counters["buffers"] = buffers;
    // The 3 stands for the source, the mixer and the output node. That gives 94 * 67 = 6,298 node
    // buffers per iteration, and the inverted rate is the time for one of them: an iteration of
    // 6.298 ms would come to one microsecond each.
    state.counters["ns_per_node_buffer"] = benchmark::Counter(
        buffers * (kNodes + 3), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_RenderPassThroughNodesIntoMixer)->Unit(benchmark::kMillisecond);

} // namespace
