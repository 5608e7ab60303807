/*
 * Puts MIDI input in front of a sound source. The first class wraps an existing polyphonic node
 * and turns note messages from its destination into `play` and `stop` on it. The callback
 * instrument instead rebuilds a status byte and two data bytes from each event it handles and
 * passes them to a user function. That function can be replaced while messages arrive, so it is
 * kept in a shared pointer behind `callbackLock_`.
 */
#include "Sonorix/MIDI/SXMIDINode.hpp"

#include "Platform/AVFoundation/AVAudioMixerNode.hpp"
#include "Sonorix/Internals/CoreAudio/CheckError.hpp"
#include "Sonorix/Internals/SXManager.hpp"
#include "Sonorix/MIDI/MIDIPacket+Sonorix.hpp"
#include "Sonorix/MIDI/SXMIDI.hpp"

// The wrapped node must not be null. Its audio node and unit become this node's own, and they are
// read through the member because the parameter has been moved from.
SXMIDINode::SXMIDINode(std::shared_ptr<SXPolyphonicNode> node) : internalNode(std::move(node))
{
    setAvAudioNode(internalNode->avAudioNode());
    setAvAudioUnit(internalNode->avAudioUnit());
}

std::shared_ptr<SXMIDINode> SXMIDINode::make(std::shared_ptr<SXPolyphonicNode> node,
                                             const std::optional<std::string> &midiOutputName)
{
    // Construction and `enableMIDI` are separate steps because `shared_from_this` works only once
    // a shared pointer owns the node.
    std::shared_ptr<SXMIDINode> midiNode(new SXMIDINode(std::move(node)));
    midiNode->enableMIDI(SXManager::midi()->client(), midiOutputName.value_or("Unnamed"));
    return midiNode;
}

void SXMIDINode::enableMIDI(MIDIClientRef client, const std::string &name)
{
    // The block holds this pointer, so the node lives at least as long as its read handler.
    auto self = std::dynamic_pointer_cast<SXMIDINode>(shared_from_this());
    MIDIEndpointRef endpoint = midiIn();
    OSStatus status =
        MIDIDestinationCreateWithBlock(client, name, &endpoint, [self](const MIDIPacketList *list, void *) {
            if (!list)
                return;
            // Every message of a packet: a note-off sharing a packet with a note-on must not be lost.
            for (const MIDIPacket &packet : SXMIDIPackets(*list)) {
                for (const auto &event : SXMIDIPacketReader(packet).all()) {
                    const auto d = event.data();
                    // Shorter messages can be passed over: only note messages are acted on, and
                    // they have three bytes.
                    if (d.size() >= 3)
                        self->handleChannelMessage(d[0], d[1], d[2]);
                }
            }
        });
    setMidiIn(status == noErr ? endpoint : midiIn());
    CheckError(status);
}

void SXMIDINode::handleChannelMessage(std::uint8_t status, std::uint8_t data1, std::uint8_t data2)
{
    if (status < 0x80 || status > 0xEF)
        return;
    const std::uint8_t kind = status & 0xF0;
    // The low four status bits are the channel: 0x93, 60, 100 plays note 60 on channel 3, and
    // 0x93, 60, 0 falls to the branch below and stops it. Other kinds are ignored.
    if (kind == 0x90 && data2 > 0)
        internalNode->play(data1, data2, std::uint8_t(status & 0x0F), 0.0);
    else if (kind == 0x90 || kind == 0x80)
        internalNode->stop(data1);
}

void SXMIDINode::receivedMIDINoteOn(std::uint8_t noteNumber, std::uint8_t velocity, std::uint8_t channel,
                                    MIDITimeStamp)
{
    if (velocity > 0)
        internalNode->play(noteNumber, velocity, channel, 0.0);
    else
        internalNode->stop(noteNumber);
}

// Callback instrument -------------------------------------------------------------------

