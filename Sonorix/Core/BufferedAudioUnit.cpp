/*
 * Runs the buffer handling of a render cycle around a processing block that subclasses supply.
 * Initialisation makes the buses, allocation checks their formats, reserves float storage and
 * fetches the block, and render then pulls input, finds output memory and calls the block. Whether
 * inputBuffer_ and outputBuffer_ exist decides at render time if input is pulled and whose memory
 * is lent to the host.
 */
#include "Sonorix/Core/BufferedAudioUnit.hpp"

#include "Sonorix/Core/SXCoreSupport.hpp"
#include "Sonorix/Internals/SXLog.hpp"
#include "Sonorix/Internals/SXSettings.hpp"

#include <cstring>

void BufferedAudioUnit::initWithComponentDescription(const AudioComponentDescription &description,
                                                     AudioComponentInstantiationOptions options)
{
    AUAudioUnit::initWithComponentDescription(description, options);
    const AVAudioFormat format = SXSettings::audioFormat();
    // The virtual questions are asked here rather than in a constructor, where a subclass's
    // answers would not be reached.
    if (shouldAllocateInputBus()) {
        inputBusArray_ = std::make_shared<AUAudioUnitBusArray>(*this, AUAudioUnitBusType::input,
                                                               std::vector{AUAudioUnitBus::make(format)});
    }
    outputBusArray_ = std::make_shared<AUAudioUnitBusArray>(*this, AUAudioUnitBusType::output,
                                                            std::vector{AUAudioUnitBus::make(format)});
    // Kept in a member so that the render thread need not make the virtual call.
    shouldClearOutputBuffer_ = shouldClearOutputBuffer();
}

std::shared_ptr<AUAudioUnitBusArray> BufferedAudioUnit::inputBusses()
{
    return inputBusArray_ ? inputBusArray_ : AUAudioUnit::inputBusses();
}

void BufferedAudioUnit::allocateRenderResources()
{
    AUAudioUnit::allocateRenderResources();
    const AVAudioFormat outFormat = (*outputBusArray_)[0]->format();
    if (inputBusArray_ && inputBusArray_->count() > 0 && (*inputBusArray_)[0]->format() != outFormat) {
        SXLog({className(*this) + " input format must match output format"});
        // The base class has already allocated by now, so the allocated state is taken back before
        // the throw.
        setRenderResourcesAllocated(false);
        throwOSStatusError(kAudioUnitErr_FormatNotSupported,
                           className(*this) + " input format must match output format");
    }
    channelCount_ = outFormat.channelCount();
    // Two channels at 4096 frames need 8192 floats, or 32768 bytes.
    const std::size_t samples = std::size_t(channelCount_) * maximumFramesToRender();
    if (shouldAllocateInputBus()) {
        inputBuffer_ = std::make_unique<float[]>(samples);
    }
    // A unit that has input and works in place gets no output storage; render lends the input
    // storage instead.
    if (!canProcessInPlace() || !shouldAllocateInputBus()) {
        outputBuffer_ = std::make_unique<float[]>(samples);
    }
    // Fetched once per allocation, so a block may hold on to what it derives from this format
    // until the next one.
    processEventsBlock_ = processEventsBlock(outFormat);
}

void BufferedAudioUnit::deallocateRenderResources()
{
    inputBuffer_.reset();
    outputBuffer_.reset();
    AUAudioUnit::deallocateRenderResources();
}

ProcessEventsBlock BufferedAudioUnit::processEventsBlock(const AVAudioFormat &)
{
    return [](AudioBufferList *in, AudioBufferList *out, const AudioTimeStamp *, AUAudioFrameCount,
              const AURenderEvent *) {
        if (in) {
            // Stops at the shorter list, so further output buffers keep their contents. The byte
            // count comes from the input buffer.
            for (uint32_t i = 0; i < in->mNumberBuffers && i < out->mNumberBuffers; ++i) {
                std::memcpy(out->mBuffers[i].mData, in->mBuffers[i].mData, in->mBuffers[i].mDataByteSize);
            }
        } else {
            for (AudioBuffer &buffer : *out) {
                std::memset(buffer.mData, 0, buffer.mDataByteSize);
            }
        }
    };
}

