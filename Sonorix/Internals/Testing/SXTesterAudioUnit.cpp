/*
 * Hosts the kernel between an input bus and the output buffers the caller supplies.
 * createParameters() sets up bus and kernel from the settings, and allocateRenderResources()
 * initialises the kernel again with the actual output format. Each render pulls the input, hands
 * the kernel both buffer lists and lets it process frames and events. Releasing resources also
 * drops the kernel's record, so setSamples() must run again before more values are collected.
 */
#include "Sonorix/Internals/Testing/SXTesterAudioUnit.hpp"

#include "Sonorix/Internals/SXSettings.hpp"

void SXTesterAudioUnit::createParameters()
{
    setRampDuration(SXSettings::rampDuration());
    defaultFormat = AVAudioFormat(SXSettings::sampleRate(), SXSettings::channelCount());
    kernel_.init(int32_t(defaultFormat->channelCount()), defaultFormat->sampleRate());
    inputBus_.initBus(*defaultFormat, 8);
    inputBusArray =
        std::make_shared<AUAudioUnitBusArray>(*this, AUAudioUnitBusType::input, std::vector{inputBus_.bus});
    // The unit has no parameters, so the tree is empty, writes are ignored and reads give 0.
    auto tree = AUParameterTree::createTree({});
    tree->setImplementorValueObserver([](AUParameter &, AUValue) {});
    tree->setImplementorValueProvider([](AUParameter &) { return 0.0f; });
    setParameterTree(tree);
}

void SXTesterAudioUnit::setSamples(int32_t n)
{
    // Negative counts become 0; a plain cast would turn -1 into 4294967295.
    kernel_.setTarget(n > 0 ? uint32_t(n) : 0);
}

std::string SXTesterAudioUnit::md5()
{
    return kernel_.digest();
}

void SXTesterAudioUnit::allocateRenderResources()
{
    SXAudioUnit::allocateRenderResources();
    const AVAudioFormat &out = outputBus->format();
    if (out.channelCount() != inputBus_.bus->format().channelCount()) {
        // The base call has already returned by now, so the flag is cleared before throwing.
        setRenderResourcesAllocated(false);
        throwOSStatusError(kAudioUnitErr_FailedInitialization,
                           "the tester's input and output channel counts differ");
    }
    inputBus_.allocateBuffer(maximumFramesToRender());
    kernel_.init(int32_t(out.channelCount()), out.sampleRate());
}

void SXTesterAudioUnit::deallocateRenderResources()
{
    SXAudioUnit::deallocateRenderResources();
    kernel_.destroyRecord();
    inputBus_.deallocateBuffer();
}

AUInternalRenderBlock SXTesterAudioUnit::internalRenderBlock()
{
    // The block holds a plain pointer to this unit, so the unit must outlive it.
    return [this](AudioUnitRenderActionFlags *, const AudioTimeStamp *timestamp, AUAudioFrameCount frames,
                  std::int64_t, AudioBufferList *output, const AURenderEvent *events,
                  const AURenderPullInputBlock &pull) {
        return render(timestamp, frames, output, events, pull);
    };
}

OSStatus SXTesterAudioUnit::render(const AudioTimeStamp *timestamp, AUAudioFrameCount frameCount,
                                   AudioBufferList *outputData, const AURenderEvent *events,
                                   const AURenderPullInputBlock &pullInputBlock) noexcept
{
    AudioUnitRenderActionFlags pullFlags = 0;
    const OSStatus status = inputBus_.pullInputAudio(&pullFlags, timestamp, frameCount, 0, pullInputBlock);
    if (status != noErr) {
        return status;
    }
    AudioBufferList *input = inputBus_.mutableAudioBufferList;
    // The kernel reads and writes one buffer per channel of the output format.
    const auto channels = uint32_t(kernel_.channels);
    if (input->mNumberBuffers < channels || outputData->mNumberBuffers < channels) {
        return kAudio_ParamError;
    }
    // A null first pointer means the caller supplies no memory: the output then shares the input's
    // buffers, which works because the kernel reads each value before writing silence over it.
    if (outputData->mBuffers[0].mData == nullptr) {
        for (uint32_t i = 0; i < outputData->mNumberBuffers && i < input->mNumberBuffers; ++i) {
            outputData->mBuffers[i].mData = input->mBuffers[i].mData;
        }
    }
    // Set before processing, because process() reaches the samples through these two pointers.
    kernel_.inBufferListPtr = input;
    kernel_.outBufferListPtr = outputData;
    kernel_.processWithEvents(timestamp, frameCount, events);
    return noErr;
}
