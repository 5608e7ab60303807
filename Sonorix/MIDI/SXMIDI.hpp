#pragma once

#include "Platform/CoreMIDI/MIDIServices.hpp"
#include "Sonorix/MIDI/EndpointInfo.hpp"
#include "Sonorix/MIDI/Listeners/SXMIDIListener.hpp"
#include "Sonorix/MIDI/Listeners/SXMIDITransformer.hpp"
#include "Sonorix/MIDI/SXMIDIEvent.hpp"

#include <atomic>
#include <concepts>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

/// The framework's MIDI manager, shared through `SXManager::midi()`: a client of the MIDI
/// services, the input port of each opened source, one output port, a virtual input and
/// output, the endpoints opened so far, and the listeners and transformers that incoming
/// messages pass.
///
/// Handlers run on the MIDI thread. The lists are copy-on-write snapshots: a handler works on
/// the list that stood when it began, and changes take effect from the next one. The maps sit
/// under a mutex that is never held while the MIDI services or a listener are called.
class SXMIDI : public std::enable_shared_from_this<SXMIDI> {
  public:
    using Listeners = std::vector<std::shared_ptr<SXMIDIListener>>;
    using Transformers = std::vector<std::shared_ptr<SXMIDITransformer>>;
    using UIDMap = std::map<MIDIUniqueID, MIDIObjectRef>;

    /// Logs "Initializing MIDI", enables the network session and creates the client. A
    /// subclass is made through the same steps.
    template <std::derived_from<SXMIDI> M = SXMIDI> static std::shared_ptr<M> make()
    {
        std::shared_ptr<M> midi(new M());
        midi->init();
        return midi;
    }
    /// Releases names, maps and lists only: the client, ports and endpoints stay.
    virtual ~SXMIDI() = default;
    SXMIDI(const SXMIDI &) = delete;
    SXMIDI &operator=(const SXMIDI &) = delete;

    const std::string clientName = "MIDI Client";
    const std::string inputPortName = "MIDI In Port";
    const std::string outputPortName = "MIDI Out Port";

    // State, readable and writable from outside as well as through the operations.
    virtual MIDIClientRef client() const { return client_.load(); }
    virtual void setClient(MIDIClientRef client) { client_.store(client); }
    virtual UIDMap inputPorts() const;
    virtual void setInputPorts(UIDMap ports);
    virtual MIDIEndpointRef virtualInput() const { return virtualInput_.load(); }
    virtual void setVirtualInput(MIDIEndpointRef endpoint) { virtualInput_.store(endpoint); }
    virtual MIDIPortRef outputPort() const { return outputPort_.load(); }
    virtual void setOutputPort(MIDIPortRef port) { outputPort_.store(port); }
    virtual MIDIEndpointRef virtualOutput() const { return virtualOutput_.load(); }
    virtual void setVirtualOutput(MIDIEndpointRef endpoint) { virtualOutput_.store(endpoint); }
    /// Sources open for input and destinations open for output, by unique ID.
    virtual UIDMap endpoints() const;
    virtual void setEndpoints(UIDMap endpoints);
    virtual std::shared_ptr<const Listeners> listeners() const;
    virtual void setListeners(Listeners listeners);
    virtual std::shared_ptr<const Transformers> transformers() const;
    virtual void setTransformers(Transformers transformers);

    void addListener(std::shared_ptr<SXMIDIListener> listener);
    /// Removes every entry that is the same object.
    void removeListener(const SXMIDIListener &listener);
    void clearListeners();
    void addTransformer(std::shared_ptr<SXMIDITransformer> transformer);
    void removeTransformer(const SXMIDITransformer &transformer);
    void clearTransformers();

    // System-exclusive gathering, in the process's one state.
    virtual void startReceivingSysEx(std::span<const std::uint8_t> bytes);
    virtual void stopReceivingSysEx();
    bool isReceivingSysEx() const noexcept;
    std::vector<std::uint8_t> incomingSysEx() const;

