// Cost of the effect kernels over DSP modules, in time per stereo frame at 48 kHz (512-frame
// cycles), each beside its bare modules computing the same frames: the difference is what the
// kernel adds (ramps, parameter hand-over, bypass test, channel dispatch).

#include "Sonorix/DSP/FunctionTable.hpp"
#include "Sonorix/DSP/SampleReaders.hpp"
#include "Sonorix/Nodes/Effects/Distortion/SXClipperDSP.hpp"
#include "Sonorix/Nodes/Effects/Distortion/SXTanhDistortionDSP.hpp"
#include "Sonorix/Nodes/Effects/Dynamics/SXDynamicRangeCompressorDSP.hpp"
#include "Sonorix/Nodes/Effects/Dynamics/SXFerocelCompressorDSPKernel.hpp"
#include "Sonorix/Nodes/Effects/SXAmplitudeEnvelopeDSP.hpp"
#include "Sonorix/Nodes/Effects/SXAutoWahDSP.hpp"
#include "Sonorix/Nodes/Effects/SXChowningReverbDSP.hpp"
#include "Sonorix/Nodes/Effects/SXCombFilterReverbDSP.hpp"
#include "Sonorix/Nodes/Effects/SXConvolutionDSP.hpp"
#include "Sonorix/Nodes/Effects/SXFlatFrequencyResponseReverbDSP.hpp"
#include "Sonorix/Nodes/Effects/SXPhaserDSP.hpp"
#include "Sonorix/Nodes/Effects/SXPitchShifterDSP.hpp"
#include "Sonorix/Nodes/Effects/SXVariableDelayDSP.hpp"
#include "Sonorix/Nodes/Effects/SXZitaReverbDSP.hpp"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

constexpr double kRate = 48000.0;
constexpr uint32_t kCycle = 512;
// One iteration renders 16 × 512 = 8,192 frames, about 171 ms of audio.
constexpr uint32_t kCycles = 16;

// Input shared by the kernel and bare versions, so both sides of a pair process the same samples.
// The channels differ in pitch and level. Every cycle replays the same 512 frames, and the sines
// do not complete whole periods in them, so the signal jumps at each cycle boundary, equally for
// both sides.
struct Stereo {
    std::vector<float> left, right, outLeft, outRight;
    Stereo() : left(kCycle), right(kCycle), outLeft(kCycle), outRight(kCycle)
    {
        for (uint32_t i = 0; i < kCycle; ++i) {
            left[i] = float(0.5 * std::sin(0.05 * i));
            right[i] = float(0.4 * std::sin(0.031 * i));
        }
    }
};

