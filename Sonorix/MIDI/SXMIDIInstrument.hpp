#pragma once

#include "Platform/CoreMIDI/MIDIServices.hpp"
#include "Sonorix/MIDI/Listeners/SXMIDIListener.hpp"
#include "Sonorix/Nodes/SXNode.hpp"

#include <atomic>
#include <concepts>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

/// A note started through the note-on handler and not yet stopped.
struct SXMIDIActiveNote {
    std::uint8_t note = 0;
    std::uint8_t channel = 0;
    friend bool operator==(const SXMIDIActiveNote &, const SXMIDIActiveNote &) = default;
};

/// A note player that others can play over MIDI: it owns a private destination on the shared
/// client, whose messages become its `start` and `stop` and its listener-style handlers. Its
/// destination's read handler holds it, so it receives for the rest of the process.
class SXMIDIInstrument : public SXPolyphonicNode, public SXMIDIListener {
  public:
    /// Made, then given its destination ("Sonorix MIDI Instrument" unless a name is given).
    template <std::derived_from<SXMIDIInstrument> I = SXMIDIInstrument, class... Args>
    static std::shared_ptr<I> make(const std::optional<std::string> &midiInputName = std::nullopt,
                                   Args &&...args)
    {
        std::shared_ptr<I> instrument(new I(std::forward<Args>(args)...));
        instrument->construct(midiInputName);
        return instrument;
    }

    virtual MIDIEndpointRef midiIn() const { return midiIn_.load(); }
    virtual void setMidiIn(MIDIEndpointRef endpoint) { midiIn_.store(endpoint); }
    virtual std::string name() const;
    virtual void setName(std::string name);
    virtual std::vector<SXMIDIActiveNote> mpeActiveNotes() const;
    virtual void setMpeActiveNotes(std::vector<SXMIDIActiveNote> notes);

    /// Creates the destination on the client, its status to `CheckError`.
    virtual void enableMIDI(MIDIClientRef client, const std::string &name);

    using SXMIDIListener::receivedMIDINoteOn;
    using SXMIDIListener::receivedMIDIProgramChange;
    using SXPolyphonicNode::stop;

    /// Velocity above 0 lists the note and starts it; 0 is a note-off.
    virtual void receivedMIDINoteOn(std::uint8_t noteNumber, std::uint8_t velocity, std::uint8_t channel,
                                    MIDITimeStamp offset);
    /// Stops the note and unlists every entry of it.
    void receivedMIDINoteOff(std::uint8_t noteNumber, std::uint8_t velocity, std::uint8_t channel,
                             SXMIDIPortID portID, MIDITimeStamp offset) override;
    virtual void start(std::uint8_t noteNumber, std::uint8_t velocity, std::uint8_t channel,
                       MIDITimeStamp offset);
    /// Forwards to `stop(noteNumber)`, as `start` forwards to `play`.
    virtual void stop(std::uint8_t noteNumber, std::uint8_t channel, MIDITimeStamp offset);
    virtual void receivedMIDIProgramChange(std::uint8_t program, std::uint8_t channel, MIDITimeStamp offset);

    // Listener operations with the port ID dropped.
    void receivedMIDINoteOn(std::uint8_t noteNumber, std::uint8_t velocity, std::uint8_t channel,
                            SXMIDIPortID portID, MIDITimeStamp offset) override;
    void receivedMIDIProgramChange(std::uint8_t program, std::uint8_t channel, SXMIDIPortID portID,
                                   MIDITimeStamp offset) override;

  protected:
    SXMIDIInstrument() = default;
    /// What the read handler does with one list.
    void readPacketList(const MIDIPacketList &list);

  private:
    void construct(const std::optional<std::string> &midiInputName);

    std::atomic<MIDIEndpointRef> midiIn_{0};
    std::string name_ = "Sonorix MIDI Instrument";
    mutable std::mutex notesLock_;
    std::vector<SXMIDIActiveNote> activeNotes_;
};
