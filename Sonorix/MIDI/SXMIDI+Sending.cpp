// Sending, virtual ports and endpoint records of the MIDI manager.

#include "Sonorix/Internals/CoreAudio/CheckError.hpp"
#include "Sonorix/Internals/SXLog.hpp"
#include "Sonorix/MIDI/MIDIPacket+Sonorix.hpp"
#include "Sonorix/MIDI/SXMIDI.hpp"
#include "Sonorix/MIDI/SXMIDIProperties.hpp"

#include <algorithm>
#include <array>

namespace {

/// One list holds one packet: the count and the packet's head come on top of the message.
constexpr std::size_t listOverhead = kMIDIPacketListHeaderSize + kMIDIPacketHeaderSize;
// Upper bound in bytes for a whole list, headers included, so the longest message is this less
// listOverhead.
constexpr std::size_t largestList = 65536;

std::uint8_t statusByte(std::uint8_t base, std::uint8_t channel)
{
    // The mask keeps a channel above 15 out of the status bits: 0x80 with channel 17 (0x11) gives
    // 0x81, while a plain OR would give 0x91 and turn a note off into a note on.
    return std::uint8_t(base | (channel & 0x0F));
}

} // namespace

// Destinations -----------------------------------------------------------------------------

std::vector<MIDIUniqueID> SXMIDI::destinationUIDs() const
{
    // The order is that of MIDIGetDestination, so position i here matches index i there as long as
    // the setup does not change; openOutput counts on it.
    std::vector<MIDIUniqueID> uids;
    const std::size_t count = MIDIGetNumberOfDestinations();
    for (std::size_t i = 0; i < count; ++i)
        uids.push_back(SXMIDIUniqueID(MIDIGetDestination(i)));
    return uids;
}

std::vector<std::string> SXMIDI::destinationNames() const
{
    std::vector<std::string> names;
    const std::size_t count = MIDIGetNumberOfDestinations();
    for (std::size_t i = 0; i < count; ++i)
        names.push_back(SXMIDIStringProperty(MIDIGetDestination(i), kMIDIPropertyName));
    return names;
}

std::string SXMIDI::destinationName(MIDIUniqueID uid) const
{
    const std::size_t count = MIDIGetNumberOfDestinations();
    for (std::size_t i = 0; i < count; ++i) {
        MIDIEndpointRef destination = MIDIGetDestination(i);
        if (SXMIDIUniqueID(destination) == uid)
            return SXMIDIStringProperty(destination, kMIDIPropertyName);
    }
    return "Unknown";
}

MIDIUniqueID SXMIDI::uidForDestinationAtIndex(int index) const
{
    // 0 marks an index out of range, but openOutput reads 0 as every destination, so
    // openOutputAtIndex tests the index itself before it passes the result on.
    if (index < 0 || std::size_t(index) >= MIDIGetNumberOfDestinations())
        return 0;
    return SXMIDIUniqueID(MIDIGetDestination(std::size_t(index)));
}

void SXMIDI::openOutput(MIDIUniqueID uid)
{
    // One output port serves all destinations, so it is created on the first open and then reused.
    // If that fails, nothing is recorded and the next open tries again.
    if (outputPort() == 0) {
        MIDIPortRef port = 0;
        if (MIDIOutputPortCreate(client(), outputPortName, &port) != noErr) {
            SXMIDILog("Unable to create MIDIOutputPort", OSLogType::error);
            return;
        }
        setOutputPort(port);
    }
    const auto uids = destinationUIDs();
    // The count is read again on every pass because the setup can shrink after the IDs were
    // gathered; stopping at the smaller of the two keeps i valid for both.
    for (std::size_t i = 0; i < uids.size() && i < MIDIGetNumberOfDestinations(); ++i) {
        if (uid != 0 && uid != uids[i])
            continue;
        MIDIEndpointRef destination = MIDIGetDestination(i);
        {
            std::lock_guard guard(maps_);
            // Opening a destination connects nothing: this entry is what makes sendMessage reach
            // it. Opening it again overwrites the entry, so a message is not sent twice.
            endpoints_[uids[i]] = destination;
        }
        if (uid != 0)
            return;
    }
}

