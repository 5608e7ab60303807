#include "Sonorix/Nodes/Effects/OperationEffect/SXOperationEffectAudioUnit.hpp"

#include "Platform/AudioToolbox/AudioUnitError.hpp"
#include "Sonorix/Internals/SXSettings.hpp"

#include <cstring>

void SXOperationEffectAudioUnit::createParameters()
{
    setRampDuration(SXSettings::rampDuration());
    defaultFormat = AVAudioFormat(SXSettings::sampleRate(), SXSettings::channelCount());
    kernel_.init(int32_t(defaultFormat->channelCount()), defaultFormat->sampleRate());
    auto tree = AUParameterTree::createTree({});
    tree->setImplementorValueObserver([](AUParameter &, AUValue) {});
    tree->setImplementorValueProvider([](AUParameter &) { return 0.0f; });
    setParameterTree(tree);
    inputBus_.initBus(*defaultFormat, 8);
    inputBusArray =
        std::make_shared<AUAudioUnitBusArray>(*this, AUAudioUnitBusType::input, std::vector{inputBus_.bus});
}

void SXOperationEffectAudioUnit::allocateRenderResources()
{
    SXAudioUnit::allocateRenderResources();
    if (outputBus->format().channelCount() != inputBus_.bus->format().channelCount()) {
        setRenderResourcesAllocated(false);
        throwOSStatusError(kAudioUnitErr_FailedInitialization,
                           "SXOperationEffect needs its output in the input's channel count");
    }
    inputBus_.allocateBuffer(maximumFramesToRender());
    kernel_.init(int32_t(outputBus->format().channelCount()), outputBus->format().sampleRate());
}

void SXOperationEffectAudioUnit::deallocateRenderResources()
{
    SXAudioUnit::deallocateRenderResources();
    kernel_.clean();
    inputBus_.deallocateBuffer();
}

std::vector<double> SXOperationEffectAudioUnit::parameters() const
{
    const auto values = kernel_.parameters();
    return {values.begin(), values.end()};
}

AUInternalRenderBlock SXOperationEffectAudioUnit::internalRenderBlock()
{
    return [this](AudioUnitRenderActionFlags *, const AudioTimeStamp *timestamp, AUAudioFrameCount frames,
                  std::int64_t, AudioBufferList *output, const AURenderEvent *events,
                  const AURenderPullInputBlock &pull) -> OSStatus {
        AudioUnitRenderActionFlags inputFlags = 0;
        const OSStatus status = inputBus_.pullInputAudio(&inputFlags, timestamp, frames, 0, pull);
        if (status != noErr) {
            return status;
        }
        AudioBufferList *input = inputBus_.mutableAudioBufferList;
        if (output->mNumberBuffers > 0 && output->mBuffers[0].mData == nullptr) {
            for (uint32_t i = 0; i < output->mNumberBuffers && i < input->mNumberBuffers; ++i) {
                output->mBuffers[i].mData = input->mBuffers[i].mData;
            }
        }
        if (!kernel_.enterRender()) {
            for (uint32_t c = 0; c < output->mNumberBuffers; ++c) {
                if (output->mBuffers[c].mData != nullptr) {
                    std::memset(output->mBuffers[c].mData, 0, frames * sizeof(float));
                }
            }
            return noErr;
        }
        kernel_.outBufferListPtr = output;
        kernel_.inBufferListPtr = input;
        kernel_.processWithEvents(timestamp, frames, events);
        kernel_.leaveRender();
        return noErr;
    };
}
