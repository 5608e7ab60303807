// Cost of the operation units and the drum patches: a program run once per frame, rendered through the unit's
// render block in 512-frame stereo buffers at 44.1 kHz, reported as ns per frame. To meet: the
// metronome under 1 µs.

#include "Sonorix/Nodes/Effects/OperationEffect/SXOperationEffect.hpp"
#include "Sonorix/Nodes/Generators/OperationGenerator/SXMetronome.hpp"
#include "Sonorix/Nodes/Generators/OperationGenerator/SXOperationGenerator.hpp"
#include "Sonorix/Nodes/Generators/PhysicalModels/Drums/SXSynthKick.hpp"

#include <benchmark/benchmark.h>

#include <array>
#include <cmath>

namespace {

constexpr AUAudioFrameCount kFrames = 512;

// Renders a unit that the caller has already configured and, where needed, started. Resources are
// allocated here, before the timed loop, so setup stays out of the figure.
void render(benchmark::State &state, AUAudioUnit &unit)
{
    // The maximum has to be set before the allocation, which sizes the unit's buffers from it.
    unit.setMaximumFramesToRender(kFrames);
    unit.allocateRenderResources();
    std::array<float, kFrames> left{}, right{};
    std::array<float, kFrames> inLeft{}, inRight{};
    for (std::size_t i = 0; i < kFrames; ++i) {
        inLeft[i] = inRight[i] = float(std::sin(0.05 * double(i)));
    }
    AudioBufferList list;
    list.mNumberBuffers = 2;
    AudioTimeStamp timestamp{};
    // Marks the sample time as the only valid field of the timestamp.
    timestamp.mFlags = kAudioTimeStampSampleTimeValid;
    AudioUnitRenderActionFlags flags = 0;
    // Supplies the input when a unit asks for it, the same sine block each time. It can serve at
    // most kFrames frames, the length of the arrays it copies from.
    const AURenderPullInputBlock pull = [&](AudioUnitRenderActionFlags *, const AudioTimeStamp *,
                                            AUAudioFrameCount n, std::int64_t, AudioBufferList *in) -> OSStatus {
        std::copy_n(inLeft.begin(), n, static_cast<float *>(in->mBuffers[0].mData));
        std::copy_n(inRight.begin(), n, static_cast<float *>(in->mBuffers[1].mData));
        return noErr;
    };
    for (auto _ : state) {
        // Rewritten for every cycle because a render call may change the data pointers or byte
        // sizes in the list.
        list.mBuffers[0] = {1, kFrames * 4, left.data()};
        list.mBuffers[1] = {1, kFrames * 4, right.data()};
        unit.renderBlock()(&flags, &timestamp, kFrames, 0, &list, pull);
        timestamp.mSampleTime += kFrames;
        benchmark::DoNotOptimize(left.data());
        benchmark::ClobberMemory();
    }
    const double frames = double(state.iterations()) * kFrames;
    state.SetItemsProcessed(int64_t(frames));
    // The frames are scaled by 1e-9 so that the inverted rate reads in nanoseconds: 1,000,000
    // frames in 0.05 s give 0.001 / 0.05 = 0.02, inverted to 50 ns.
    state.counters["ns_per_frame"] =
        benchmark::Counter(frames * 1e-9, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_SXMetronome(benchmark::State &state)
{
    const auto metronome = SXMetronome::make();
    // Four beats per second, so at 44.1 kHz a beat comes every 11,025 frames, or about every 21.5
    // buffers.
    metronome->setTempo(240);
    metronome->start();
    render(state, *metronome->internalAU);
}

void BM_SXOperationGeneratorSine(benchmark::State &state)
{
    const auto node = SXOperationGenerator::make(
        [](const std::vector<SXOperation> &) { return SXComputedParameter(SXOperation::sineWave(440, 0.5)); });
    node->start();
    render(state, *node->internalAU);
}

void BM_SXOperationEffectButterworth(benchmark::State &state)
{
    // No input node is given; the signal comes from the pull block in render.
    const auto node = SXOperationEffect::make(nullptr, [](const SXStereoOperation &input, const auto &) {
        return SXComputedParameter(input.lowPassButterworthFilter(1000));
    });
    render(state, *node->internalAU);
}

/// The kick's patch alone (its ladder filter has its own bench), sounding from one hit.
void BM_SXSynthKickPatch(benchmark::State &state)
{
    const auto kick = SXSynthKick::make();
    // Played once before timing and not repeated in the loop, so later iterations measure what
    // follows that single hit.
    kick->play(36, 127, 0, 0.0);
    render(state, *kick->generator->internalAU);
}

} // namespace

BENCHMARK(BM_SXMetronome);
BENCHMARK(BM_SXSynthKickPatch);
BENCHMARK(BM_SXOperationGeneratorSine);
BENCHMARK(BM_SXOperationEffectButterworth);