void SXMIDI::openOutput(const std::string &name)
{
    const auto names = destinationNames();
    // A name that matches nothing opens every destination, whereas closeOutput by name does
    // nothing in that case.
    auto it = std::find(names.begin(), names.end(), name);
    if (it == names.end())
        openOutput(MIDIUniqueID(0));
    else
        openOutputAtIndex(int(it - names.begin()));
}

void SXMIDI::openOutputAtIndex(int index)
{
    if (index < 0 || std::size_t(index) >= MIDIGetNumberOfDestinations())
        return;
    openOutput(uidForDestinationAtIndex(index));
}

void SXMIDI::openOutput()
{
    openOutput(MIDIUniqueID(0));
}

void SXMIDI::closeOutput(MIDIUniqueID uid)
{
    // Used for the log lines only. The entry goes by uid, so a destination that has disappeared
    // can still be closed, as "Unknown".
    const std::string name = destinationName(uid);
    SXMIDILog("Closing MIDI Output '" + name + "'");
    bool empty = false;
    {
        std::lock_guard guard(maps_);
        // 0 is no wildcard here: it would remove just an entry stored under 0. An ID that is not
        // open ends the call with the output port untouched.
        if (endpoints_.erase(uid) == 0)
            return;
        empty = endpoints_.empty();
    }
    SXMIDILog("Disconnected " + name + " and removed it from endpoints");
    if (!empty)
        return;
    OSStatus status = MIDIPortDispose(outputPort());
    if (status == noErr)
        SXMIDILog("Disposed MIDI Output port");
    else
        SXMIDILog("Error disposing  MIDI Output port: " + std::to_string(status), OSLogType::error);
    // Cleared even when disposal failed, so the next openOutput creates a new port rather than
    // using this one.
    setOutputPort(0);
}

void SXMIDI::closeOutput(const std::string &name)
{
    const auto names = destinationNames();
    auto it = std::find(names.begin(), names.end(), name);
    if (it != names.end())
        closeOutputAtIndex(int(it - names.begin()));
}

void SXMIDI::closeOutputAtIndex(int index)
{
    if (index < 0 || std::size_t(index) >= MIDIGetNumberOfDestinations())
        return;
    closeOutput(uidForDestinationAtIndex(index));
}

void SXMIDI::clearEndpoints()
{
    std::lock_guard guard(maps_);
    endpoints_.clear();
}

// Sending --------------------------------------------------------------------------------

void SXMIDI::sendMessage(std::span<const std::uint8_t> data, MIDITimeStamp offset)
{
    // The overhead is taken from the limit rather than added to the size, so the comparison cannot
    // wrap around for a huge span.
    if (data.size() > largestList - listOverhead) {
        SXMIDILog("error sending midi : data array is too large, requires a buffer larger than 65536",
                  OSLogType::error);
        return;
    }
    const std::size_t size = data.size() + listOverhead;
    // Rounds up: 17 bytes become (17 + 3) / 4 = 5 words, or 20 bytes. MIDIPacketListAdd is still
    // told 17, so the padding does not count as room.
    std::vector<std::uint32_t> storage((size + 3) / 4, 0); // whole words keep the list aligned
    auto *list = reinterpret_cast<MIDIPacketList *>(storage.data());
    MIDIPacket *packet = MIDIPacketListInit(list);
    // The offset becomes the packet's time stamp, where 0 means at once in CoreMIDI. A null result
    // means the packet did not fit.
    if (!MIDIPacketListAdd(list, size, packet, offset, data.size(), data.data())) {
        SXMIDILog("error sending midi: Failed to add packet to packet list.", OSLogType::error);
        return;
    }
    // Sources open for input share the map; only the destinations are sent to.
    const auto targets = endpoints();
    // A copy, like the targets above: an open or close on another thread during the loop neither
    // disturbs the iteration nor changes who gets this message.
    const auto inputs = inputPorts();
    const MIDIPortRef port = outputPort();
    for (const auto &[uid, endpoint] : targets) {
        if (inputs.contains(uid))
            continue;
        // A failure is logged and the loop goes on, so one lost destination does not keep the
        // message from the others.
        OSStatus status = MIDISend(port, endpoint, list);
        if (status != noErr)
            SXMIDILog("error sending midi: " + std::to_string(status), OSLogType::error);
    }
    // The virtual output is a source that this client owns, and a source hands out data through
    // MIDIReceived, not MIDISend. It needs neither an open destination nor the output port.
    if (MIDIEndpointRef source = virtualOutput(); source != 0)
        MIDIReceived(source, list);
}

