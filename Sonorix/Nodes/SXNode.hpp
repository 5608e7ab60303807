#pragma once

#include "Platform/AVFoundation/AVAudioNode.hpp"
#include "Platform/AVFoundation/AVAudioUnit.hpp"
#include "Sonorix/Internals/SXConnection.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class SXTuningTable;

// A node of the graph: it wraps one engine node (or audio unit) of the manager's engine.
// Whether it is attached is its engine node's business; the node keeps no flag of its own.
class SXNode : public virtual SXOutput {
  public:
    /// A fresh plain engine node, not attached.
    SXNode();
    SXNode(std::shared_ptr<AVAudioNode> avAudioNode, bool attach);
    SXNode(std::shared_ptr<AVAudioUnit> avAudioUnit, bool attach);
    ~SXNode() override = default;

    virtual std::shared_ptr<AVAudioNode> avAudioNode() const { return avAudioNode_; }
    virtual void setAvAudioNode(std::shared_ptr<AVAudioNode> node) { avAudioNode_ = std::move(node); }
    virtual std::shared_ptr<AVAudioUnit> avAudioUnit() const { return avAudioUnit_; }
    virtual void setAvAudioUnit(std::shared_ptr<AVAudioUnit> unit) { avAudioUnit_ = std::move(unit); }
    /// Instantiates the described unit for `node`; when it comes it becomes the node's unit and
    /// engine node, and `adopt` takes it from there. A node released before then logs
    /// "Error: self is nil".
    static void instantiateUnit(const std::shared_ptr<SXNode> &node, const AudioComponentDescription &description,
                                const std::function<void(SXNode &node, const std::shared_ptr<AVAudioUnit> &unit)> &adopt);
    /// The audio unit when there is one, else the engine node.
    virtual std::shared_ptr<AVAudioNode> avAudioUnitOrNode() const;
    /// Every connection starts from bus 0 of this node.
    std::shared_ptr<AVAudioNode> outputNode() const final { return avAudioUnitOrNode(); }

    /// Detaches the node from the manager's engine when it is attached to an engine. Node
    /// classes that own more engine nodes release those as well.
    virtual void detach();
    /// Runs `detach()`.
    void disconnect() { detach(); }
    /// Detaches each listed node that is attached; this node is left alone.
    void disconnect(const std::vector<std::shared_ptr<AVAudioNode>> &nodes);
    /// One more destination of output bus 0, keeping the others.
    void addConnectionPoint(const std::shared_ptr<SXNode> &node, AVAudioNodeBus bus);

  private:
    std::shared_ptr<AVAudioNode> avAudioNode_;
    std::shared_ptr<AVAudioUnit> avAudioUnit_;
};

// Can be switched on and off.
class SXToggleable {
  public:
    virtual ~SXToggleable() = default;
    virtual bool isStarted() const = 0;
    virtual void start() = 0;
    virtual void stop() = 0;

    bool isPlaying() const { return isStarted(); }
    bool isStopped() const { return !isStarted(); }
    bool isBypassed() const { return !isStarted(); }
    void play() { start(); }
    void bypass() { stop(); }
};

// Plays notes.
class SXPolyphonic {
  public:
    virtual ~SXPolyphonic() = default;
    virtual void play(std::uint8_t noteNumber, std::uint8_t velocity, double frequency, std::uint8_t channel) = 0;
    virtual void play(std::uint8_t noteNumber, std::uint8_t velocity, std::uint8_t channel,
                      double perNoteAdjustment) = 0;
    virtual void stop(std::uint8_t noteNumber) = 0;
};

// The base of note players. They share one tuning table.
class SXPolyphonicNode : public SXNode, public SXPolyphonic {
  public:
    SXPolyphonicNode() = default;
    SXPolyphonicNode(std::shared_ptr<AVAudioNode> avAudioNode, bool attach) : SXNode(std::move(avAudioNode), attach) {}
    SXPolyphonicNode(std::shared_ptr<AVAudioUnit> avAudioUnit, bool attach) : SXNode(std::move(avAudioUnit), attach) {}
    /// A note player's engine node leaves the engine with it.
    ~SXPolyphonicNode() override;

    /// A platform MIDI instrument for classes that use one.
    virtual std::shared_ptr<AVAudioUnitMIDIInstrument> midiInstrument() const { return midiInstrument_; }
    virtual void setMidiInstrument(std::shared_ptr<AVAudioUnitMIDIInstrument> instrument)
    {
        midiInstrument_ = std::move(instrument);
    }

    /// Plays nothing here: it logs that a subclass should.
    void play(std::uint8_t noteNumber, std::uint8_t velocity, double frequency, std::uint8_t channel) override;
    /// Looks the frequency up in the shared tuning table and plays it; notes above 127 have none
    /// and are ignored.
    void play(std::uint8_t noteNumber, std::uint8_t velocity, std::uint8_t channel, double perNoteAdjustment) override;
    void stop(std::uint8_t noteNumber) override;

    /// 12-tone equal temperament until replaced; read afresh on every note.
    static std::shared_ptr<SXTuningTable> tuningTable();
    static void setTuningTable(std::shared_ptr<SXTuningTable> table);

  private:
    std::shared_ptr<AVAudioUnitMIDIInstrument> midiInstrument_;
};
