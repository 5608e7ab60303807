#pragma once

// The MIDI services' basic object types.

#include <cstdint>

using MIDIObjectRef = std::uint32_t;
using MIDIUniqueID = std::int32_t;

enum class MIDIObjectType : std::int32_t {
    other = -1,
    device = 0,
    entity = 1,
    source = 2,
    destination = 3,
};
