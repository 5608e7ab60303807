// Listing a music track's events as records and as log lines.

#include "Platform/Foundation/NumberText.hpp"
#include "Sonorix/Internals/SXLog.hpp"
#include "Sonorix/MIDI/SXMIDIStatus.hpp"
#include "Sonorix/Sequencing/AppleSequencer/SXMusicTrack.hpp"

#include <cstddef>
#include <cstring>

namespace {

/// The status kind by its case name, as the debug lines show it.
std::string statusName(SXMIDIStatusType type)
{
    switch (type) {
    case SXMIDIStatusType::noteOff:
        return "noteOff";
    case SXMIDIStatusType::noteOn:
        return "noteOn";
    case SXMIDIStatusType::polyphonicAftertouch:
        return "polyphonicAftertouch";
    case SXMIDIStatusType::controllerChange:
        return "controllerChange";
    case SXMIDIStatusType::programChange:
        return "programChange";
    case SXMIDIStatusType::channelAftertouch:
        return "channelAftertouch";
    case SXMIDIStatusType::pitchWheel:
        return "pitchWheel";
    }
    // Reached by a value outside the listed kinds, which gets an empty name.
    return {};
}

// Takes an unsigned integer so that a byte is written as digits; appended to a string directly, 64
// would become the character with that code.
std::string number(unsigned value)
{
    return std::to_string(value);
}

} // namespace

// Without `ofType` events of every type are listed. A missing track gives no list at all, while a
// track with no matching events gives an empty one.
std::optional<std::vector<AppleMIDIEvent>> SXMusicTrack::getRawEventData(std::optional<std::uint32_t> ofType) const
{
    if (!internalMusicTrack) {
        SXLog({"debug failed - track doesn't exist"});
        return std::nullopt;
    }
    std::vector<AppleMIDIEvent> events;
    walkMusicTrack(*internalMusicTrack, [&](MusicEventIterator, MusicTimeStamp time, MusicEventType type,
                                            const void *data, std::uint32_t size, bool &) {
        if ((!ofType || *ofType == type) && data != nullptr) {
            // The bytes are copied because the event's data belongs to the iterator and need not
            // outlast its next step.
            const auto *bytes = static_cast<const std::uint8_t *>(data);
            events.push_back({time, type, std::vector<std::uint8_t>(bytes, bytes + size), size});
        }
    });
    return events;
}

std::vector<MIDIProgramChangeEvent> SXMusicTrack::programChangeEvents() const
{
    std::vector<MIDIProgramChangeEvent> changes;
    // `value_or` returns the list by value, so it lives for the whole loop; a missing list becomes
    // an empty one.
    for (const auto &event : eventData().value_or(std::vector<AppleMIDIEvent>{})) {
        // Both the status byte and the program number are read below, so an event needs at least
        // two bytes.
        if (event.type != kMusicEventType_MIDIChannelMessage || !event.data || event.data->size() < 2)
            continue;
        const auto status = (*event.data)[0];
        // The high four bits hold the message kind and the low four the channel: 0xC5 followed by
        // 7 is program 7 on channel 5.
        if ((status & 0xF0) == 0xC0)
            changes.push_back({event.time, std::uint8_t(status & 0x0F), (*event.data)[1]});
    }
    return changes;
}

void SXMusicTrack::debug() const
{
    const auto events = eventData();
    if (!events)
        return;
    for (const auto &event : *events) {
        const auto &bytes = *event.data;
        const auto time = Foundation::describe(event.time);
        std::string line;
        // Compared with the offset of the payload and not the size of the struct, since a meta
        // event may have no payload at all.
        if (event.type == kMusicEventType_Meta && bytes.size() >= offsetof(MIDIMetaEvent, data)) {
            std::uint32_t length = 0;
            // Copied out byte by byte because the byte vector gives no promise of alignment for a
            // 32-bit read.
            std::memcpy(&length, bytes.data() + offsetof(MIDIMetaEvent, dataLength), sizeof length);
            // Shows 0 when there is no payload byte to read.
            const auto first = bytes.size() > offsetof(MIDIMetaEvent, data) ? bytes[offsetof(MIDIMetaEvent, data)] : 0;
            line = "MIDI Meta @ " + time + " - size: " + number(length) + " - type: " + number(bytes[0]) +
                   " - data: " + number(first);
        } else if (event.type == kMusicEventType_MIDIChannelMessage && bytes.size() >= sizeof(MIDIChannelMessage)) {
            const auto status = bytes[0];
            // Tested ahead of the general case because a program change carries one data byte, so
            // no second one is shown.
            if ((status & 0xF0) == 0xC0) {
                line = "MIDI Program Change @ " + time + " - program: " + number(bytes[1]) +
                       " - channel: " + number(status & 0x0F);
            } else if (const auto kind = SXMIDIStatusTypes::from(status)) {
                line = "MIDI Channel Message @ " + time + " - data1: " + number(bytes[1]) + " - data2: " +
                       number(bytes[2]) + " - status: " + statusName(*kind);
            } else {
                // A status byte of no known kind gets no log line.
                continue;
            }
        } else if (event.type == kMusicEventType_MIDINoteMessage && bytes.size() >= sizeof(MIDINoteMessage)) {
            MIDINoteMessage note;
            std::memcpy(&note, bytes.data(), sizeof note);
            line = "MIDI Note @: " + time + " - note: " + number(note.note) + " - velocity: " +
                   number(note.velocity) + " - duration: " + Foundation::describeFloat(note.duration) +
                   " - channel: " + number(note.channel);
        } else {
            // Other event types, and events too short for their struct, are logged with just their
            // time.
            line = "MIDI Event @ " + time;
        }
        SXLog({line});
    }
}
