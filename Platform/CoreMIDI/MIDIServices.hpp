#pragma once

// The in-process MIDI system: clients, ports, sources and destinations, object properties,
// sending and receiving. Handles are 32-bit numbers, 0 for none. Everything a client is told
// (read blocks and notifications) arrives on the one MIDI thread, in the order it was caused;
// no lock of the system is held while a block runs, and once a dispose returns no delivery to
// the disposed object starts.

#include "Platform/AudioToolbox/OSStatus.hpp"
#include "Platform/CoreMIDI/MIDINotification.hpp"
#include "Platform/CoreMIDI/MIDIPacket.hpp"
#include "Platform/CoreMIDI/MIDITypes.hpp"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

using MIDIClientRef = MIDIObjectRef;
using MIDIPortRef = MIDIObjectRef;
using MIDIEndpointRef = MIDIObjectRef;

/// Property names.
inline constexpr std::string_view kMIDIPropertyName = "name";
inline constexpr std::string_view kMIDIPropertyDisplayName = "displayName";
inline constexpr std::string_view kMIDIPropertyModel = "model";
inline constexpr std::string_view kMIDIPropertyManufacturer = "manufacturer";
inline constexpr std::string_view kMIDIPropertyImage = "image";
inline constexpr std::string_view kMIDIPropertyDriverOwner = "driverOwner";
inline constexpr std::string_view kMIDIPropertyUniqueID = "uniqueID";
/// Non-zero: the endpoint stays out of the lists of sources and destinations.
inline constexpr std::string_view kMIDIPropertyPrivate = "private";

/// Told of changes to the set-up. `propertyChange` is the longer record, present exactly when
/// the notification is a property change the system describes.
using MIDINotifyBlock = std::function<void(const MIDINotification &notification,
                                           const MIDIObjectPropertyChangeNotification *propertyChange)>;
/// Given a copy of each list that arrives, valid for the call only, and the connection's
/// reference given when the source was connected (null for a destination).
using MIDIReadBlock = std::function<void(const MIDIPacketList *packetList, void *connectionRefCon)>;

OSStatus MIDIClientCreateWithBlock(const std::string &name, MIDIClientRef *outClient,
                                   MIDINotifyBlock notifyBlock);
/// Disposes of the client with its ports and endpoints; its handlers are not called again.
OSStatus MIDIClientDispose(MIDIClientRef client);

OSStatus MIDIInputPortCreateWithBlock(MIDIClientRef client, const std::string &portName, MIDIPortRef *outPort,
                                      MIDIReadBlock readBlock);
OSStatus MIDIOutputPortCreate(MIDIClientRef client, const std::string &portName, MIDIPortRef *outPort);
OSStatus MIDIPortConnectSource(MIDIPortRef port, MIDIEndpointRef source, void *connectionRefCon);
/// kMIDINoConnection when the source is not connected to the port.
OSStatus MIDIPortDisconnectSource(MIDIPortRef port, MIDIEndpointRef source);
OSStatus MIDIPortDispose(MIDIPortRef port);

/// The visible (not private) sources and destinations, in the order they appeared.
std::size_t MIDIGetNumberOfSources();
/// 0 when the index is out of range.
MIDIEndpointRef MIDIGetSource(std::size_t index);
std::size_t MIDIGetNumberOfDestinations();
MIDIEndpointRef MIDIGetDestination(std::size_t index);

/// A destination of the client's own that others can send to.
OSStatus MIDIDestinationCreateWithBlock(MIDIClientRef client, const std::string &name,
                                        MIDIEndpointRef *outDest, MIDIReadBlock readBlock);
/// A source of the client's own; what the client hands to `MIDIReceived` comes from it.
OSStatus MIDISourceCreate(MIDIClientRef client, const std::string &name, MIDIEndpointRef *outSrc);
/// Only endpoints a client created can be disposed of.
OSStatus MIDIEndpointDispose(MIDIEndpointRef endpoint);

/// Sends a list through an output port to a destination: kMIDIInvalidPort for no port (or a
/// disposed one), kMIDIWrongEndpointType for a source.
OSStatus MIDISend(MIDIPortRef port, MIDIEndpointRef destination, const MIDIPacketList *packetList);
/// Hands a list to every input port connected to one of the client's own sources.
OSStatus MIDIReceived(MIDIEndpointRef source, const MIDIPacketList *packetList);

/// Properties. A missing one is kMIDIUnknownProperty; an unknown object kMIDIObjectNotFound.
/// Every object starts with a fresh non-zero unique ID; setting one that another object has
/// is kMIDIIDNotUnique.
OSStatus MIDIObjectGetIntegerProperty(MIDIObjectRef object, std::string_view property,
                                      std::int32_t *outValue);
OSStatus MIDIObjectSetIntegerProperty(MIDIObjectRef object, std::string_view property, std::int32_t value);
OSStatus MIDIObjectGetStringProperty(MIDIObjectRef object, std::string_view property, std::string *outValue);
OSStatus MIDIObjectSetStringProperty(MIDIObjectRef object, std::string_view property,
                                     const std::string &value);