std::shared_ptr<SXMIDICallbackInstrument> SXMIDICallbackInstrument::make(const std::string &midiInputName,
                                                                         Callback callback)
{
    // The destination exists from here on, before the callback is set. A message that arrives in
    // between finds no callback and is dropped.
    auto instrument = SXMIDIInstrument::make<SXMIDICallbackInstrument>(midiInputName);
    instrument->setName(midiInputName);
    instrument->setCallback(std::move(callback));
    // The mixer serves as the instrument's audio node; it is attached to the engine but not
    // connected here.
    auto placeholder = AVAudioMixerNode::make();
    instrument->setAvAudioNode(placeholder);
    // Reading the engine creates its input node when audio input is enabled.
    SXManager::engine()->attach(placeholder);
    return instrument;
}

SXMIDICallbackInstrument::Callback SXMIDICallbackInstrument::callback() const
{
    std::lock_guard guard(callbackLock_);
    return callback_ ? *callback_ : Callback();
}

void SXMIDICallbackInstrument::setCallback(Callback callback)
{
    // An empty function is stored as null, so `call` has one test to make. The new object is
    // allocated before the lock is taken. After the swap `fresh` holds the old callback, and as it
    // was declared before the guard it is released after the unlock, so the old callback's
    // destructor never runs under the lock.
    auto fresh = callback ? std::make_shared<const Callback>(std::move(callback)) : nullptr;
    std::lock_guard guard(callbackLock_);
    callback_.swap(fresh);
}

void SXMIDICallbackInstrument::call(std::uint8_t status, std::uint8_t data1, std::uint8_t data2) const
{
    // The pointer is copied under the lock and called outside it. The callback may therefore call
    // `setCallback` itself, and one that is replaced during a call stays alive until it returns.
    std::shared_ptr<const Callback> current;
    {
        std::lock_guard guard(callbackLock_);
        current = callback_;
    }
    if (current)
        (*current)(status, data1, data2);
}

// Channels keep their low four bits, so a status byte never turns into another kind's.
void SXMIDICallbackInstrument::start(std::uint8_t noteNumber, std::uint8_t velocity, std::uint8_t channel,
                                     MIDITimeStamp)
{
    // Replaces the base class's forwarding to `play`, so both MIDI input and the note-on handler
    // end in the callback. Without the mask, channel 32 would turn 0x90 into 0xB0, a controller
    // change.
    call(std::uint8_t(0x90 | (channel & 0x0F)), noteNumber, velocity);
}

void SXMIDICallbackInstrument::stop(std::uint8_t noteNumber, std::uint8_t channel, MIDITimeStamp)
{
    // `stop` receives no release velocity, so the last byte is 0.
    call(std::uint8_t(0x80 | (channel & 0x0F)), noteNumber, 0);
}

void SXMIDICallbackInstrument::receivedMIDIController(std::uint8_t controller, std::uint8_t value,
                                                      std::uint8_t channel, SXMIDIPortID, MIDITimeStamp)
{
    call(std::uint8_t(0xB0 | (channel & 0x0F)), controller, value);
}

void SXMIDICallbackInstrument::receivedMIDIAftertouch(std::uint8_t noteNumber, std::uint8_t pressure,
                                                      std::uint8_t channel, SXMIDIPortID, MIDITimeStamp)
{
    call(std::uint8_t(0xA0 | (channel & 0x0F)), noteNumber, pressure);
}

void SXMIDICallbackInstrument::receivedMIDIAftertouch(std::uint8_t pressure, std::uint8_t channel,
                                                      SXMIDIPortID, MIDITimeStamp)
{
    // Channel pressure has a single data byte; the 0 fills the callback's third argument.
    call(std::uint8_t(0xD0 | (channel & 0x0F)), pressure, 0);
}

void SXMIDICallbackInstrument::receivedMIDIPitchWheel(std::uint16_t pitchWheelValue, std::uint8_t channel,
                                                      SXMIDIPortID, MIDITimeStamp)
{
    // Splits the value into low and high seven bits, undoing the sum made when the message was
    // read: 8193 becomes 1 and 64. Bits above the fourteenth are dropped.
    call(std::uint8_t(0xE0 | (channel & 0x0F)), std::uint8_t(pitchWheelValue & 0x7F),
         std::uint8_t((pitchWheelValue >> 7) & 0x7F));
}
