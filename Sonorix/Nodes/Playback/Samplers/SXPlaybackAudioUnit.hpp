#pragma once

// The units of the file-playing kernels (wave table, disk streamer): generators of the
// SXAudioUnit family with a buffered output bus of at most two channels, the play range,
// one-shot range, loop region and callbacks as properties, and a render block that brackets
// every call so that material and callbacks can be replaced while the engine runs. Before the
// first allocation tree changes go to the kernel's rampers as UI values; from then on they
// arrive as ramps.
//
// The kernel provides init, reset, start, stop, isPlaying, isSetUp, size, normalizedPosition,
// beginCycle, endCycle, setParameter, getParameter, `region`, `callbacks` and the DSPKernel walk.

#include "Sonorix/Core/AUParameterTree+Sonorix.hpp"
#include "Sonorix/Core/BufferedBus.hpp"
#include "Sonorix/Core/SXAudioUnit.hpp"
#include "Sonorix/Core/SXKernelParameterTree.hpp"
#include "Sonorix/Internals/SXSettings.hpp"

#include <functional>
#include <memory>
#include <vector>

template <class Kernel> class SXPlaybackAudioUnit : public SXAudioUnit {
  public:
    using Callback = std::function<void()>;

    void setStartPoint(float value) noexcept { kernel_.region.startPoint.store(value); }
    void setEndPoint(float value) noexcept { kernel_.region.endPoint.store(value); }
    /// Also puts the one-shot point in use until the play ends or stops.
    void setTempStartPoint(float value) noexcept { kernel_.region.setTempStartPoint(value); }
    void setTempEndPoint(float value) noexcept { kernel_.region.setTempEndPoint(value); }
    void setLoopStartPoint(float value) noexcept { kernel_.region.loopStartPoint.store(value); }
    void setLoopEndPoint(float value) noexcept { kernel_.region.loopEndPoint.store(value); }
    void setLoop(bool on) noexcept { kernel_.region.loop.store(on); }
    float startPoint() const noexcept { return kernel_.region.startPoint.load(); }
    float endPoint() const noexcept { return kernel_.region.endPoint.load(); }
    float tempStartPoint() const noexcept { return kernel_.region.tempStartPoint.load(); }
    float tempEndPoint() const noexcept { return kernel_.region.tempEndPoint.load(); }
    float loopStartPoint() const noexcept { return kernel_.region.loopStartPoint.load(); }
    float loopEndPoint() const noexcept { return kernel_.region.loopEndPoint.load(); }
    bool loop() const noexcept { return kernel_.region.loop.load(); }

    /// Completion and loop callbacks run on the render thread, inside the render call; the
    /// load completion on the loading thread.
    void setCompletionHandler(Callback callback)
    {
        kernel_.callbacks.setCompletionHandler(std::move(callback));
    }
    void setLoopCallback(Callback callback) { kernel_.callbacks.setLoopCallback(std::move(callback)); }
    void setLoadCompletionHandler(Callback callback)
    {
        kernel_.callbacks.setLoadCompletionHandler(std::move(callback));
    }

    /// Frames of the material.
    int32_t size() const noexcept { return int32_t(kernel_.size()); }
    double position() const noexcept { return kernel_.normalizedPosition(); }

    void start() override { kernel_.start(); }
    void stop() override { kernel_.stop(); }
    bool isPlaying() const override { return kernel_.isPlaying(); }
    bool isSetUp() const override { return kernel_.isSetUp(); }
    bool shouldBypassEffect() const override { return !isPlaying(); }
    void setShouldBypassEffect(bool bypass) override
    {
        if (bypass) {
            kernel_.stop();
        } else {
            kernel_.start();
        }
    }

    void allocateRenderResources() override
    {
        SXAudioUnit::allocateRenderResources();
        outputBusBuffer_.allocateBuffer(maximumFramesToRender());
        kernel_.init(int32_t(outputBus->format().channelCount()), outputBus->format().sampleRate());
        kernel_.reset();
    }
    void deallocateRenderResources() override
    {
        outputBusBuffer_.deallocateBuffer();
        SXAudioUnit::deallocateRenderResources();
    }
    AUInternalRenderBlock internalRenderBlock() override
    {
        return [this](AudioUnitRenderActionFlags *, const AudioTimeStamp *timestamp, AUAudioFrameCount frames,
                      std::int64_t, AudioBufferList *output, const AURenderEvent *events,
                      const AURenderPullInputBlock &) -> OSStatus {
            outputBusBuffer_.setUpOutputBufferList(output, frames, true);
            kernel_.outBufferListPtr = output;
            kernel_.beginCycle();
            kernel_.processWithEvents(timestamp, frames, events);
            kernel_.endCycle();
            if constexpr (requires { kernel_.renderStatus(); }) {
                return kernel_.renderStatus();
            }
            return noErr;
        };
    }

    const Kernel &kernel() const noexcept { return kernel_; }

  protected:
    /// The ramp duration and default format from the settings, the kernel initialised with
    /// them, and the output bus buffer (at most 2 channels).
    void setUpKernelAndOutputBus()
    {
        setRampDuration(SXSettings::rampDuration());
        defaultFormat = AVAudioFormat(SXSettings::sampleRate(), SXSettings::channelCount());
        kernel_.init(int32_t(defaultFormat->channelCount()), defaultFormat->sampleRate());
        outputBusBuffer_.initBus(*defaultFormat, 2);
    }

    /// Hands each parameter's value to the kernel, then installs the tree.
    void publishParameters(const std::vector<std::shared_ptr<AUParameter>> &parameters)
    {
        publishKernelParameters(*this, &SXPlaybackAudioUnit::kernel_, parameters);
    }

    Kernel kernel_;
    BufferedOutputBus outputBusBuffer_;
};
