#pragma once

// A system-sampler node with a private MIDI destination of its own: note-on, note-off and
// controller messages sent to it play its sampler unit.

#include "Platform/CoreMIDI/MIDIServices.hpp"
#include "Sonorix/Nodes/Playback/Samplers/AppleSampler/SXAppleSampler.hpp"

#include <atomic>
#include <memory>
#include <optional>
#include <string>

class SXMIDISampler : public SXAppleSampler {
  public:
    /// The destination is named `midiOutputName`, else "MIDI Sampler", and marked private.
    static std::shared_ptr<SXMIDISampler> make(const std::optional<std::string> &midiOutputName = std::nullopt);

    virtual MIDIEndpointRef midiIn() const { return midiIn_.load(); }
    virtual void setMidiIn(MIDIEndpointRef endpoint) { midiIn_.store(endpoint); }
    virtual std::string name() const { return name_; }
    virtual void setName(std::string name) { name_ = std::move(name); }

    /// A further destination on the client; its status goes to `CheckError`.
    virtual void enableMIDI(MIDIClientRef client, const std::string &name);
    /// Velocity 0 stops the note.
    virtual void receivedMIDINoteOn(std::uint8_t noteNumber, std::uint8_t velocity, std::uint8_t channel);
    /// Every controller goes to the unit unchanged.
    virtual void midiCC(std::uint8_t controller, std::uint8_t value, std::uint8_t channel);
    /// Disposes of the destination once.
    virtual void destroyEndpoint();

    /// Plays whether the engine runs or not.
    void play(std::uint8_t noteNumber = 60, std::uint8_t velocity = 127, std::uint8_t channel = 0) override;
    void stop(std::uint8_t noteNumber = 60, std::uint8_t channel = 0) override;

    /// What the destination does with each list it receives.
    void receive(const MIDIPacketList &list);

  protected:
    SXMIDISampler() = default;

  private:
    std::atomic<MIDIEndpointRef> midiIn_{0};
    std::string name_ = "MIDI Sampler";
};
