/*
 * Renders an AVAudioEngine inside the buffered unit's cycle. Initialisation creates the engine and
 * puts it in manual rendering; allocation configures it again for the real bus format and starts
 * it. In each cycle the process-events block stores the pulled input in inputNodeBufferlist_, and
 * the engine's input node reads it from there while the render call runs.
 */
#include "Sonorix/Core/AudioEngineUnit.hpp"

void AudioEngineUnit::initWithComponentDescription(const AudioComponentDescription &description,
                                                   AudioComponentInstantiationOptions options)
{
    BufferedAudioUnit::initWithComponentDescription(description, options);
    audioEngine_ = AVAudioEngine::make();
    // A provisional format, so the engine is in manual rendering before a subclass or host uses
    // it; allocateRenderResources replaces it with the output bus's format.
    setIOFormat(AVAudioFormat(44100.0, 2));
}

bool AudioEngineUnit::setIOFormat(const AVAudioFormat &format, NSError *error)
{
    try {
        audioEngine_->enableManualRenderingMode(AVAudioEngineManualRenderingMode::realtime, format,
                                                maximumFramesToRender());
    } catch (const NSError &failure) {
        if (error) {
            *error = failure;
        }
        return false;
    }
    if (shouldAllocateInputBus()) {
        // The callback reads the member when the engine asks for input, so it sees the list of the
        // current cycle and need not be installed again.
        const bool accepted = audioEngine_->inputNode()->setManualRenderingInputPCMFormat(
            format, [this](AVAudioFrameCount) -> const AudioBufferList * { return inputNodeBufferlist_; });
        if (!accepted) {
            if (error) {
                *error = NSError("AudioEngineUnit", 0,
                                 {{NSLocalizedDescriptionKey, PropertyList("setManualRenderingInputPCMFormat fail")}});
            }
            return false;
        }
    }
    return true;
}

void AudioEngineUnit::allocateRenderResources()
{
    BufferedAudioUnit::allocateRenderResources();
    NSError error("AudioEngineUnit", 0);
    try {
        if (!setIOFormat((*outputBusses())[0]->format(), &error)) {
            throw error;
        }
        audioEngine_->start();
    } catch (...) {
        // Calls the base version because the override would also stop an engine that may not have
        // started. The failure then leaves no base resources allocated.
        BufferedAudioUnit::deallocateRenderResources();
        throw;
    }
}

void AudioEngineUnit::deallocateRenderResources()
{
    // The engine has to be stopped before it can leave manual rendering.
    audioEngine_->stop();
    audioEngine_->disableManualRenderingMode();
    BufferedAudioUnit::deallocateRenderResources();
}

ProcessEventsBlock AudioEngineUnit::processEventsBlock(const AVAudioFormat &format)
{
    // Both blocks are fetched here, outside the render thread, and moved into the closure.
    AVAudioEngineManualRenderingBlock render = audioEngine_->manualRenderingBlock();
    ProcessEventsBlock passThrough = BufferedAudioUnit::processEventsBlock(format);
    return [this, render = std::move(render), passThrough = std::move(passThrough)](
               AudioBufferList *in, AudioBufferList *out, const AudioTimeStamp *timestamp,
               AUAudioFrameCount frames, const AURenderEvent *events) {
        // Must be set before render, which calls back for it. The list lives on the stack of
        // BufferedAudioUnit::render, so the pointer is good for this call only.
        inputNodeBufferlist_ = in;
        if (render(frames, out, nullptr) != AVAudioEngineManualRenderingStatus::success) {
            passThrough(in, out, timestamp, frames, events);
        }
    };
}
