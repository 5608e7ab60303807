// Cost of the audio-unit render path: the host render block with scheduled parameter events
// merged into each cycle, through a kernel-backed unit, for one second at 48 kHz in
// 512-frame cycles.

#include "Sonorix/Core/SXAudioUnitBase.hpp"

#include <benchmark/benchmark.h>
#include <vector>

namespace {

// The gain is the kernel's only state of its own, and each sample costs one multiply, so little of
// the measured time is spent here.
struct GainKernel : SXDSPBase {
    float gain = 1.0f;
    void process(uint32_t frames, uint32_t offset) noexcept override
    {
        for (int32_t c = 0; c < channels; ++c) {
            // The offset is added after the cast to float, so it counts frames. A call for part of
            // a cycle touches only frames offset to offset + frames - 1.
            const auto *in = static_cast<const float *>(inBufferListPtr->mBuffers[c].mData) + offset;
            auto *out = static_cast<float *>(outBufferListPtr->mBuffers[c].mData) + offset;
            for (uint32_t i = 0; i < frames; ++i) {
                out[i] = gain * in[i];
            }
        }
    }
    // The first and last arguments are ignored: the gain jumps to the new value in one step.
    void startRamp(uint64_t, float value, uint32_t) noexcept override { gain = value; }
};

class GainUnit : public SXAudioUnitBase {
  public:
    // True holds because out[i] depends on in[i] alone, so both may be the same memory.
    bool canProcessInPlace() const override { return true; }

  protected:
    std::unique_ptr<SXDSPBase> initDSP(double rate, uint32_t channels) override
    {
        auto kernel = std::make_unique<GainKernel>();
        kernel->init(int32_t(channels), rate);
        return kernel;
    }
};

void renderSecond(benchmark::State &state)
{
    const auto eventsPerCycle = int(state.range(0));
    constexpr AUAudioFrameCount frames = 512;
    auto unit = AUAudioUnit::make<GainUnit>({kAudioUnitType_Effect, 1, 1, 0, 0});
    (*unit->inputBusses())[0]->setFormat(AVAudioFormat(48000, 2));
    (*unit->outputBusses())[0]->setFormat(AVAudioFormat(48000, 2));
    // Both busses have their formats by now; they can't be changed once render resources are
    // allocated.
    unit->allocateRenderResources();
    AURenderPullInputBlock pull = [](AudioUnitRenderActionFlags *, const AudioTimeStamp *,
                                     AUAudioFrameCount n, std::int64_t, AudioBufferList *list) -> OSStatus {
        for (auto &buffer : *list) {
            std::fill_n(static_cast<float *>(buffer.mData), n, 0.25f);
        }
        return noErr;
    };
    for (auto _ : state) {
        // Integer division gives 93 cycles, or 47616 frames, so an iteration renders just under a
        // second.
        for (int cycle = 0; cycle < 48000 / int(frames); ++cycle) {
            for (int e = 0; e < eventsPerCycle; ++e) {
                // The events are spread evenly over the cycle: 16 of them land 32 frames apart, at
                // 0, 32 … 480. With 0 events the loop body never runs, so the division by zero is
                // never reached.
                unit->scheduleParameterBlock()(AUEventSampleTimeImmediate + e * (frames / eventsPerCycle), 0,
                                               0, 0.5f);
            }
            AudioBufferList out;
            out.mNumberBuffers = 2;
            AudioTimeStamp t;
            t.mSampleTime = double(cycle) * frames;
            AudioUnitRenderActionFlags flags = 0;
            benchmark::DoNotOptimize(unit->renderBlock()(&flags, &t, frames, 0, &out, pull));
        }
    }
}
BENCHMARK(renderSecond)->Arg(0)->Arg(1)->Arg(16)->Unit(benchmark::kMicrosecond);

} // namespace