// Reports time per frame. The invariant-rate flag multiplies the 8,192 frames by the iteration
// count and divides by the elapsed time, and kInvert turns frames per second into seconds per
// frame. For example, 1,000 iterations in 0.8192 s are 8,192,000 frames, or 10 million per second,
// shown as 100 ns.
void perFrame(benchmark::State &state)
{
    state.counters["per_frame"] =
        benchmark::Counter(double(kCycle) * kCycles,
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Drives a kernel through its normal entry point, with no events. The buffer lists are locals and
// the kernel keeps pointers to them after the return, so it must be given new lists before it
// renders again.
template <class Kernel> void renderKernel(benchmark::State &state, Kernel &kernel)
{
    Stereo s;
    AudioBufferList in, out;
    in.mNumberBuffers = out.mNumberBuffers = 2;
    in.mBuffers[0] = {1, kCycle * 4, s.left.data()};
    in.mBuffers[1] = {1, kCycle * 4, s.right.data()};
    out.mBuffers[0] = {1, kCycle * 4, s.outLeft.data()};
    out.mBuffers[1] = {1, kCycle * 4, s.outRight.data()};
    kernel.inBufferListPtr = &in;
    kernel.outBufferListPtr = &out;
    AudioTimeStamp timestamp{};
    for (auto _ : state) {
        for (uint32_t k = 0; k < kCycles; ++k) {
            kernel.processWithEvents(&timestamp, kCycle, nullptr);
            timestamp.mSampleTime += kCycle;
        }
        benchmark::DoNotOptimize(s.outLeft.data());
    }
    perFrame(state);
}

/// The same frames through two bare instances of a mono module kind, at the kernel's defaults.
template <class Module, std::size_t N>
void renderBareMono(benchmark::State &state, const std::array<SXParameterInfo, N> &table,
                    float constant = 0.0f)
{
    sp_data *sp = nullptr;
    sp_create(&sp);
    // Set before the modules are made, so that anything they derive from the rate at creation uses
    // 48 kHz.
    sp->sample_rate = int(kRate);
    // A mono module carries its own running state, so each channel needs its own instance; sharing
    // one would mix the histories of left and right.
    auto *left = sx::detail::makeModule<Module>(sp, constant);
    auto *right = sx::detail::makeModule<Module>(sp, constant);
    // The defaults are applied once, outside the timed loop, so the bare figure holds no parameter
    // handling. That cost shows up only on the kernel side.
    const auto values = sx::detail::defaults(table);
    Module::apply(*left, values.data());
    Module::apply(*right, values.data());
    Stereo s;
    for (auto _ : state) {
        for (uint32_t k = 0; k < kCycles; ++k) {
            for (uint32_t i = 0; i < kCycle; ++i) {
                Module::compute(sp, left, &s.left[i], &s.outLeft[i]);
                Module::compute(sp, right, &s.right[i], &s.outRight[i]);
            }
        }
        benchmark::DoNotOptimize(s.outLeft.data());
    }
    perFrame(state);
    // The modules go before the sp_data they were created with.
    Module::destroy(&left);
    Module::destroy(&right);
    sp_destroy(&sp);
}

// Counterpart of renderBareMono for modules that take both inputs and write both outputs in one
// call, so a single instance serves the two channels.
template <class Module, std::size_t N>
void renderBareStereo(benchmark::State &state, const std::array<SXParameterInfo, N> &table)
{
    sp_data *sp = nullptr;
    sp_create(&sp);
    sp->sample_rate = int(kRate);
    auto *module = sx::detail::makeModule<Module>(sp, 0.0f);
    const auto values = sx::detail::defaults(table);
    Module::apply(*module, values.data());
    Stereo s;
    for (auto _ : state) {
        for (uint32_t k = 0; k < kCycles; ++k) {
            for (uint32_t i = 0; i < kCycle; ++i) {
                Module::compute(sp, module, &s.left[i], &s.right[i], &s.outLeft[i], &s.outRight[i]);
            }
        }
        benchmark::DoNotOptimize(s.outLeft.data());
    }
    perFrame(state);
    Module::destroy(&module);
    sp_destroy(&sp);
}

// The factory is a template argument, so each one yields its own benchmark function with the plain
// signature the library registers. No parameter is set here: the comparison with the bare version
// relies on the factory's kernel starting at the same defaults as the parameter table.
template <std::unique_ptr<SXDSPBase> (*Create)(int32_t, double)> void kernel(benchmark::State &state)
{
    auto k = Create(2, kRate);
    renderKernel(state, *k);
}

// The wrappers from here to zitaReverbBare tie a module to its parameter table. Their names
// matter: SX_KERNEL_PAIR finds each one by adding Bare to the name of the pair.
void pitchShifterBare(benchmark::State &s)
{
    renderBareMono<SXPitchShiftModule>(s, SXPitchShifterParameters);
}
void dynamicRangeCompressorBare(benchmark::State &s)
{
    renderBareMono<SXCompressorModule>(s, SXDynamicRangeCompressorParameters);
}
void tanhDistortionBare(benchmark::State &s)
{
    renderBareMono<SXTanhDistortionModule>(s, SXTanhDistortionParameters);
}
void clipperBare(benchmark::State &s)
{
    renderBareMono<SXClipModule>(s, SXClipperParameters);
}
void autoWahBare(benchmark::State &s)
{
    renderBareMono<SXAutoWahModule>(s, SXAutoWahParameters);
}
void variableDelayBare(benchmark::State &s)
{
    // Some modules take a value at creation that is not in the parameter table. It is passed here;
    // the others get 0.
    renderBareMono<SXVariableDelayModule>(s, SXVariableDelayParameters,
                                          SXVariableDelayModule::defaultConstant);
}
void chowningReverbBare(benchmark::State &s)
{
    // This module has no parameters, so an empty table stands in and N is deduced as 0.
    renderBareMono<SXChowningModule>(s, std::array<SXParameterInfo, 0>{});
}
void combFilterReverbBare(benchmark::State &s)
{
    renderBareMono<SXCombModule>(s, SXCombFilterReverbParameters, SXCombModule::defaultConstant);
}
void flatFrequencyResponseReverbBare(benchmark::State &s)
{
    renderBareMono<SXAllpassModule>(s, SXFlatFrequencyResponseReverbParameters,
                                    SXAllpassModule::defaultConstant);
}
void phaserBare(benchmark::State &s)
{
    renderBareStereo<SXPhaserModule>(s, SXPhaserParameters);
}
void zitaReverbBare(benchmark::State &s)
{
    renderBareStereo<SXZitaModule>(s, SXZitaReverbParameters);
}

/// A 1,024-frame response in 256-frame partitions.
std::vector<float> benchResponse()
{
    std::vector<float> ir(1024);
    for (std::size_t i = 0; i < ir.size(); ++i) {
        // A sine under a decay that falls to 1/e every 200 frames, down to about 0.006 at the last
        // one. The values depend only on the index, so both convolution benchmarks get an
        // identical response.
        ir[i] = float(std::exp(-double(i) / 200.0) * std::sin(1.3 * double(i)));
    }
    return ir;
}

void convolution(benchmark::State &state)
{
    auto k = createConvolutionDSP(2, kRate);
    auto ir = benchResponse();
    // The partition length and the response have to be in place before initConvolutionEngine,
    // which takes no arguments and so can work only from what was set earlier. The 1,024 frames
    // make four partitions of 256.
    k->setPartitionLength(256);
    k->setUpTable(ir.data(), uint32_t(ir.size()));
    k->initConvolutionEngine();
    renderKernel(state, *k);
}

void convolutionBare(benchmark::State &state)
{
    sp_data *sp = nullptr;
    sp_create(&sp);
    sp->sample_rate = int(kRate);
    auto ir = benchResponse();
    sp_ftbl *table = nullptr;
    // One table serves both convolvers, which is why it is destroyed only after the two of them.
    sp_ftbl_create(sp, &table, ir.size());
    std::copy(ir.begin(), ir.end(), table->table);
    sp_conv *left = nullptr, *right = nullptr;
    sp_conv_create(&left);
    sp_conv_create(&right);
    sp_conv_init(sp, left, table, 256);
    sp_conv_init(sp, right, table, 256);
    Stereo s;
    for (auto _ : state) {
        for (uint32_t k = 0; k < kCycles; ++k) {
            for (uint32_t i = 0; i < kCycle; ++i) {
                sp_conv_compute(sp, left, &s.left[i], &s.outLeft[i]);
                // The output scaling is done inside the loop, so this multiplication is part of
                // the bare figure.
                s.outLeft[i] *= 0.05f;
                sp_conv_compute(sp, right, &s.right[i], &s.outRight[i]);
                s.outRight[i] *= 0.05f;
            }
        }
        benchmark::DoNotOptimize(s.outLeft.data());
    }
    perFrame(state);
    sp_conv_destroy(&left);
    sp_conv_destroy(&right);
    sp_ftbl_destroy(&table);
    sp_destroy(&sp);
}

void amplitudeEnvelope(benchmark::State &state)
{
    auto k = createAmplitudeEnvelopeDSP(2, kRate);
    k->reset();
    // The envelope is started once, before timing; the bare version gets the same effect from a
    // gate held at 1.
    k->start();
    renderKernel(state, *k);
}

void amplitudeEnvelopeBare(benchmark::State &state)
{
    sp_data *sp = nullptr;
    sp_create(&sp);
    sp->sample_rate = int(kRate);
    sp_adsr *envelope = nullptr;
    sp_adsr_create(&envelope);
    sp_adsr_init(sp, envelope);
    // The gate never drops, so the envelope goes through attack and decay once and then stays in
    // sustain, where a long run spends nearly all of its time.
    float gate = 1.0f, value = 0.0f;
    Stereo s;
    for (auto _ : state) {
        for (uint32_t k = 0; k < kCycles; ++k) {
            for (uint32_t i = 0; i < kCycle; ++i) {
                // One envelope value per frame is applied to both channels, so the envelope
                // advances once per frame and not once per sample.
                sp_adsr_compute(sp, envelope, &gate, &value);
                s.outLeft[i] = s.left[i] * value;
                s.outRight[i] = s.right[i] * value;
            }
        }
        benchmark::DoNotOptimize(s.outLeft.data());
    }
    perFrame(state);
    sp_adsr_destroy(&envelope);
    sp_destroy(&sp);
}

void ferocelCompressor(benchmark::State &state)
{
    SXFerocelCompressorDSPKernel k;
    k.init(2, kRate);
    k.reset();
    // Ratio and threshold are set after reset and must match the 4 and -20 given to the bare
    // compressors, or the pair would no longer compute the same thing.
    k.setRatio(4.0f);
    k.setThreshold(-20.0f);
    renderKernel(state, k);
}

void ferocelCompressorBare(benchmark::State &state)
{
    Compressor left(-20.0f, 4.0f, 20.0f, 20.0f, int32_t(kRate)),
        right(-20.0f, 4.0f, 20.0f, 20.0f, int32_t(kRate));
    RageProcessor leftRage{int32_t(kRate)}, rightRage{int32_t(kRate)};
    Stereo s;
    for (auto _ : state) {
        for (uint32_t k = 0; k < kCycles; ++k) {
            for (uint32_t i = 0; i < kCycle; ++i) {
                // The rage stage feeds the compressor, and each channel has its own instance of
                // both because they keep state between samples.
                s.outLeft[i] = left.Process(leftRage.doRage(s.left[i], 0.1f, 0.1f), false, 1.0f);
                s.outRight[i] = right.Process(rightRage.doRage(s.right[i], 0.1f, 0.1f), false, 1.0f);
            }
        }
        benchmark::DoNotOptimize(s.outLeft.data());
    }
    perFrame(state);
}

} // namespace

// Registers a kernel and its bare partner next to each other in the results.
// SX_KERNEL_PAIR(clipper, createClipperDSP) registers kernel<createClipperDSP> under the name
// clipper, followed by the function clipperBare. A pair without a matching Bare function does not
// compile.
#define SX_KERNEL_PAIR(name, create)                                                                         \
    BENCHMARK_TEMPLATE(kernel, create)->Name(#name);                                                         \
    BENCHMARK(name##Bare)

SX_KERNEL_PAIR(pitchShifter, createPitchShifterDSP);
SX_KERNEL_PAIR(dynamicRangeCompressor, createDynamicRangeCompressorDSP);
SX_KERNEL_PAIR(tanhDistortion, createTanhDistortionDSP);
SX_KERNEL_PAIR(clipper, createClipperDSP);
SX_KERNEL_PAIR(autoWah, createAutoWahDSP);
SX_KERNEL_PAIR(variableDelay, createVariableDelayDSP);
SX_KERNEL_PAIR(chowningReverb, createChowningReverbDSP);
SX_KERNEL_PAIR(combFilterReverb, createCombFilterReverbDSP);
SX_KERNEL_PAIR(flatFrequencyResponseReverb, createFlatFrequencyResponseReverbDSP);
SX_KERNEL_PAIR(phaser, createPhaserDSP);
SX_KERNEL_PAIR(zitaReverb, createZitaReverbDSP);
// These are registered by hand because their kernels need more than a call to a factory: a
// response to load, an envelope to start, or settings applied to a kernel built in place.
BENCHMARK(convolution);
BENCHMARK(convolutionBare);
BENCHMARK(amplitudeEnvelope);
BENCHMARK(amplitudeEnvelopeBare);
BENCHMARK(ferocelCompressor);
BENCHMARK(ferocelCompressorBare);