void SXMIDI::sendMessageWithTime(std::span<const std::uint8_t> data, MIDITimeStamp time)
{
    // Sized like any send, so a long message goes out whole rather than as an empty list.
    sendMessage(data, time);
}

void SXMIDI::sendEvent(const SXMIDIEvent &event)
{
    sendMessage(event.data(), 0);
}

void SXMIDI::sendNoteOnMessage(std::uint8_t noteNumber, std::uint8_t velocity, std::uint8_t channel)
{
    // Note 60 at velocity 100 on channel 2 goes out as 0x92 0x3C 0x64. Only the channel is masked;
    // the caller keeps note and velocity within 0 to 127, since a byte from 0x80 up reads as a
    // status.
    const std::array<std::uint8_t, 3> bytes{statusByte(0x90, channel), noteNumber, velocity};
    sendMessage(bytes, 0);
}

void SXMIDI::sendNoteOffMessage(std::uint8_t noteNumber, std::uint8_t velocity, std::uint8_t channel)
{
    const std::array<std::uint8_t, 3> bytes{statusByte(0x80, channel), noteNumber, velocity};
    sendMessage(bytes, 0);
}

void SXMIDI::sendControllerMessage(std::uint8_t controller, std::uint8_t value, std::uint8_t channel)
{
    const std::array<std::uint8_t, 3> bytes{statusByte(0xB0, channel), controller, value};
    sendMessage(bytes, 0);
}

void SXMIDI::sendPitchBendMessage(std::uint16_t value, std::uint8_t channel)
{
    // Splits the 14-bit value into seven-bit halves, low half first: the centre 8192 (0x2000)
    // becomes 0x00 0x40, and 16383 becomes 0x7F 0x7F. Higher bits are dropped, so 16384 goes out
    // as 0.
    const std::array<std::uint8_t, 3> bytes{statusByte(0xE0, channel), std::uint8_t(value & 0x7F),
                                            std::uint8_t((value >> 7) & 0x7F)};
    sendMessage(bytes, 0);
}

void SXMIDI::sendNoteOnMessageWithTime(std::uint8_t noteNumber, std::uint8_t velocity, std::uint8_t channel,
                                       MIDITimeStamp time)
{
    const std::array<std::uint8_t, 3> bytes{statusByte(0x90, channel), noteNumber, velocity};
    sendMessageWithTime(bytes, time);
}

void SXMIDI::sendNoteOffMessageWithTime(std::uint8_t noteNumber, std::uint8_t velocity, std::uint8_t channel,
                                        MIDITimeStamp time)
{
    const std::array<std::uint8_t, 3> bytes{statusByte(0x80, channel), noteNumber, velocity};
    sendMessageWithTime(bytes, time);
}

// Virtual ports --------------------------------------------------------------------------

void SXMIDI::createVirtualPorts(MIDIUniqueID, const std::optional<std::string> &name)
{
    SXMIDILog("Creating virtual input and output ports");
    // Ports from an earlier call go first, so that the fixed IDs are free before the new ones ask
    // for them.
    destroyVirtualPorts();
    createVirtualInputPort(2'000'000, name);
    createVirtualOutputPort(2'000'001, name);
}

