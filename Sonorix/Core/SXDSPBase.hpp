#pragma once

// The realtime kernel behind the SXAudioUnitBase family. It cuts each render call into
// segments at the sample times of the cycle's events, so that a parameter change or a MIDI
// message takes effect at the frame where the host placed it.

#include "Platform/AudioToolbox/AURenderEvent.hpp"
#include "Platform/AudioToolbox/AudioBufferList.hpp"
#include "Platform/AudioToolbox/AudioComponent.hpp"
#include "Platform/AudioToolbox/AudioTimeStamp.hpp"

#include <atomic>
#include <cstdint>

class SXDSPBase {
  public:
    SXDSPBase() = default;
    virtual ~SXDSPBase() = default;
    SXDSPBase(const SXDSPBase &) = delete;
    SXDSPBase &operator=(const SXDSPBase &) = delete;

    /// Renders frames [bufferOffset, bufferOffset + frameCount) of the current buffers.
    virtual void process(uint32_t frameCount, uint32_t bufferOffset) noexcept = 0;
    virtual void setParameter(uint64_t /*address*/, float /*value*/, bool /*immediate*/) {}
    virtual float getParameter(uint64_t /*address*/) { return 0.0f; }
    virtual void reset() {}
    virtual void clear() {}
    virtual void initializeConstant(float /*value*/) {}
    virtual void setupWaveform(uint32_t /*size*/) {}
    virtual void setWaveformValue(uint32_t /*index*/, float /*value*/) {}
    virtual void setupIndividualWaveform(uint32_t /*waveform*/, uint32_t /*size*/) {}
    virtual void setIndividualWaveformValue(uint32_t /*waveform*/, uint32_t /*index*/, float /*value*/) {}
    virtual void trigger() {}
    virtual void triggerFrequencyAmplitude(float /*frequency*/, float /*amplitude*/) {}
    virtual void triggerTypeAmplitude(float /*type*/, float /*amplitude*/) {}
    virtual void setUpTable(float * /*table*/, uint32_t /*size*/) {}
    virtual void setPartitionLength(int32_t /*length*/) {}
    virtual void initConvolutionEngine() {}
    virtual bool isLooping() { return false; }
    virtual void toggleLooping() {}
    virtual void setTarget(AudioUnit /*target*/) {}
    virtual void addMIDIEvent(uint8_t /*status*/, uint8_t /*data1*/, uint8_t /*data2*/, double /*beat*/) {}
    virtual double queryValue() { return 0.0; }
    virtual void setBuffers(AudioBufferList *inBufferList, AudioBufferList *outBufferList) noexcept
    {
        inBufferListPtr = inBufferList;
        outBufferListPtr = outBufferList;
    }
    virtual void setBuffer(AudioBufferList *outBufferList) noexcept { outBufferListPtr = outBufferList; }
    virtual void init(int32_t channelCount, double rate)
    {
        channels = channelCount;
        sampleRate = rate;
    }
    virtual void deinit() {}
    virtual void start() { isStarted = true; }
    virtual void stop() { isStarted = false; }
    virtual bool isPlaying() { return isStarted; }
    virtual bool isSetUp() { return setUpFlag; }
    virtual void startRamp(uint64_t /*address*/, float /*value*/, uint32_t /*durationInFrames*/) noexcept {}
    virtual void handleMIDIEvent(const AUMIDIEvent & /*midiEvent*/) noexcept {}

    /// Renders a whole cycle through process and dispatches every event at its sample time.
    /// The caller has set the buffer lists first. Events arrive in non-decreasing time order;
    /// a late one is handled before the first frame, one beyond the cycle after the last.
    void processWithEvents(const AudioTimeStamp *timestamp, uint32_t frameCount,
                           const AURenderEvent *events) noexcept;
    void handleOneEvent(const AURenderEvent *event) noexcept;

    int32_t channels = 0;
    double sampleRate = 0.0;
    AudioBufferList *inBufferListPtr = nullptr;
    AudioBufferList *outBufferListPtr = nullptr;
    bool setUpFlag = true;
    /// False means bypass; written from control threads, read by the render thread.
    std::atomic<bool> isStarted{true};
    /// Sample time of the first frame of the segment being rendered.
    int64_t now = 0;
    /// Render thread, per cycle: the unit says whether the input is silence (all zeros); a
    /// kernel that knows its output is all zeros too says so back (see SXCostelloReverbDSP).
    bool inputIsSilence = false;
    bool outputIsSilence = false;
};
