/*
 * Pulls input into its own bus buffer and runs the operation kernel over it. createParameters sets
 * up the input bus, allocateRenderResources checks the channel counts before it allocates the
 * buffer and initialises the kernel, and deallocateRenderResources undoes that. The render block
 * reaches bus and kernel through a plain this pointer, so the unit has to outlive the block.
 */
#include "Sonorix/Nodes/Effects/OperationEffect/SXOperationEffectAudioUnit.hpp"

#include "Platform/AudioToolbox/AudioUnitError.hpp"

void SXOperationEffectAudioUnit::createParameters()
{
    // Has to run first: the next line dereferences defaultFormat.
    setUpDefaults();
    inputBus_.initBus(*defaultFormat, 8);
    inputBusArray =
        std::make_shared<AUAudioUnitBusArray>(*this, AUAudioUnitBusType::input, std::vector{inputBus_.bus});
}

void SXOperationEffectAudioUnit::allocateRenderResources()
{
    SXAudioUnit::allocateRenderResources();
    if (outputBus->format().channelCount() != inputBus_.bus->format().channelCount()) {
        // The base call above has already run, so the allocated state is withdrawn before
        // throwing; the buffer and kernel are not yet touched.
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
        // A null first buffer means the host leaves the memory to the unit, so the output borrows
        // the input's buffers and the kernel works in place.
        if (output->mNumberBuffers > 0 && output->mBuffers[0].mData == nullptr) {
            for (uint32_t i = 0; i < output->mNumberBuffers && i < input->mNumberBuffers; ++i) {
                output->mBuffers[i].mData = input->mBuffers[i].mData;
            }
        }
        // Paired with leaveRender below; a refused entry skips the kernel and still reports noErr.
        if (!enterRender(output, frames)) {
            return noErr;
        }
        kernel_.outBufferListPtr = output;
        kernel_.inBufferListPtr = input;
        kernel_.processWithEvents(timestamp, frames, events);
        kernel_.leaveRender();
        return noErr;
    };
}