AUInternalRenderBlock BufferedAudioUnit::internalRenderBlock()
{
    // Captures the unit itself, which must outlive the block; storage and processing block are
    // looked up through it in each cycle.
    return [this](AudioUnitRenderActionFlags *flags, const AudioTimeStamp *timestamp,
                  AUAudioFrameCount frames, std::int64_t, AudioBufferList *output,
                  const AURenderEvent *events, const AURenderPullInputBlock &pull) {
        return render(flags, timestamp, frames, output, events, pull);
    };
}

OSStatus BufferedAudioUnit::render(AudioUnitRenderActionFlags *actionFlags, const AudioTimeStamp *timestamp,
                                   AUAudioFrameCount frameCount, AudioBufferList *outputData,
                                   const AURenderEvent *events,
                                   const AURenderPullInputBlock &pullInputBlock) noexcept
{
    // Until the first allocation channelCount_ is 0, so a list with even one buffer is refused
    // below.
    const uint32_t n = outputData->mNumberBuffers;
    // The storage holds one buffer per channel of the output format, and no more.
    if (n > AudioBufferList::kMaxBuffers || n > channelCount_ || frameCount > maximumFramesToRender()) {
        return kAudio_ParamError;
    }
    AudioBufferList inputList;
    AudioBufferList *input = nullptr;
    // Cleared in each cycle, or a silent cycle would mark the following ones silent too.
    cycleInputIsSilence_ = false;
    cycleOutputIsSilence_ = false;
    if (inputBuffer_) {
        inputList.mNumberBuffers = n;
        for (uint32_t k = 0; k < n; ++k) {
            // Channels lie end to end at the cycle's length, not at the maximum: with 512 frames
            // channel 1 starts at float 512.
            inputList.mBuffers[k] = {1, frameCount * uint32_t(sizeof(float)),
                                     inputBuffer_.get() + k * frameCount};
        }
        if (!pullInputBlock) {
            return kAudioUnitErr_NoConnection;
        }
        AudioUnitRenderActionFlags pullFlags = 0;
        const OSStatus status = pullInputBlock(&pullFlags, timestamp, frameCount, 0, &inputList);
        if (status != noErr) {
            return status;
        }
        input = &inputList;
        cycleInputIsSilence_ = (pullFlags & kAudioUnitRenderAction_OutputIsSilence) != 0;
    }
    // A null first buffer stands for the whole list: the host wants memory from the unit, and
    // every buffer is given some.
    if (n > 0 && outputData->mBuffers[0].mData == nullptr) {
        float *storage = outputBuffer_ ? outputBuffer_.get() : inputBuffer_.get();
        // The host's byte size sets the distance between channels if it holds the cycle and stays
        // within the maximum. With 512 frames and 4096 bytes, channel 1 starts at float 1024,
        // provided the maximum is at least 1024; with 0 bytes it starts at float 512. Either way
        // each buffer is then sized to 2048 bytes.
        uint32_t stride = outputData->mBuffers[0].mDataByteSize / uint32_t(sizeof(float));
        if (stride < frameCount || stride > maximumFramesToRender()) {
            stride = frameCount;
        }
        for (uint32_t k = 0; k < n; ++k) {
            outputData->mBuffers[k].mData = storage + k * stride;
            outputData->mBuffers[k].mDataByteSize = frameCount * uint32_t(sizeof(float));
        }
    }
    // Comes after the step above, since the buffers may have had no memory before it.
    if (shouldClearOutputBuffer_) {
        for (AudioBuffer &buffer : *outputData) {
            std::memset(buffer.mData, 0, buffer.mDataByteSize);
        }
    }
    processEventsBlock_(input, outputData, timestamp, frameCount, events);
    // Added to the flags already set, and only if the block declared its output silent during this
    // call.
    if (cycleOutputIsSilence_ && actionFlags) {
        *actionFlags |= kAudioUnitRenderAction_OutputIsSilence;
    }
    return noErr;
}
