#pragma once

// Reading endpoint properties the way the MIDI layer does: what cannot be read is empty or 0.

#include "Platform/CoreMIDI/MIDIServices.hpp"
#include "Sonorix/Internals/SXLog.hpp"

#include <source_location>
#include <string>
#include <string_view>

inline std::string SXMIDIStringProperty(MIDIObjectRef object, std::string_view property)
{
    std::string value;
    return MIDIObjectGetStringProperty(object, property, &value) == noErr ? value : std::string();
}

inline MIDIUniqueID SXMIDIUniqueID(MIDIObjectRef object)
{
    std::int32_t uid = 0;
    return MIDIObjectGetIntegerProperty(object, kMIDIPropertyUniqueID, &uid) == noErr ? uid : 0;
}

/// One message of the MIDI layer, in its category.
inline void SXMIDILog(const std::string &message, OSLogType type = OSLogType::info,
                      const std::source_location &place = std::source_location::current())
{
    SXLog({message}, SXLogCategory::midi(), type, place);
}
