// Cost of the effect kernels of the piano's chain: one second of stereo at 44.1 kHz in
// 512-frame cycles, kernel by kernel; the reverb also idle, its input marked silent, and the
// tremolo also at depth 0.

#include "Sonorix/Internals/SXTable.hpp"
#include "Sonorix/Nodes/Effects/ModulatedDelay/SXModulatedDelayDSP.hpp"
#include "Sonorix/Nodes/Effects/SXBitCrusherDSP.hpp"
#include "Sonorix/Nodes/Effects/SXCostelloReverbDSP.hpp"
#include "Sonorix/Nodes/Effects/SXTarkelGuitarProcessorDSPKernel.hpp"
#include "Sonorix/Nodes/Effects/SXTremoloDSP.hpp"
#include "Sonorix/Nodes/Effects/StereoDelay/SXStereoDelayDSP.hpp"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

constexpr double kRate = 44100.0;
constexpr uint32_t kCycle = 512;

// Drives a kernel through its buffer list pointers and processWithEvents. It neither initialises
// the kernel nor sets parameters, so the caller has to do both first. The kernel keeps its state
// from one iteration to the next.
template <class Kernel> void renderSecond(benchmark::State &state, Kernel &kernel, bool silentInput = false)
{
    std::vector<float> left(kCycle), right(kCycle), outLeft(kCycle), outRight(kCycle);
    for (uint32_t i = 0; i < kCycle; ++i) {
        left[i] = right[i] = silentInput ? 0.0f : float(0.5 * std::sin(0.05 * i));
    }
    // Compiled in only for kernels that have this member. For the others silentInput just means a
    // buffer of zeros.
    if constexpr (requires { kernel.inputIsSilence; }) {
        kernel.inputIsSilence = silentInput;
    }
    AudioBufferList in, out;
    in.mNumberBuffers = out.mNumberBuffers = 2;
    // One channel per buffer, sized in bytes: 512 frames of 4-byte floats make 2048.
    in.mBuffers[0] = {1, kCycle * 4, left.data()};
    in.mBuffers[1] = {1, kCycle * 4, right.data()};
    out.mBuffers[0] = {1, kCycle * 4, outLeft.data()};
    out.mBuffers[1] = {1, kCycle * 4, outRight.data()};
    kernel.inBufferListPtr = &in;
    kernel.outBufferListPtr = &out;
    AudioTimeStamp timestamp{};
    for (auto _ : state) {
        // 44100 / 512 is 86.1, so the loop makes 87 calls and renders 44,544 frames, slightly over
        // one second.
        for (uint32_t done = 0; done < uint32_t(kRate); done += kCycle) {
            kernel.processWithEvents(&timestamp, kCycle, nullptr);
            // The sample time is not reset between iterations, so the kernel sees one unbroken
            // stretch of time.
            timestamp.mSampleTime += kCycle;
        }
        benchmark::DoNotOptimize(outLeft.data());
    }
}

void tremoloAtDepth(benchmark::State &state, float depth)
{
    auto kernel = createTremoloDSP(2, kRate);
    const SXTable table(SXTableType::positiveSine);
    // The waveform is sized first, then filled value by value, all before init. The depth is set
    // last, so init cannot overwrite it.
    kernel->setupWaveform(uint32_t(table.count()));
    for (int64_t i = 0; i < table.count(); ++i) {
        kernel->setWaveformValue(uint32_t(i), table[i]);
    }
    kernel->init(2, kRate);
    kernel->setParameter(SXTremoloDSP::depth, depth, true);
    renderSecond(state, *kernel);
}
void tremolo(benchmark::State &state) { tremoloAtDepth(state, 1.0f); }
// The piano's default: the input passes, the phase moves on a cycle at a time.
void tremoloAtDepthZero(benchmark::State &state) { tremoloAtDepth(state, 0.0f); }

void bitCrusher(benchmark::State &state)
{
    auto kernel = createBitCrusherDSP(2, kRate);
    renderSecond(state, *kernel);
}

void costelloReverb(benchmark::State &state)
{
    auto kernel = createCostelloReverbDSP(2, kRate);
    renderSecond(state, *kernel);
}

void costelloReverbSilentInput(benchmark::State &state)
{
    auto kernel = createCostelloReverbDSP(2, kRate);
    renderSecond(state, *kernel, true);
}

void guitarProcessor(benchmark::State &state)
{
    // Built directly on the stack and not by a create function, so init and reset are called by
    // hand before rendering.
    SXTarkelGuitarProcessorDSPKernel kernel;
    kernel.init(2, kRate);
    kernel.reset();
    renderSecond(state, kernel);
}

// Common body of chorus and flanger, which differ only in the kernel they hand over. It owns that
// kernel and frees it on return.
void modulatedDelay(benchmark::State &state, std::unique_ptr<SXModulatedDelayDSP> kernel)
{
    kernel->init(2, kRate);
    kernel->setParameter(SXModulatedDelayDSP::feedbackAddress, 0.5f, true);
    renderSecond(state, *kernel);
}
void chorus(benchmark::State &state) { modulatedDelay(state, createChorusDSP(2, kRate)); }
void flanger(benchmark::State &state) { modulatedDelay(state, createFlangerDSP(2, kRate)); }

void stereoDelay(benchmark::State &state)
{
    auto kernel = createStereoDelayDSP(2, kRate);
    kernel->setParameter(SXStereoDelayDSP::timeAddress, 0.3f, true);
    kernel->setParameter(SXStereoDelayDSP::feedbackAddress, 0.5f, true);
    kernel->setParameter(SXStereoDelayDSP::pingPongAddress, 1.0f, true);
    renderSecond(state, *kernel);
}

} // namespace

// An iteration is about one second of sound, so 1,000 microseconds here means roughly a thousandth
// of real time.
BENCHMARK(chorus)->Unit(benchmark::kMicrosecond);
BENCHMARK(flanger)->Unit(benchmark::kMicrosecond);
BENCHMARK(stereoDelay)->Unit(benchmark::kMicrosecond);
BENCHMARK(tremolo)->Unit(benchmark::kMicrosecond);
BENCHMARK(tremoloAtDepthZero)->Unit(benchmark::kMicrosecond);
BENCHMARK(bitCrusher)->Unit(benchmark::kMicrosecond);
BENCHMARK(costelloReverb)->Unit(benchmark::kMicrosecond);
BENCHMARK(costelloReverbSilentInput)->Unit(benchmark::kMicrosecond);
BENCHMARK(guitarProcessor)->Unit(benchmark::kMicrosecond);
