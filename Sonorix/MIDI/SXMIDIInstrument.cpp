/*
 * Receives MIDI on its own destination and turns it into note playing and handler calls. The
 * destination's block hands each list to `readPacketList`, which splits it into messages and calls
 * `start`, `stop` or a listener handler; by default the first two end in the node's `play` and
 * `stop`. The note-on and note-off handlers are a second way in, and they also maintain the list
 * of active notes. That list is shared between threads under `notesLock_`.
 */
#include "Sonorix/MIDI/SXMIDIInstrument.hpp"

#include "Sonorix/Internals/CoreAudio/CheckError.hpp"
#include "Sonorix/Internals/SXManager.hpp"
#include "Sonorix/MIDI/MIDIPacket+Sonorix.hpp"
#include "Sonorix/MIDI/SXMIDI.hpp"

#include <algorithm>

// Runs after construction because `enableMIDI` calls `shared_from_this`, which needs an owning
// shared pointer. The name is set first, since the destination is created under it.
void SXMIDIInstrument::construct(const std::optional<std::string> &midiInputName)
{
    if (midiInputName)
        setName(*midiInputName);
    enableMIDI(SXManager::midi()->client(), name());
    // Kept out of other applications' lists of destinations.
    MIDIObjectSetIntegerProperty(midiIn(), kMIDIPropertyPrivate, 1);
}

std::string SXMIDIInstrument::name() const
{
    return name_;
}

void SXMIDIInstrument::setName(std::string name)
{
    name_ = std::move(name);
}

std::vector<SXMIDIActiveNote> SXMIDIInstrument::mpeActiveNotes() const
{
    std::lock_guard guard(notesLock_);
    return activeNotes_;
}

void SXMIDIInstrument::setMpeActiveNotes(std::vector<SXMIDIActiveNote> notes)
{
    std::lock_guard guard(notesLock_);
    activeNotes_ = std::move(notes);
}

void SXMIDIInstrument::enableMIDI(MIDIClientRef client, const std::string &name)
{
    auto self = std::dynamic_pointer_cast<SXMIDIInstrument>(shared_from_this());
    MIDIEndpointRef endpoint = midiIn();
    OSStatus status =
        MIDIDestinationCreateWithBlock(client, name, &endpoint, [self](const MIDIPacketList *list, void *) {
            if (list)
                self->readPacketList(*list);
        });
    // When creation fails, the endpoint held before stays in place.
    setMidiIn(status == noErr ? endpoint : midiIn());
    CheckError(status);
}

void SXMIDIInstrument::readPacketList(const MIDIPacketList &list)
{
    for (const MIDIPacket &packet : SXMIDIPackets(list)) {
        for (const auto &event : SXMIDIPacketReader(packet).all()) {
            const auto d = event.data();
            // Empty events and system messages, system-exclusive ones included, stop here.
            if (d.empty() || d[0] < 0x80 || d[0] > 0xEF)
                continue;
            const std::uint8_t kind = d[0] & 0xF0;
            // Program change and channel pressure have one data byte, the other channel messages
            // two. The check makes the indexing below valid.
            const std::size_t needed = (kind == 0xC0 || kind == 0xD0) ? 2 : 3;
            if (d.size() < needed)
                continue;
            const std::uint8_t channel = d[0] & 0x0F;
            switch (kind) {
            case 0x80:
                stop(d[1], channel, 0);
                break;
            case 0x90:
                // Note-on with velocity 0 is MIDI's other way of writing note-off.
                if (d[2] > 0)
                    start(d[1], d[2], channel, 0);
                else
                    stop(d[1], channel, 0);
                break;
            case 0xA0:
                receivedMIDIAftertouch(d[1], d[2], channel, std::nullopt, 0);
                break;
            case 0xB0:
                receivedMIDIController(d[1], d[2], channel, std::nullopt, 0);
                break;
            case 0xC0:
                receivedMIDIProgramChange(d[1], channel, MIDITimeStamp(0));
                break;
            case 0xD0:
                receivedMIDIAftertouch(d[1], channel, std::nullopt, 0);
                break;
            // Only 0xE0 is left. Data bytes 1 and 64 give 1 + 128 × 64 = 8193.
            default:
                receivedMIDIPitchWheel(std::uint16_t(d[1] + 128 * d[2]), channel, std::nullopt, 0);
                break;
            }
        }
    }
}

void SXMIDIInstrument::receivedMIDINoteOn(std::uint8_t noteNumber, std::uint8_t velocity,
                                          std::uint8_t channel, MIDITimeStamp offset)
{
    if (velocity == 0) {
        receivedMIDINoteOff(noteNumber, velocity, channel, std::nullopt, offset);
        return;
    }
    {
        // The lock ends with this block, before `start`. An override of `start` that asks for the
        // active notes would otherwise wait on a mutex its own thread holds. Repeated note-ons add
        // repeated entries.
        std::lock_guard guard(notesLock_);
        activeNotes_.push_back({noteNumber, channel});
    }
    start(noteNumber, velocity, channel, 0);
}

void SXMIDIInstrument::receivedMIDINoteOff(std::uint8_t noteNumber, std::uint8_t, std::uint8_t channel,
                                           SXMIDIPortID, MIDITimeStamp)
{
    // Called before the lock is taken, for the same reason as in the note-on handler.
    stop(noteNumber, channel, 0);
    std::lock_guard guard(notesLock_);
    std::erase(activeNotes_, SXMIDIActiveNote{noteNumber, channel});
}

// The time offset is dropped, so the note plays as soon as the call is made.
void SXMIDIInstrument::start(std::uint8_t noteNumber, std::uint8_t velocity, std::uint8_t channel,
                             MIDITimeStamp)
{
    play(noteNumber, velocity, channel, 0.0);
}

// The channel is dropped as well: the note number alone decides what stops.
void SXMIDIInstrument::stop(std::uint8_t noteNumber, std::uint8_t, MIDITimeStamp)
{
    stop(noteNumber);
}

// Does nothing by default; a subclass overrides it to act on program changes.
void SXMIDIInstrument::receivedMIDIProgramChange(std::uint8_t, std::uint8_t, MIDITimeStamp) {}

// Passes on to the overload without a port, so overriding that one covers both.
void SXMIDIInstrument::receivedMIDINoteOn(std::uint8_t noteNumber, std::uint8_t velocity,
                                          std::uint8_t channel, SXMIDIPortID, MIDITimeStamp offset)
{
    receivedMIDINoteOn(noteNumber, velocity, channel, offset);
}

void SXMIDIInstrument::receivedMIDIProgramChange(std::uint8_t program, std::uint8_t channel, SXMIDIPortID,
                                                 MIDITimeStamp offset)
{
    receivedMIDIProgramChange(program, channel, offset);
}
