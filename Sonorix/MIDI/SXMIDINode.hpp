#pragma once

#include "Platform/CoreMIDI/MIDIServices.hpp"
#include "Sonorix/MIDI/Listeners/SXMIDIListener.hpp"
#include "Sonorix/MIDI/SXMIDIInstrument.hpp"
#include "Sonorix/Nodes/SXNode.hpp"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

/// Puts a destination in front of a note player: it stands for the wrapped node in the graph
/// (same engine node and unit) and plays and stops its notes from what the destination
/// receives. Its read handler holds it, so it receives for the rest of the process.
class SXMIDINode : public SXNode, public SXMIDIListener {
  public:
    /// The destination is named "Unnamed" unless a name is given; it is not private.
    static std::shared_ptr<SXMIDINode> make(std::shared_ptr<SXPolyphonicNode> node,
                                            const std::optional<std::string> &midiOutputName = std::nullopt);

    virtual MIDIEndpointRef midiIn() const { return midiIn_.load(); }
    virtual void setMidiIn(MIDIEndpointRef endpoint) { midiIn_.store(endpoint); }
    virtual std::string name() const { return name_; }
    virtual void setName(std::string name) { name_ = std::move(name); }
    const std::shared_ptr<SXPolyphonicNode> internalNode;

    virtual void enableMIDI(MIDIClientRef client, const std::string &name);
    /// Note-ons with a velocity play, note-offs and velocity 0 stop; other kinds do nothing.
    virtual void handleChannelMessage(std::uint8_t status, std::uint8_t data1, std::uint8_t data2);
    using SXMIDIListener::receivedMIDINoteOn;
    virtual void receivedMIDINoteOn(std::uint8_t noteNumber, std::uint8_t velocity, std::uint8_t channel,
                                    MIDITimeStamp offset);

  protected:
    explicit SXMIDINode(std::shared_ptr<SXPolyphonicNode> node);

  private:
    std::atomic<MIDIEndpointRef> midiIn_{0};
    std::string name_ = "SXMIDINode";
};

/// A MIDI instrument without sound: every note, controller, aftertouch and pitch-wheel message
/// goes to a closure as three bytes, on the MIDI thread. A silent mixer stands for it in the
/// graph.
class SXMIDICallbackInstrument : public SXMIDIInstrument {
  public:
    using Callback = std::function<void(std::uint8_t status, std::uint8_t data1, std::uint8_t data2)>;

    static std::shared_ptr<SXMIDICallbackInstrument> make(const std::string &midiInputName,
                                                          Callback callback = {});

    Callback callback() const;
    void setCallback(Callback callback);

    using SXMIDIInstrument::stop;
    void start(std::uint8_t noteNumber, std::uint8_t velocity, std::uint8_t channel,
               MIDITimeStamp offset) override;
    void stop(std::uint8_t noteNumber, std::uint8_t channel, MIDITimeStamp offset) override;
    void receivedMIDIController(std::uint8_t controller, std::uint8_t value, std::uint8_t channel,
                                SXMIDIPortID portID, MIDITimeStamp offset) override;
    void receivedMIDIAftertouch(std::uint8_t noteNumber, std::uint8_t pressure, std::uint8_t channel,
                                SXMIDIPortID portID, MIDITimeStamp offset) override;
    void receivedMIDIAftertouch(std::uint8_t pressure, std::uint8_t channel, SXMIDIPortID portID,
                                MIDITimeStamp offset) override;
    void receivedMIDIPitchWheel(std::uint16_t pitchWheelValue, std::uint8_t channel, SXMIDIPortID portID,
                                MIDITimeStamp offset) override;

  protected:
    friend class SXMIDIInstrument;
    SXMIDICallbackInstrument() = default;

  private:
    void call(std::uint8_t status, std::uint8_t data1, std::uint8_t data2) const;

    mutable std::mutex callbackLock_;
    std::shared_ptr<const Callback> callback_;
};
