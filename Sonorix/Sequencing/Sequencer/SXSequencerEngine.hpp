/*
 * Puts a thin front on the sequencer kernel. Settings such as length and looping are atomics that
 * a render cycle picks up without a lock. Adding, removing or clearing events and notes takes the
 * kernel's edit lock and waits for a running render step, so those calls belong off the render
 * thread.
 */
#pragma once

// The sequencer engine unit: silent output, rendered each cycle only so that its kernel sends
// the track's due MIDI to the target unit.

#include "Sonorix/Core/BufferedBus.hpp"
#include "Sonorix/Core/SXAudioUnit.hpp"
#include "Sonorix/Sequencing/Sequencer/SXSequencerEngineDSPKernel.hpp"

class SXSequencerEngine : public SXAudioUnit {
  public:
    void createParameters() override;
    void allocateRenderResources() override;
    void deallocateRenderResources() override;
    AUInternalRenderBlock internalRenderBlock() override;

    SXSequencerEngineDSPKernel &kernel() { return kernel_; }

    double tempo() const { return kernel_.tempo(); }
    void setTempo(double tempo) { kernel_.setTempo(tempo); }
    double length() const { return kernel_.length.load(); }
    void setLength(double length) { kernel_.length.store(length); }
    double maximumPlayCount() const { return kernel_.maximumPlayCount.load(); }
    void setMaximumPlayCount(double count) { kernel_.maximumPlayCount.store(std::int32_t(count)); }
    // In beats, wrapped by the length: at 120 bpm with length 4, a position 5 beats in reads as 1.
    // A seek shows here at once, before a cycle takes it.
    double currentPosition() const { return kernel_.currentPosition(); }
    bool seqEnabled() const { return kernel_.seqEnabled.load(); }
    void setSeqEnabled(bool on) { kernel_.seqEnabled.store(on); }
    bool loopEnabled() const { return kernel_.loopEnabled.load(); }
    void setLoopEnabled(bool on) { kernel_.loopEnabled.store(on); }
    // The kernel stores the bare pointer and sends through it while rendering, so the target must
    // outlive that use.
    void setTarget(AUAudioUnit *target) { kernel_.targetAU.store(target); }

    void addMIDIEvent(std::uint8_t status, std::uint8_t data1, std::uint8_t data2, double beat)
    {
        kernel_.addMIDIEvent(status, data1, data2, beat);
    }
    void addMIDINote(std::uint8_t note, std::uint8_t velocity, double beat, double duration)
    {
        kernel_.addMIDINote(note, velocity, beat, duration);
    }
    // Removes every event whose beat is exactly equal, so pass the same value that was used to add
    // it. removeNote likewise matches the note's start, not its end.
    void removeEvent(double beat) { kernel_.removeEvent(beat); }
    void removeNote(double beat) { kernel_.removeNote(beat); }
    void clear() { kernel_.clear(); }
    void stopPlayingNotes() { kernel_.stopPlayingNotes(); }
    void rewind() { kernel_.rewind(); }
    void seekTo(double beat) { kernel_.seekTo(beat); }

    void start() override { kernel_.start(); }
    void stop() override { kernel_.stop(); }
    // Turns false without a call to stop when a track that does not loop reaches its end.
    bool isPlaying() const override { return kernel_.started.load(); }
    bool isSetUp() const override { return kernel_.resetted; }
    void setShouldBypassEffect(bool bypass) override { bypass ? kernel_.stop() : kernel_.start(); }

    /// Kept for callers; playback never calls it.
    std::function<void()> loopCallback;
    float startPoint = 0.0f;

  private:
    SXSequencerEngineDSPKernel kernel_;
    BufferedOutputBus outputBus_;
};
