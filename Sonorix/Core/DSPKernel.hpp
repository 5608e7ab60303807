#pragma once

// Root of the second kernel family (under the SXAudioUnit family): the same segment walk as
// SXDSPBase, dispatching to a smaller set of operations.

#include "Platform/AudioToolbox/AURenderEvent.hpp"
#include "Platform/AudioToolbox/AudioTimeStamp.hpp"

#include <cstdint>

class DSPKernel {
  public:
    virtual void process(uint32_t frameCount, uint32_t bufferOffset) noexcept = 0;
    virtual void startRamp(uint64_t address, float value, uint32_t durationInFrames) noexcept = 0;
    virtual void handleMIDIEvent(const AUMIDIEvent & /*midiEvent*/) noexcept {}

    /// Renders a cycle in segments cut at the events' sample times.
    void processWithEvents(const AudioTimeStamp *timestamp, uint32_t frameCount,
                           const AURenderEvent *events) noexcept;
    /// The same, and every MIDI event handled is passed on to the block (cable 0, at the time
    /// where the walk stands).
    void processWithEvents(const AudioTimeStamp *timestamp, uint32_t frameCount, const AURenderEvent *events,
                           const AUMIDIOutputEventBlock &midiOut) noexcept;
    /// Handles the events at the cursor due at `now` and moves the cursor past them.
    void performAllSimultaneousEvents(int64_t now, const AURenderEvent *&event,
                                      const AUMIDIOutputEventBlock *midiOut) noexcept;
    void handleOneEvent(const AURenderEvent *event) noexcept;

  protected:
    ~DSPKernel() = default;

  private:
    void handleAndForward(const AURenderEvent *event, int64_t now,
                          const AUMIDIOutputEventBlock *midiOut) noexcept;
    void render(const AudioTimeStamp *timestamp, uint32_t frameCount, const AURenderEvent *events,
                const AUMIDIOutputEventBlock *midiOut) noexcept;
};