    // Receiving.
    std::vector<MIDIUniqueID> inputUIDs() const;
    std::vector<std::string> inputNames() const;
    std::optional<std::string> inputName(MIDIUniqueID uid) const;
    MIDIUniqueID uidForInputAtIndex(int index) const;
    /// 0 opens every source.
    void openInput(MIDIUniqueID uid);
    /// The first source of that name, or every source when none has it.
    void openInput(const std::string &name);
    /// A source whose unique ID reads 0 is refused with a message (0 would open every source),
    /// by name and by index alike; so is closing it by name or index.
    void openInputAtIndex(int index);
    /// Calls every listener for the event, from the port with that unique ID.
    void handleMIDIMessage(const SXMIDIEvent &event, MIDIUniqueID portID);
    void closeInput(MIDIUniqueID uid);
    void closeInput(const std::string &name);
    void closeInputAtIndex(int index);
    /// `closeInput(0)`, which only logs: `closeAllInputs()` closes them all.
    void closeInput();
    void closeAllInputs();

    // Sending.
    std::vector<MIDIUniqueID> destinationUIDs() const;
    std::vector<std::string> destinationNames() const;
    /// "Unknown" when no destination has the unique ID.
    std::string destinationName(MIDIUniqueID uid) const;
    MIDIUniqueID uidForDestinationAtIndex(int index) const;
    /// 0 opens every destination.
    void openOutput(MIDIUniqueID uid);
    void openOutput(const std::string &name);
    void openOutputAtIndex(int index);
    void openOutput();
    void closeOutput(MIDIUniqueID uid);
    void closeOutput(const std::string &name);
    void closeOutputAtIndex(int index);
    /// Forgets every endpoint; no port is disconnected or disposed of.
    void clearEndpoints();
    /// To every destination open for output and to the virtual output, as one packet.
    void sendMessage(std::span<const std::uint8_t> data, MIDITimeStamp offset = 0);
    void sendMessageWithTime(std::span<const std::uint8_t> data, MIDITimeStamp time);
    /// The event's bytes at time 0.
    void sendEvent(const SXMIDIEvent &event);
    // Channels above 15 keep their low four bits.
    void sendNoteOnMessage(std::uint8_t noteNumber, std::uint8_t velocity, std::uint8_t channel);
    void sendNoteOffMessage(std::uint8_t noteNumber, std::uint8_t velocity, std::uint8_t channel);
    void sendControllerMessage(std::uint8_t controller, std::uint8_t value, std::uint8_t channel);
    void sendPitchBendMessage(std::uint16_t value, std::uint8_t channel);
    void sendNoteOnMessageWithTime(std::uint8_t noteNumber, std::uint8_t velocity, std::uint8_t channel,
                                   MIDITimeStamp time);
    void sendNoteOffMessageWithTime(std::uint8_t noteNumber, std::uint8_t velocity, std::uint8_t channel,
                                    MIDITimeStamp time);

    // Virtual ports, named after the client unless a name is given.
    /// The first argument is not used: the input gets 2,000,000, the output 2,000,001.
    void createVirtualPorts(MIDIUniqueID uid = 0, const std::optional<std::string> &name = std::nullopt);
    void createVirtualInputPort(MIDIUniqueID uid, const std::optional<std::string> &name = std::nullopt);
    void createVirtualOutputPort(MIDIUniqueID uid, const std::optional<std::string> &name = std::nullopt);
    bool destroyVirtualInputPort();
    bool destroyVirtualOutputPort();
    void destroyVirtualPorts();

    // Endpoint records, built afresh on every read.
    std::vector<EndpointInfo> inputInfos() const;
    std::vector<EndpointInfo> destinationInfos() const;

  protected:
    SXMIDI() = default;
    /// Creation's steps after the fields have their initial values.
    virtual void init();

  private:
    void handleNotification(const MIDINotification &notification,
                            const MIDIObjectPropertyChangeNotification *propertyChange);
    void readInput(const MIDIPacketList &list, MIDIUniqueID portID);
    void readVirtualInput(const MIDIPacketList &list, MIDIUniqueID portID);

    std::atomic<MIDIClientRef> client_{0};
    std::atomic<MIDIEndpointRef> virtualInput_{0};
    std::atomic<MIDIPortRef> outputPort_{0};
    std::atomic<MIDIEndpointRef> virtualOutput_{0};

    mutable std::mutex maps_;
    UIDMap inputPorts_;
    UIDMap endpoints_;

    mutable std::mutex lists_; // only to swap the snapshots
    std::shared_ptr<const Listeners> listeners_ = std::make_shared<const Listeners>();
    std::shared_ptr<const Transformers> transformers_ = std::make_shared<const Transformers>();
};
