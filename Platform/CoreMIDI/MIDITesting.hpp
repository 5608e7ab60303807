#pragma once

// Hooks for tests: endpoints that stand for outside devices, injected input, destinations
// that record what reaches them, posted notifications, injected failures, and waiting for
// the MIDI thread.

#include "Platform/CoreMIDI/MIDIServices.hpp"

#include <chrono>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct MIDITestEndpointProperties {
    std::map<std::string, std::string> strings;
    std::map<std::string, std::int32_t> integers;
};

/// A device's source or destination. Its unique ID is fresh unless `integers` gives one.
/// A destination records every list sent to it.
MIDIEndpointRef MIDITestAddSource(const MIDITestEndpointProperties &properties = {});
MIDIEndpointRef MIDITestAddDestination(const MIDITestEndpointProperties &properties = {});
/// Removes a device endpoint (or any endpoint); kMIDIObjectNotFound when there is none.
OSStatus MIDITestRemoveEndpoint(MIDIEndpointRef endpoint);

/// Input from a device's source, delivered as `MIDIReceived` delivers.
OSStatus MIDITestInject(MIDIEndpointRef source, const MIDIPacketList *packetList);

struct MIDITestPacket {
    MIDITimeStamp timeStamp = 0;
    std::vector<std::uint8_t> data;
    friend bool operator==(const MIDITestPacket &, const MIDITestPacket &) = default;
};
/// The lists that reached a recording destination, each as its packets.
std::vector<std::vector<MIDITestPacket>> MIDITestRecorded(MIDIEndpointRef destination);

/// Sends a notification to every client.
void MIDITestPostNotification(MIDINotificationMessageID messageID);

enum class MIDITestCall {
    clientCreate,
    inputPortCreate,
    outputPortCreate,
    portConnectSource,
    portDisconnectSource,
    portDispose,
    destinationCreate,
    sourceCreate,
    endpointDispose,
    send,
    received,
    setIntegerProperty,
};
/// The next call of that kind fails with the status and does nothing.
void MIDITestFailNext(MIDITestCall call, OSStatus status);

/// Waits until nothing is queued for the MIDI thread and no block runs; false on timeout.
bool MIDITestWaitUntilIdle(std::chrono::milliseconds timeout = std::chrono::milliseconds(2000));

/// A packet list built for a test, in storage of its own.
class MIDITestPacketList {
  public:
    MIDITestPacketList &add(const std::vector<std::uint8_t> &bytes, MIDITimeStamp timeStamp = 0);
    const MIDIPacketList *list() const;

  private:
    std::vector<std::uint32_t> words_{0};
    std::size_t used_ = kMIDIPacketListHeaderSize;
    std::size_t lastPacket_ = 0;
};
