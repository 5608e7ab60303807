/*
 * Puts a kernel and a buffered input bus into one shared state and hands out a render block that
 * works on it. In a render call the block pulls input into the bus, gives the kernel the input and
 * output lists, and lets it process the frames. Resources are allocated before rendering, since
 * the input storage is made then and the kernel takes its channel count from the output format.
 */
#include "TessalyPiano/AudioUnit/TessalyPiano_DSPKernelAdapter.hpp"

namespace {
constexpr uint32_t kMaximumChannels = 8;
}

TessalyPiano_DSPKernelAdapter::TessalyPiano_DSPKernelAdapter() : state_(std::make_shared<State>())
{
    const AVAudioFormat format(44100.0, 2);
    state_->kernel.init(int32_t(format.channelCount()), format.sampleRate());
    state_->inputBus.initBus(format, kMaximumChannels);
    outputBus_ = AUAudioUnitBus::make(format);
    outputBus_->setMaximumChannelCount(kMaximumChannels);
}

void TessalyPiano_DSPKernelAdapter::setParameter(const AUParameter &parameter, AUValue)
{
    [[maybe_unused]] const AUParameterAddress address = parameter.address();
}

AUValue TessalyPiano_DSPKernelAdapter::valueForParameter(const AUParameter &parameter) const
{
    [[maybe_unused]] const AUParameterAddress address = parameter.address();
    return 0.0f;
}

void TessalyPiano_DSPKernelAdapter::allocateRenderResources()
{
    // Sized by the same limit that the render block checks its frame count against before it
    // pulls.
    state_->inputBus.allocateBuffer(maximumFramesToRender());
    const AVAudioFormat &format = outputBus_->format();
    // The bus format may differ from the one set at construction, so the kernel is set up again
    // from it.
    state_->kernel.init(int32_t(format.channelCount()), format.sampleRate());
}

void TessalyPiano_DSPKernelAdapter::deallocateRenderResources()
{
    state_->inputBus.deallocateBuffer();
}

AUInternalRenderBlock TessalyPiano_DSPKernelAdapter::internalRenderBlock() const
{
    // A local copy is captured because naming state_ in the lambda would capture this and tie the
    // block to the adapter's lifetime.
    std::shared_ptr<State> state = state_;
    return [state](AudioUnitRenderActionFlags *, const AudioTimeStamp *timestamp, AUAudioFrameCount frameCount,
                   std::int64_t, AudioBufferList *outputData, const AURenderEvent *realtimeEventListHead,
                   const AURenderPullInputBlock &pullInputBlock) -> OSStatus {
        TessalyPiano_DSPKernel &kernel = state->kernel;
        if (frameCount > kernel.maxFramesToRender) {
            return kAudioUnitErr_TooManyFramesToProcess;
        }
        AudioUnitRenderActionFlags pullFlags = 0;
        const OSStatus status =
            state->inputBus.pullInputAudio(&pullFlags, timestamp, frameCount, 0, pullInputBlock);
        if (status != noErr) {
            return status;
        }
        const AudioBufferList *input = state->inputBus.mutableAudioBufferList;
        if (outputData == nullptr) {
            return kAudio_ParamError;
        }
        // The first buffer alone decides whether the host lent memory.
        if (outputData->mNumberBuffers > 0 && outputData->mBuffers[0].mData == nullptr) {
            // The host lends no memory: the output is the input, processed in place.
            for (uint32_t i = 0; i < outputData->mNumberBuffers && i < input->mNumberBuffers; ++i) {
                // With the same pointer on both sides, the kernel later skips the copy for this
                // channel.
                outputData->mBuffers[i].mData = input->mBuffers[i].mData;
                outputData->mBuffers[i].mDataByteSize = input->mBuffers[i].mDataByteSize;
            }
        }
        // Has to come before processing, since process reads the lists from the kernel.
        kernel.setBuffers(input, outputData);
        kernel.processWithEvents(timestamp, frameCount, realtimeEventListHead, nullptr);
        return noErr;
    };
}
