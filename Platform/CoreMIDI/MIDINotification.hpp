#pragma once

// The records the MIDI services hand to a client's notification callback.

#include <cstdint>
#include <string>

using MIDIObjectRef = std::uint32_t;
using MIDIUniqueID = std::int32_t;

enum class MIDINotificationMessageID : std::int32_t {
    setupChanged = 1,
    objectAdded = 2,
    objectRemoved = 3,
    propertyChanged = 4,
    thruConnectionsChanged = 5,
    serialPortOwnerChanged = 6,
    ioError = 7,
};

enum class MIDIObjectType : std::int32_t {
    other = -1,
    device = 0,
    entity = 1,
    source = 2,
    destination = 3,
};

struct MIDINotification {
    MIDINotificationMessageID messageID = MIDINotificationMessageID::setupChanged;
    std::uint32_t messageSize = 0;
};

struct MIDIObjectPropertyChangeNotification {
    MIDINotificationMessageID messageID = MIDINotificationMessageID::propertyChanged;
    std::uint32_t messageSize = 0;
    MIDIObjectRef object = 0;
    MIDIObjectType objectType = MIDIObjectType::other;
    std::string propertyName;
};
