/*
 * Prepares the silent bus and the kernel, and supplies the block that runs each render cycle.
 * createParameters sets both up from the default settings, and allocateRenderResources sets them
 * up again for the output bus's format and the frame limit.
 */
#include "Sonorix/Sequencing/Sequencer/SXCallbackInstrumentAudioUnit.hpp"

#include "Sonorix/Internals/SXSettings.hpp"

void SXCallbackInstrumentAudioUnit::createParameters()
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

void SXCallbackInstrumentAudioUnit::allocateRenderResources()
{
    SXAudioUnit::allocateRenderResources();
    // A format with more channels than the bus's maximum is not applied, and the bus keeps the one
    // it had.
    if (outputBus->format().channelCount() <= outputBus_.bus->maximumChannelCount()) {
        outputBus_.bus->setFormat(outputBus->format());
    }
    outputBus_.allocateBuffer(maximumFramesToRender());
    kernel_.init(int32_t(outputBus->format().channelCount()), outputBus->format().sampleRate());
    kernel_.resetted = true;
}

void SXCallbackInstrumentAudioUnit::deallocateRenderResources()
{
    outputBus_.deallocateBuffer();
    SXAudioUnit::deallocateRenderResources();
}

AUInternalRenderBlock SXCallbackInstrumentAudioUnit::internalRenderBlock()
{
    return [this](AudioUnitRenderActionFlags *, const AudioTimeStamp *timestamp, AUAudioFrameCount frames,
                  std::int64_t, AudioBufferList *output, const AURenderEvent *events,
                  const AURenderPullInputBlock &) -> OSStatus {
        // Opened before the first event is handled and closed after the last, so that the function
        // read in between cannot be freed while it runs.
        kernel_.beginCycle();
        outputBus_.setUpOutputBufferList(output, frames, true);
        kernel_.outBufferListPtr = output;
        kernel_.processWithEvents(timestamp, frames, events);
        kernel_.endCycle();
        return noErr;
    };
}
