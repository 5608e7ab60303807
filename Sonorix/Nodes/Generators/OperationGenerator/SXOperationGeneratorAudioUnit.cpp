/*
 * Runs a replaceable program as an audio source with no input. Allocation prepares the output
 * buffer and has the kernel build its interpreter; the render block then lets the kernel write
 * straight into the host's buffer list. A new text may arrive before or after allocation, and the
 * kernel decides whether it takes effect at once or waits.
 */
#include "Sonorix/Nodes/Generators/OperationGenerator/SXOperationGeneratorAudioUnit.hpp"


void SXOperationGeneratorAudioUnit::createParameters()
{
    setUpDefaults();
    outputBus_.initBus(*defaultFormat, 2);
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
    // Stored first because recompile reads the stored text. With no interpreter built yet,
    // recompile does nothing and the text waits for the next init.
    kernel_.storePatch(text);
    kernel_.recompile();
}

AUInternalRenderBlock SXOperationGeneratorAudioUnit::internalRenderBlock()
{
    return [this](AudioUnitRenderActionFlags *, const AudioTimeStamp *timestamp, AUAudioFrameCount frames,
                  std::int64_t, AudioBufferList *output, const AURenderEvent *events,
                  const AURenderPullInputBlock &) -> OSStatus {
        outputBus_.setUpOutputBufferList(output, frames, true);
        // A refused call still reports noErr and returns before leaveRender, which belongs only to
        // a call that was let in.
        if (!enterRender(output, frames)) {
            return noErr;
        }
        kernel_.outBufferListPtr = output;
        kernel_.processWithEvents(timestamp, frames, events);
        kernel_.leaveRender();
        return noErr;
    };
}
