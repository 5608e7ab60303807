#include "Sonorix/Nodes/Generators/OperationGenerator/SXOperationGeneratorAudioUnit.hpp"

#include "Sonorix/Internals/SXSettings.hpp"

#include <cstring>

void SXOperationGeneratorAudioUnit::createParameters()
{
    setRampDuration(SXSettings::rampDuration());
    defaultFormat = AVAudioFormat(SXSettings::sampleRate(), SXSettings::channelCount());
    kernel_.init(int32_t(defaultFormat->channelCount()), defaultFormat->sampleRate());
    outputBus_.initBus(*defaultFormat, 2);
    auto tree = AUParameterTree::createTree({});
    tree->setImplementorValueObserver([](AUParameter &, AUValue) {});
    tree->setImplementorValueProvider([](AUParameter &) { return 0.0f; });
    setParameterTree(tree);
}

void SXOperationGeneratorAudioUnit::allocateRenderResources()
{
    SXAudioUnit::allocateRenderResources();
    if (outputBus->format().channelCount() <= outputBus_.bus->maximumChannelCount()) {
        outputBus_.bus->setFormat(outputBus->format());
    }
    outputBus_.allocateBuffer(maximumFramesToRender());
    kernel_.init(int32_t(outputBus->format().channelCount()), outputBus->format().sampleRate());
}

void SXOperationGeneratorAudioUnit::deallocateRenderResources()
{
    outputBus_.deallocateBuffer();
    SXAudioUnit::deallocateRenderResources();
}

void SXOperationGeneratorAudioUnit::setPatch(const std::string &text)
{
    kernel_.storePatch(text);
    kernel_.recompile();
}

std::vector<double> SXOperationGeneratorAudioUnit::parameters() const
{
    const auto values = kernel_.parameters();
    return {values.begin(), values.end()};
}

AUInternalRenderBlock SXOperationGeneratorAudioUnit::internalRenderBlock()
{
    return [this](AudioUnitRenderActionFlags *, const AudioTimeStamp *timestamp, AUAudioFrameCount frames,
                  std::int64_t, AudioBufferList *output, const AURenderEvent *events,
                  const AURenderPullInputBlock &) -> OSStatus {
        outputBus_.setUpOutputBufferList(output, frames, true);
        if (!kernel_.enterRender()) {
            for (uint32_t c = 0; c < output->mNumberBuffers; ++c) {
                if (output->mBuffers[c].mData != nullptr) {
                    std::memset(output->mBuffers[c].mData, 0, frames * sizeof(float));
                }
            }
            return noErr;
        }
        kernel_.outBufferListPtr = output;
        kernel_.processWithEvents(timestamp, frames, events);
        kernel_.leaveRender();
        return noErr;
    };
}
