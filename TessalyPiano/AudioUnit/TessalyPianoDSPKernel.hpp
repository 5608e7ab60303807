#pragma once

// The extension's own kernel base, apart from the framework's: process, MIDI and parameter
// handlers, and the render walk that cuts a cycle at its events' sample times.

#include "Platform/AudioToolbox/AURenderEvent.hpp"
#include "Platform/AudioToolbox/AudioTimeStamp.hpp"

#include <cstdint>

namespace TessalyPiano {

class DSPKernel {
  public:
    virtual void process(AUAudioFrameCount frameCount, AUAudioFrameCount bufferOffset) noexcept = 0;
    virtual void handleMIDIEvent(const AUMIDIEvent &midiEvent) noexcept = 0;
    virtual void handleParameterEvent(const AUParameterEvent &parameterEvent) noexcept = 0;

    /// Renders the cycle in segments, each event handled before the segment that starts at its
    /// time; events before the cycle count as at its start. Plain parameter events and MIDI
    /// events are handled, ramps and other types skipped. MIDI output is not produced.
    void processWithEvents(const AudioTimeStamp *timestamp, AUAudioFrameCount frameCount,
                           const AURenderEvent *events, const AUMIDIOutputEventBlock *midiOut) noexcept;

  protected:
    ~DSPKernel() = default;

  private:
    void handleOneEvent(const AURenderEvent &event) noexcept;
};

} // namespace TessalyPiano
