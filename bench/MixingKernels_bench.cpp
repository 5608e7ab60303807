// Cost of the stereo mixing kernels and the balancer, ns per stereo frame at 48 kHz in
// 480-frame cycles of noise; the environment node through a small engine, per frame too.

#include "Platform/AVFoundation/AVAudioEngine.hpp"
#include "Platform/AVFoundation/AVAudioEnvironmentNode.hpp"
#include "Platform/AVFoundation/AVAudioIONode.hpp"
#include "Platform/AVFoundation/AVAudioPCMBuffer.hpp"
#include "Sonorix/Internals/SXTable.hpp"
#include "Sonorix/Nodes/Mixing/SXAutoPanner.hpp"
#include "Sonorix/Nodes/Mixing/SXBalancer.hpp"
#include "Sonorix/Nodes/Mixing/SXFader.hpp"
#include "Sonorix/Nodes/Mixing/SXStereoFieldLimiter.hpp"
#include "bench/DSP/PerSampleBench.hpp"

#include <algorithm>
#include <array>

namespace {

using sxbench::kBlockFrames;
using sxbench::kSampleRate;

// Two-channel input, output and comparator lists over arrays held in the same object. The lists
// store raw pointers into those arrays, so a copied block would still point at the samples of the
// one it was copied from; pass it by reference.
struct StereoBlock {
    std::array<float, kBlockFrames> left{}, right{}, outLeft{}, outRight{}, compLeft{}, compRight{};
    AudioBufferList in, out, comparator;
    StereoBlock()
    {
        left = right = sxbench::noiseBlock();
        compLeft = compRight = sxbench::noiseBlock();
        in.mNumberBuffers = out.mNumberBuffers = comparator.mNumberBuffers = 2;
        // One mono buffer per channel, with the size in bytes: 480 frames of 4-byte floats make
        // 1,920.
        in.mBuffers[0] = {1, uint32_t(kBlockFrames * 4), left.data()};
        in.mBuffers[1] = {1, uint32_t(kBlockFrames * 4), right.data()};
        out.mBuffers[0] = {1, uint32_t(kBlockFrames * 4), outLeft.data()};
        out.mBuffers[1] = {1, uint32_t(kBlockFrames * 4), outRight.data()};
        comparator.mBuffers[0] = {1, uint32_t(kBlockFrames * 4), compLeft.data()};
        comparator.mBuffers[1] = {1, uint32_t(kBlockFrames * 4), compRight.data()};
    }
};

// Expects a kernel that is already initialised and configured. It leaves the kernel pointing at
// the block's lists, so the block has to outlive any further rendering.
template <class Kernel> void renderStereo(benchmark::State &state, Kernel &kernel, StereoBlock &block)
{
    kernel.inBufferListPtr = &block.in;
    kernel.outBufferListPtr = &block.out;
    AudioTimeStamp timestamp{};
    for (auto _ : state) {
        kernel.processWithEvents(&timestamp, uint32_t(kBlockFrames), nullptr);
        // Keeps the cycles contiguous on the timeline: 0, 480, 960 and so on.
        timestamp.mSampleTime += double(kBlockFrames);
        benchmark::DoNotOptimize(block.outLeft.data());
        // Makes the compiler assume the output memory is read, so the stores of each cycle stay in
        // the loop.
        benchmark::ClobberMemory();
    }
    sxbench::reportPerSample(state);
}

void BM_SXStereoFieldLimiterDSP(benchmark::State &state)
{
    auto kernel = createStereoFieldLimiterDSP(2, kSampleRate);
    kernel->setParameter(SXStereoFieldLimiterDSP::amount, 0.5f, true);
    StereoBlock block;
    renderStereo(state, *kernel, block);
}

void BM_SXAutoPannerDSP(benchmark::State &state)
{
    auto kernel = createAutoPannerDSP(2, kSampleRate);
    const SXTable table(SXTableType::positiveSine);
    // The size goes in before the values, which are then written one index at a time, with the
    // signed 64-bit count and index narrowed to 32 bits.
    kernel->setupWaveform(uint32_t(table.count()));
    for (int64_t i = 0; i < table.count(); ++i) {
        kernel->setWaveformValue(uint32_t(i), table[i]);
    }
    kernel->init(2, kSampleRate);
    StereoBlock block;
    renderStereo(state, *kernel, block);
}

void BM_SXFaderDSP(benchmark::State &state)
{
    auto kernel = createFaderDSP(2, kSampleRate);
    kernel->setParameter(SXFaderDSP::taper, 3.0f, true);
    // Counted in frames, 1u << 30 is about 2.2 million cycles of 480, so the gains are measured
    // while they are still ramping and not at a settled value.
    kernel->startRamp(SXFaderDSP::leftGain, 0.5f, 1u << 30);
    kernel->startRamp(SXFaderDSP::rightGain, 0.5f, 1u << 30);
    StereoBlock block;
    renderStereo(state, *kernel, block);
}

void BM_SXBalancerDSPKernel(benchmark::State &state)
{
    SXBalancerDSPKernel kernel;
    kernel.init(2, kSampleRate);
    StereoBlock block;
    // The balancer needs a second signal to compare with. renderStereo sets only the input and
    // output lists, so this one must be set here first.
    kernel.compBufferListPtr = &block.comparator;
    renderStereo(state, kernel, block);
}

/// Noise from the device input placed by an environment node, rendered by an offline engine:
/// the engine's own share is in the figure.
void BM_AVAudioEnvironmentNode(benchmark::State &state)
{
    auto engine = AVAudioEngine::make();
    auto environment = AVAudioEnvironmentNode::make();
    environment->setListenerPosition({-1.0f, 0.0f, 2.0f});
    auto noise = AVAudioPCMBuffer::make(AVAudioFormat(kSampleRate, 1), uint32_t(kBlockFrames));
    std::copy(sxbench::noiseBlock().begin(), sxbench::noiseBlock().end(), noise->floatChannelData()[0]);
    // A new buffer has a frame length of zero, so the copied samples count only once the length is
    // set.
    noise->setFrameLength(uint32_t(kBlockFrames));
    const auto &source = engine->inputNode();
    source->setLoopedInput(noise);
    engine->attach(environment);
    // The connection is mono because an environment node places only mono inputs in space; a
    // stereo input passes through without being positioned.
    engine->connect(source, environment, AVAudioFormat(kSampleRate, 1));
    engine->connect(environment, engine->mainMixerNode(), AVAudioFormat(kSampleRate, 2));
    // Manual rendering has to be enabled while the engine is stopped, so this precedes start. The
    // maximum frame count given here is also exactly what each renderOffline call asks for.
    engine->enableManualRenderingMode(AVAudioEngineManualRenderingMode::offline, AVAudioFormat(kSampleRate, 2),
                                      uint32_t(kBlockFrames));
    engine->start();
    auto buffer = AVAudioPCMBuffer::make(AVAudioFormat(kSampleRate, 2), uint32_t(kBlockFrames));
    for (auto _ : state) {
        engine->renderOffline(uint32_t(kBlockFrames), *buffer);
        benchmark::DoNotOptimize(buffer->floatChannelData()[0]);
    }
    sxbench::reportPerSample(state);
}

} // namespace

BENCHMARK(BM_SXStereoFieldLimiterDSP);
BENCHMARK(BM_SXAutoPannerDSP);
BENCHMARK(BM_SXFaderDSP);
BENCHMARK(BM_SXBalancerDSPKernel);
BENCHMARK(BM_AVAudioEnvironmentNode);
