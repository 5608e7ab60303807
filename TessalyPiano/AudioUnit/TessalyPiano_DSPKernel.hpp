/*
 * Keeps the channel count and the buffer lists that process works from, so init and setBuffers
 * have to run before it has anything to copy.
 */
#pragma once

// The kernel of the pass-through rendering path: input copied to output, bypassed or not.

#include "Platform/AudioToolbox/AudioBufferList.hpp"
#include "TessalyPiano/AudioUnit/TessalyPianoDSPKernel.hpp"

#include <cstdint>

class TessalyPiano_DSPKernel final : public TessalyPiano::DSPKernel {
  public:
    void init(int32_t channelCount, double inSampleRate) noexcept
    {
        chanCount = channelCount;
        sampleRate = float(inSampleRate);
    }
    void setBuffers(const AudioBufferList *inBufferList, AudioBufferList *outBufferList) noexcept
    {
        inBufferListPtr = inBufferList;
        outBufferListPtr = outBufferList;
    }

    void process(AUAudioFrameCount frameCount, AUAudioFrameCount bufferOffset) noexcept override;
    void handleMIDIEvent(const AUMIDIEvent &) noexcept override {}
    void handleParameterEvent(const AUParameterEvent &) noexcept override {}

    // The render block refuses longer requests; process itself does not check this limit.
    uint32_t maxFramesToRender = 512;
    int32_t chanCount = 0;
    float sampleRate = 44100.0f;
    bool bypassed = false;
    // Borrowed, not owned: both lists have to outlive the process calls made with them.
    const AudioBufferList *inBufferListPtr = nullptr;
    AudioBufferList *outBufferListPtr = nullptr;
};
