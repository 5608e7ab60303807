#pragma once

// Bus records with their own storage, with which units of the SXAudioUnit family pull input
// and supply output memory inside their render blocks.

#include "Platform/AVFoundation/AVAudioPCMBuffer.hpp"
#include "Platform/AudioToolbox/AUAudioUnit.hpp"

#include <memory>

class BufferedBus {
  public:
    /// A new bus in the format, with the given maximum channel count; no storage yet.
    void initBus(const AVAudioFormat &defaultFormat, uint32_t maximumChannelCount);
    /// Storage for maxFrames frames in the bus's current format; throws when it cannot be made.
    void allocateBuffer(AUAudioFrameCount maxFrames);
    void deallocateBuffer();

    std::shared_ptr<AUAudioUnitBus> bus;
    AUAudioFrameCount maxFrames = 0;
    std::shared_ptr<AVAudioPCMBuffer> pcmBuffer;
    /// The storage's list as allocated, never modified.
    const AudioBufferList *originalAudioBufferList = nullptr;
    /// The list as lent to the host for one render call.
    AudioBufferList *mutableAudioBufferList = nullptr;
};

class BufferedInputBus : public BufferedBus {
  public:
    /// Points the lent list at the storage, for at most maxFrames frames.
    void prepareInputBufferList(AUAudioFrameCount frameCount) noexcept;
    /// -10876 without a pull block; otherwise the pull block's status for the lent list.
    OSStatus pullInputAudio(AudioUnitRenderActionFlags *actionFlags, const AudioTimeStamp *timestamp,
                            AUAudioFrameCount frameCount, std::int64_t inputBusNumber,
                            const AURenderPullInputBlock &pullInputBlock) noexcept;
};

class BufferedOutputBus : public BufferedBus {
  public:
    /// Gives the host's buffers without data the bus's storage, and clears them on request.
    /// Expects frameCount ≤ maxFrames; host buffers beyond the bus's own are left unchanged.
    void setUpOutputBufferList(AudioBufferList *outBufferList, AUAudioFrameCount frameCount,
                               bool zeroFill) noexcept;
};
