/*
 * Plain records for a client's notification block: both begin with a message ID and a size, and
 * the property-change record adds which object and which property changed. Its string member means
 * it must be copied as a C++ object, not bytewise.
 */
#pragma once

// The records the MIDI services hand to a client's notification callback.

#include "Platform/CoreMIDI/MIDITypes.hpp"

#include <cstdint>
#include <string>

enum class MIDINotificationMessageID : std::int32_t {
    setupChanged = 1,
    objectAdded = 2,
    objectRemoved = 3,
    propertyChanged = 4,
    thruConnectionsChanged = 5,
    serialPortOwnerChanged = 6,
    ioError = 7,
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
