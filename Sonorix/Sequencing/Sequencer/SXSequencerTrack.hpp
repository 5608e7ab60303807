#pragma once

// One track of the framework's sequencer: a sequencer engine unit pointed at the node that
// plays it, with notes and events placed in beats.

#include "Sonorix/Core/SXComponent.hpp"
#include "Sonorix/MIDI/SXMIDIEvent.hpp"
#include "Sonorix/MIDI/SXMIDIStatus.hpp"
#include "Sonorix/Nodes/SXNode.hpp"
#include "Sonorix/Sequencing/Sequencer/SXSequencerEngine.hpp"

#include <memory>

class SXSequencerTrack : public SXNode, public SXComponent<SXSequencerTrack, SXSequencerEngine> {
    struct Key {
        explicit Key() = default;
    };

  public:
    static inline const AudioComponentDescription ComponentDescription = instrumentDescription("sqcr");

    /// Its engine is ready when this returns, unless it could not be made; the track joins
    /// the manager's internal connections so that the engine renders every cycle.
    static std::shared_ptr<SXSequencerTrack> make();
    static std::shared_ptr<SXSequencerTrack> make(const std::shared_ptr<SXNode> &targetNode);
    explicit SXSequencerTrack(Key);

    // Forwarded to the engine: 0 or false, and writes ignored, while there is none.
    virtual double length() const;
    virtual void setLength(double beats);
    virtual double tempo() const;
    virtual void setTempo(double bpm);
    virtual double maximumPlayCount() const;
    virtual void setMaximumPlayCount(double count);
    virtual bool seqEnabled() const;
    virtual void setSeqEnabled(bool on);
    virtual bool loopEnabled() const;
    virtual void setLoopEnabled(bool on);
    virtual bool isPlaying() const;
    virtual double currentPosition() const;

    std::shared_ptr<SXNode> targetNode() const { return targetNode_; }
    /// The engine plays into the node's unit, or into nothing when it has none.
    virtual void setTarget(std::shared_ptr<SXNode> node);

    virtual void play();
    virtual void playFromStart();
    /// Starts that many beats before the first beat.
    virtual void playAfterDelay(double beats);
    virtual void stop();
    virtual void rewind();
    virtual void seek(double beats);
    /// Notes sound on channel 1: the channel is not stored. A note ending past the loop
    /// length ends in the next pass, at its end.
    virtual void add(std::uint8_t noteNumber, std::uint8_t velocity, std::uint8_t channel, double position,
                     double duration);
    virtual void add(SXMIDIStatus status, std::uint8_t data1, std::uint8_t data2, double position);
    /// Channel voice messages of three bytes or more only; anything else is ignored.
    virtual void add(const SXMIDIEvent &event, double position);
    virtual void removeEvent(double position);
    virtual void removeNote(double position);
    virtual void clear();
    virtual void stopPlayingNotes();

    double rampDuration() const { return rampDuration_; }
    void setRampDuration(double seconds);

    std::shared_ptr<SXSequencerEngine> internalAU;

  private:
    std::shared_ptr<SXNode> targetNode_;
    double rampDuration_;
};
