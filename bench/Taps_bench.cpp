// Render-side cost of the taps, ns per stereo frame at 48 kHz in 480-frame renders: the lazy
// tap's producer queueing each render (and dropping the oldest once full), and an automated
// fader whose timeline scans none or 100 pending points before every render.

#include "Platform/AVFoundation/AVAudioEngine.hpp"
#include "Sonorix/Internals/SXManager.hpp"
#include "Sonorix/Internals/SXSettings.hpp"
#include "Sonorix/Nodes/Mixing/SXFader.hpp"
#include "Sonorix/Taps/SXLazyTap.hpp"
#include "bench/DSP/PerSampleBench.hpp"

#include <array>

namespace {

using sxbench::kBlockFrames;
using sxbench::kSampleRate;

class StereoUnit : public AUAudioUnit {
  public:
    StereoUnit()
    {
        outputs_ = std::make_shared<AUAudioUnitBusArray>(
            *this, AUAudioUnitBusType::output,
            std::vector{AUAudioUnitBus::make(AVAudioFormat(kSampleRate, 2))});
    }
    std::shared_ptr<AUAudioUnitBusArray> outputBusses() override { return outputs_; }

  private:
    std::shared_ptr<AUAudioUnitBusArray> outputs_;
};

void LazyTapProducer(benchmark::State &state)
{
    const auto unit = AUAudioUnit::make<StereoUnit>(AudioComponentDescription{});
    const auto tap = SXLazyTap::make(std::shared_ptr<AUAudioUnit>(unit), 1.0);
    const SXRenderNotifyBlock produce = tap->renderNotifyBlock();
    std::array<float, kBlockFrames> left = sxbench::noiseBlock(), right = sxbench::noiseBlock();
    AudioBufferList list;
    list.mNumberBuffers = 2;
    list.mBuffers[0] = {1, std::uint32_t(kBlockFrames * 4), left.data()};
    list.mBuffers[1] = {1, std::uint32_t(kBlockFrames * 4), right.data()};
    AudioTimeStamp stamp;
    stamp.mFlags = kAudioTimeStampSampleTimeValid;
    for (auto _ : state) {
        AudioUnitRenderActionFlags flags = kAudioUnitRenderAction_PostRender;
        produce(&flags, &stamp, 0, std::uint32_t(kBlockFrames), &list);
        stamp.mSampleTime += double(kBlockFrames);
        benchmark::ClobberMemory();
    }
    sxbench::reportPerSample(state);
}
BENCHMARK(LazyTapProducer);

void AutomatedFader(benchmark::State &state)
{
    SXSettings::setAudioFormat(AVAudioFormat(kSampleRate, 2));
    SXManager::setEngine(AVAudioEngine::make());
    const auto fader = SXFader::make();
    SXManager::setOutput(fader);
    const auto engine = SXManager::engine();
    engine->enableManualRenderingMode(AVAudioEngineManualRenderingMode::offline, SXSettings::audioFormat(),
                                      AVAudioFrameCount(kBlockFrames));
    engine->start();
    fader->start();
    // Far ahead: every render scans them all and schedules none.
    for (int k = 0; k < state.range(0) / 5; ++k) {
        fader->addAutomationPoint(0.5, std::int64_t(1) << 40, 0, 256, 3.0, 0.5, 10);
    }
    fader->startAutomation(std::nullopt, std::nullopt);
    auto buffer = AVAudioPCMBuffer::make(SXSettings::audioFormat(), AVAudioFrameCount(kBlockFrames));
    for (auto _ : state) {
        engine->renderOffline(AVAudioFrameCount(kBlockFrames), *buffer);
        benchmark::DoNotOptimize(buffer->floatChannelData()[0][0]);
    }
    sxbench::reportPerSample(state);
    fader->stopAutomation();
    engine->stop();
    SXManager::setOutput(nullptr);
}
// Argument: pending points (five a call: taper, skew, offset and both gains).
BENCHMARK(AutomatedFader)->Arg(0)->Arg(100);

} // namespace
