#pragma once

// The audio units that carry their kernel inline (a DSPKernel with ParameterRampers, held by
// value): they buffer their own input bus, render in place through the kernel's event walk,
// and refuse unequal input and output channel counts. Before the first allocation the kernel
// takes values through the unit's direct setters; from then on tree changes arrive as ramps
// scheduled at the next cycle. A unit of the family builds its tree in createParameters:
//
//     void createParameters() override
//     {
//         setUpKernelAndInputBus();
//         publishParameters({ …parameters, their values set… });
//     }
//
// The kernel provides init, reset, destroy, start, stop, the atomic flags `started` and
// `resetted`, setParameter(address, value), getParameter(address) and the DSPKernel walk.

#include "Platform/AudioToolbox/AudioUnitError.hpp"
#include "Sonorix/Core/AUParameterTree+Sonorix.hpp"
#include "Sonorix/Core/BufferedBus.hpp"
#include "Sonorix/Core/SXAudioUnit.hpp"
#include "Sonorix/Core/SXKernelParameterTree.hpp"
#include "Sonorix/Internals/SXSettings.hpp"

#include <memory>
#include <vector>

template <class Kernel> class SXInlineKernelAudioUnit : public SXAudioUnit {
  public:
    /// Refuses (-10875) input and output buses of different channel counts.
    void allocateRenderResources() override
    {
        SXAudioUnit::allocateRenderResources();
        const AVAudioFormat &output = outputBus->format();
        if (output.channelCount() != inputBus_.bus->format().channelCount()) {
            setRenderResourcesAllocated(false);
            throwOSStatusError(kAudioUnitErr_FailedInitialization, "input and output channel counts differ");
        }
        inputBus_.allocateBuffer(maximumFramesToRender());
        kernel_.init(int32_t(output.channelCount()), output.sampleRate());
        kernel_.reset();
    }

    void deallocateRenderResources() override
    {
        SXAudioUnit::deallocateRenderResources();
        kernel_.destroy();
        inputBus_.deallocateBuffer();
    }

    AUInternalRenderBlock internalRenderBlock() override
    {
        return [this](AudioUnitRenderActionFlags *, const AudioTimeStamp *timestamp,
                      AUAudioFrameCount frameCount, std::int64_t, AudioBufferList *outputData,
                      const AURenderEvent *events, const AURenderPullInputBlock &pullInputBlock) -> OSStatus {
            // The input's flags are its own: a silent input does not make this output silent.
            AudioUnitRenderActionFlags pullFlags = 0;
            const OSStatus status =
                inputBus_.pullInputAudio(&pullFlags, timestamp, frameCount, 0, pullInputBlock);
            if (status != noErr) {
                return status;
            }
            AudioBufferList *input = inputBus_.mutableAudioBufferList;
            if (outputData->mNumberBuffers > 0 && outputData->mBuffers[0].mData == nullptr) {
                // In place: the output is the input bus's storage.
                for (uint32_t i = 0; i < outputData->mNumberBuffers && i < input->mNumberBuffers; ++i) {
                    outputData->mBuffers[i].mData = input->mBuffers[i].mData;
                    outputData->mBuffers[i].mDataByteSize = input->mBuffers[i].mDataByteSize;
                }
            }
            kernel_.outBufferListPtr = outputData;
            kernel_.inBufferListPtr = input;
            kernel_.processWithEvents(timestamp, frameCount, events);
            return noErr;
        };
    }
    bool canProcessInPlace() const override { return true; }

    void start() override { kernel_.start(); }
    void stop() override { kernel_.stop(); }
    bool isPlaying() const override { return kernel_.started.load(std::memory_order_relaxed); }
    /// True from the first allocation on.
    bool isSetUp() const override { return kernel_.resetted.load(std::memory_order_acquire); }
    bool shouldBypassEffect() const override { return !isPlaying(); }
    void setShouldBypassEffect(bool bypass) override
    {
        if (bypass) {
            kernel_.stop();
        } else {
            kernel_.start();
        }
    }

    const Kernel &kernel() const noexcept { return kernel_; }

  protected:
    /// The ramp duration and default format from the settings, the kernel initialised with
    /// them, and the input bus (at most 8 channels) published.
    void setUpKernelAndInputBus()
    {
        setRampDuration(SXSettings::rampDuration());
        defaultFormat = AVAudioFormat(SXSettings::sampleRate(), SXSettings::channelCount());
        kernel_.init(int32_t(defaultFormat->channelCount()), defaultFormat->sampleRate());
        inputBus_.initBus(*defaultFormat, 8);
        inputBusArray = std::make_shared<AUAudioUnitBusArray>(*this, AUAudioUnitBusType::input,
                                                              std::vector{inputBus_.bus});
    }

    /// Hands each parameter's value to the kernel, then installs the tree, whose changes and
    /// reads go to the kernel until the first allocation installs the ramp.
    void publishParameters(const std::vector<std::shared_ptr<AUParameter>> &parameters)
    {
        publishKernelParameters(*this, &SXInlineKernelAudioUnit::kernel_, parameters);
    }

    Kernel kernel_;
    BufferedInputBus inputBus_;
};
