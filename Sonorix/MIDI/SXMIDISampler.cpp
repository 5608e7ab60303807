/*
 * Routes MIDI received by a CoreMIDI destination to the node's sampler unit. Each packet list
 * passes from the read block to receive, which splits it into packets and events and picks a
 * method by status. Notes end in play or stop and controllers in midiCC, so MIDI and direct
 * callers drive the same unit.
 */
#include "Sonorix/MIDI/SXMIDISampler.hpp"

#include "Sonorix/Internals/CoreAudio/CheckError.hpp"
#include "Sonorix/Internals/SXLog.hpp"
#include "Sonorix/Internals/SXManager.hpp"
#include "Sonorix/Internals/SXTry.hpp"
#include "Sonorix/MIDI/MIDIPacket+Sonorix.hpp"
#include "Sonorix/MIDI/SXMIDI.hpp"

std::shared_ptr<SXMIDISampler> SXMIDISampler::make(const std::optional<std::string> &midiOutputName)
{
    // The node must be owned by a shared_ptr before enableMIDI runs, because that method calls
    // shared_from_this.
    std::shared_ptr<SXMIDISampler> sampler(new SXMIDISampler);
    sampler->enableMIDI(SXManager::midi()->client(), midiOutputName.value_or(sampler->name()));
    // Kept out of other clients' lists of destinations.
    MIDIObjectSetIntegerProperty(sampler->midiIn(), kMIDIPropertyPrivate, 1);
    return sampler;
}

void SXMIDISampler::enableMIDI(MIDIClientRef client, const std::string &name)
{
    // Held weakly: the destination outlives the node, and then receives into nothing.
    const std::weak_ptr<SXMIDISampler> weak = std::dynamic_pointer_cast<SXMIDISampler>(shared_from_this());
    MIDIEndpointRef endpoint = 0;
    const OSStatus status =
        MIDIDestinationCreateWithBlock(client, name, &endpoint, [weak](const MIDIPacketList *list, void *) {
            // Locking once here keeps the node alive until the whole list is handled.
            if (const auto self = weak.lock(); self && list) {
                self->receive(*list);
            }
        });
    if (status == noErr) {
        setMidiIn(endpoint);
    }
    CheckError(status);
}

void SXMIDISampler::receivedMIDINoteOn(std::uint8_t noteNumber, std::uint8_t velocity, std::uint8_t channel)
{
    if (velocity > 0) {
        play(noteNumber, velocity, channel);
    } else {
        stop(noteNumber, channel);
    }
}

void SXMIDISampler::midiCC(std::uint8_t controller, std::uint8_t value, std::uint8_t channel)
{
    samplerUnit()->sendController(controller, value, channel);
}

void SXMIDISampler::destroyEndpoint()
{
    // Exchange reads and clears in one step, so two simultaneous calls cannot both dispose of the
    // same endpoint.
    if (const MIDIEndpointRef endpoint = midiIn_.exchange(0); endpoint != 0) {
        MIDIEndpointDispose(endpoint);
    }
}

void SXMIDISampler::play(std::uint8_t noteNumber, std::uint8_t velocity, std::uint8_t channel)
{
    SXTry([&] { samplerUnit()->startNote(noteNumber, velocity, channel); });
}

void SXMIDISampler::stop(std::uint8_t noteNumber, std::uint8_t channel)
{
    SXTry([&] { samplerUnit()->stopNote(noteNumber, channel); });
}

void SXMIDISampler::receive(const MIDIPacketList &list)
{
    for (const MIDIPacket &packet : SXMIDIPackets(list)) {
        for (const auto &event : SXMIDIPacketReader(packet).all()) {
            const auto data = event.data();
            // Guards the reads of data[1] and data[2]; two-byte program changes and one-byte clock
            // messages end here.
            if (data.size() != 3) {
                continue;
            }
            // For 0x93 0x3C 0x64 the kind is 9 and the channel 3, so note 60 starts at velocity
            // 100.
            const std::uint8_t kind = data[0] >> 4;
            const std::uint8_t channel = data[0] & 0x0F;
            // The try sits inside the loop, so an NSError from one event is logged and the next
            // event is still handled.
            try {
                switch (kind) {
                case 0x9:
                    receivedMIDINoteOn(data[1], data[2], channel);
                    break;
                case 0x8: // a note-off ends the note, as on every other instrument
                    stop(data[1], channel);
                    break;
                case 0xB:
                    midiCC(data[1], data[2], channel);
                    break;
                // Three-byte polyphonic aftertouch, pitch wheel and song position messages land
                // here.
                default:
                    break;
                }
            } catch (const NSError &error) {
                SXLog({"Exception handling MIDI event: " + error.localizedDescription()}, SXLogCategory::midi(),
                      OSLogType::error);
            }
        }
    }
}