void SXMIDI::createVirtualInputPort(MIDIUniqueID uid, const std::optional<std::string> &name)
{
    if (virtualInput() != 0 && MIDIEndpointDispose(virtualInput()) == noErr)
        setVirtualInput(0);
    const std::string portName = name.value_or(clientName);
    // Weak, so the block does not keep the manager alive; packets that arrive after its end are
    // ignored.
    std::weak_ptr<SXMIDI> weak = weak_from_this();
    MIDIEndpointRef endpoint = virtualInput();
    // A virtual input is a destination to other programs. The captured uid is what listeners get
    // as portID.
    OSStatus status = MIDIDestinationCreateWithBlock(client(), portName, &endpoint,
                                                     [weak, uid](const MIDIPacketList *list, void *) {
                                                         if (auto self = weak.lock(); self && list)
                                                             self->readVirtualInput(*list, uid);
                                                     });
    setVirtualInput(endpoint);
    if (status == noErr) {
        MIDIObjectSetIntegerProperty(endpoint, kMIDIPropertyUniqueID, uid);
        return;
    }
    SXMIDILog("Error " + std::to_string(status) + " Creating Virtual Input Port: " + portName + " -- " +
                  std::to_string(endpoint),
              OSLogType::error);
    CheckError(status);
}

void SXMIDI::createVirtualOutputPort(MIDIUniqueID uid, const std::optional<std::string> &name)
{
    if (virtualOutput() != 0 && MIDIEndpointDispose(virtualOutput()) == noErr)
        setVirtualOutput(0);
    const std::string portName = name.value_or(clientName);
    MIDIEndpointRef endpoint = virtualOutput();
    // No block is needed here: data leaves through this source when sendMessage hands it to
    // MIDIReceived.
    OSStatus status = MIDISourceCreate(client(), portName, &endpoint);
    setVirtualOutput(endpoint);
    if (status == noErr) {
        MIDIObjectSetIntegerProperty(endpoint, kMIDIPropertyUniqueID, uid);
        return;
    }
    SXMIDILog("Error " + std::to_string(status) + " Creating Virtual Output Port: " + portName + " -- " +
                  std::to_string(endpoint),
              OSLogType::error);
    CheckError(status);
}

void SXMIDI::readVirtualInput(const MIDIPacketList &list, MIDIUniqueID portID)
{
    // No transformers and nothing dropped: dispatch says what it cannot use.
    for (const MIDIPacket &packet : SXMIDIPackets(list)) {
        for (const auto &event : SXMIDIPacketReader(packet).all())
            handleMIDIMessage(event, portID);
    }
}

bool SXMIDI::destroyVirtualInputPort()
{
    // False covers both a missing port and a failed disposal; after a failure the ref is kept, so
    // the call can be repeated.
    if (virtualInput() == 0 || MIDIEndpointDispose(virtualInput()) != noErr)
        return false;
    setVirtualInput(0);
    return true;
}

bool SXMIDI::destroyVirtualOutputPort()
{
    if (virtualOutput() == 0 || MIDIEndpointDispose(virtualOutput()) != noErr)
        return false;
    setVirtualOutput(0);
    return true;
}

void SXMIDI::destroyVirtualPorts()
{
    destroyVirtualInputPort();
    destroyVirtualOutputPort();
}

// Endpoint records -----------------------------------------------------------------------

std::vector<EndpointInfo> SXMIDI::inputInfos() const
{
    // Same order as inputNames() and inputUIDs(), so a record's position can serve as the index
    // for openInputAtIndex while the setup is unchanged.
    std::vector<EndpointInfo> infos;
    const std::size_t count = MIDIGetNumberOfSources();
    for (std::size_t i = 0; i < count; ++i)
        infos.push_back(EndpointInfo::fromEndpoint(MIDIGetSource(i)));
    return infos;
}

std::vector<EndpointInfo> SXMIDI::destinationInfos() const
{
    std::vector<EndpointInfo> infos;
    const std::size_t count = MIDIGetNumberOfDestinations();
    for (std::size_t i = 0; i < count; ++i)
        infos.push_back(EndpointInfo::fromEndpoint(MIDIGetDestination(i)));
    return infos;
}
