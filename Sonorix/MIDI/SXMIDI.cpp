/*
 * Brings MIDI in from the opened sources, hands it to the listeners, and keeps the state that
 * receiving and sending share. init() has to make the client before a port is opened; openInput
 * then gives a source its own port, whose block calls readInput. There packets become events, pass
 * the transformers in turn and reach handleMIDIMessage, which picks the listener's method from the
 * status byte. An open source is held in two maps, inputPorts_ and endpoints_, which openInput
 * fills and closeInput empties.
 */
#include "Sonorix/MIDI/SXMIDI.hpp"

#include "Platform/CoreMIDI/MIDINetworkSession.hpp"
#include "Sonorix/Internals/SXLog.hpp"
#include "Sonorix/MIDI/MIDIPacket+Sonorix.hpp"
#include "Sonorix/MIDI/SXMIDIProperties.hpp"
#include "Sonorix/MIDI/SXMIDISysExState.hpp"

#include <algorithm>

namespace {

/// True for the first bytes that dispatch knows: channel statuses and the system commands.
bool dispatchable(const SXMIDIEvent &event)
{
    return !event.data().empty() && (event.status() || event.command());
}

} // namespace

// Creation and notifications ----------------------------------------------------------------

void SXMIDI::init()
{
    // make() calls this once a shared_ptr owns the object, which weak_from_this() below needs. Run
    // from the constructor, it would yield an empty pointer, and the handler would drop every
    // notification.
    SXMIDILog("Initializing MIDI");
    auto &session = MIDINetworkSession::defaultSession();
    session.setEnabled(true);
    session.setConnectionPolicy(MIDINetworkConnectionPolicy::anyone);
    if (client() != 0)
        return;
    // The client outlives this object; its handler holds it weakly.
    std::weak_ptr<SXMIDI> weak = weak_from_this();
    MIDIClientRef created = 0;
    OSStatus status = MIDIClientCreateWithBlock(
        clientName, &created,
        [weak](const MIDINotification &notification, const MIDIObjectPropertyChangeNotification *change) {
            if (auto self = weak.lock())
                self->handleNotification(notification, change);
        });
    setClient(created);
    if (status != noErr)
        SXMIDILog("Error creating MIDI client: " + std::to_string(status), OSLogType::error);
}

void SXMIDI::handleNotification(const MIDINotification &notification,
                                const MIDIObjectPropertyChangeNotification *propertyChange)
{
    // One snapshot serves the whole notification, so a listener may add or remove listeners from
    // its callback without upsetting this loop.
    auto current = listeners();
    for (const auto &listener : *current) {
        switch (notification.messageID) {
        case MIDINotificationMessageID::setupChanged:
            listener->receivedMIDISetupChange();
            break;
        case MIDINotificationMessageID::propertyChanged:
            if (propertyChange) {
                listener->receivedMIDIPropertyChange(*propertyChange);
            } else {
                // A short record: only its head is known.
                MIDIObjectPropertyChangeNotification head;
                head.messageID = notification.messageID;
                head.messageSize = notification.messageSize;
                listener->receivedMIDIPropertyChange(head);
            }
            break;
        default:
            listener->receivedMIDINotification(notification);
            break;
        }
    }
}

// State ----------------------------------------------------------------------------------

SXMIDI::UIDMap SXMIDI::inputPorts() const
{
    std::lock_guard guard(maps_);
    // A copy: the caller may walk it while ports open and close, and changes to it count only
    // after setInputPorts.
    return inputPorts_;
}

void SXMIDI::setInputPorts(UIDMap ports)
{
    std::lock_guard guard(maps_);
    inputPorts_ = std::move(ports);
}

SXMIDI::UIDMap SXMIDI::endpoints() const
{
    std::lock_guard guard(maps_);
    return endpoints_;
}

void SXMIDI::setEndpoints(UIDMap endpoints)
{
    std::lock_guard guard(maps_);
    endpoints_ = std::move(endpoints);
}

std::shared_ptr<const SXMIDI::Listeners> SXMIDI::listeners() const
{
    std::lock_guard guard(lists_);
    return listeners_;
}

void SXMIDI::setListeners(Listeners listeners)
{
    // Built before the lock is taken. The swap leaves the old list in fresh, which is declared
    // ahead of guard and so released after the unlock: a listener's destructor that calls back
    // into the manager then cannot deadlock on lists_.
    auto fresh = std::make_shared<const Listeners>(std::move(listeners));
    std::lock_guard guard(lists_);
    listeners_.swap(fresh);
}

std::shared_ptr<const SXMIDI::Transformers> SXMIDI::transformers() const
{
    std::lock_guard guard(lists_);
    return transformers_;
}

void SXMIDI::setTransformers(Transformers transformers)
{
    auto fresh = std::make_shared<const Transformers>(std::move(transformers));
    std::lock_guard guard(lists_);
    transformers_.swap(fresh);
}

// The read-modify-write of a list goes through the accessors, so a subclass sees every change.
// Changes from several threads at once are serialised by the caller's use of one manager.
void SXMIDI::addListener(std::shared_ptr<SXMIDIListener> listener)
{
    Listeners next = *listeners();
    // Duplicates are kept, so a listener added twice is called twice. The pointer must not be
    // null: dispatch and removal call through it untested.
    next.push_back(std::move(listener));
    setListeners(std::move(next));
}

void SXMIDI::removeListener(const SXMIDIListener &listener)
{
    Listeners next = *listeners();
    std::erase_if(next, [&](const auto &member) { return member->isEqualTo(listener); });
    setListeners(std::move(next));
}

void SXMIDI::clearListeners()
{
    setListeners({});
}

void SXMIDI::addTransformer(std::shared_ptr<SXMIDITransformer> transformer)
{
    Transformers next = *transformers();
    // Order matters: readInput feeds the result of one transformer to the next, in the order they
    // were added.
    next.push_back(std::move(transformer));
    setTransformers(std::move(next));
}

void SXMIDI::removeTransformer(const SXMIDITransformer &transformer)
{
    Transformers next = *transformers();
    std::erase_if(next, [&](const auto &member) { return member->isEqualTo(transformer); });
    setTransformers(std::move(next));
}

void SXMIDI::clearTransformers()
{
    setTransformers({});
}

void SXMIDI::startReceivingSysEx(std::span<const std::uint8_t> bytes)
{
    // Gathering is not kept per manager: this call and the three after it go to one shared state,
    // so two managers see the same bytes.
    SXMIDISysExState::shared().startReceivingSysEx(bytes);
}

void SXMIDI::stopReceivingSysEx()
{
    SXMIDISysExState::shared().stopReceivingSysEx();
}

bool SXMIDI::isReceivingSysEx() const noexcept
{
    return SXMIDISysExState::shared().isReceivingSysEx();
}

std::vector<std::uint8_t> SXMIDI::incomingSysEx() const
{
    return SXMIDISysExState::shared().incomingSysEx();
}

// Receiving ------------------------------------------------------------------------------

std::vector<MIDIUniqueID> SXMIDI::inputUIDs() const
{
    std::vector<MIDIUniqueID> uids;
    const std::size_t count = MIDIGetNumberOfSources();
    for (std::size_t i = 0; i < count; ++i)
        uids.push_back(SXMIDIUniqueID(MIDIGetSource(i)));
    return uids;
}

std::vector<std::string> SXMIDI::inputNames() const
{
    std::vector<std::string> names;
    const std::size_t count = MIDIGetNumberOfSources();
    for (std::size_t i = 0; i < count; ++i)
        names.push_back(SXMIDIStringProperty(MIDIGetSource(i), kMIDIPropertyName));
    return names;
}

std::optional<std::string> SXMIDI::inputName(MIDIUniqueID uid) const
{
    // No match gives nullopt rather than a placeholder name, which is how closeInput tells that
    // the source is not there.
    const std::size_t count = MIDIGetNumberOfSources();
    for (std::size_t i = 0; i < count; ++i) {
        MIDIEndpointRef source = MIDIGetSource(i);
        if (SXMIDIUniqueID(source) == uid)
            return SXMIDIStringProperty(source, kMIDIPropertyName);
    }
    return std::nullopt;
}

MIDIUniqueID SXMIDI::uidForInputAtIndex(int index) const
{
    // 0 means out of range here but every source in openInput, so openInputAtIndex tests the index
    // first.
    if (index < 0 || std::size_t(index) >= MIDIGetNumberOfSources())
        return 0;
    return SXMIDIUniqueID(MIDIGetSource(std::size_t(index)));
}

void SXMIDI::openInput(MIDIUniqueID uid)
{
    const auto uids = inputUIDs();
    if (uids.empty() || MIDIGetNumberOfSources() == 0)
        return;
    std::weak_ptr<SXMIDI> weak = weak_from_this();
    for (std::size_t i = 0; i < uids.size() && i < MIDIGetNumberOfSources(); ++i) {
        const MIDIUniqueID source = uids[i];
        if (uid != 0 && uid != source)
            continue;
        // A source opened again gets a fresh port in place of its earlier one, so its messages
        // arrive once and stop with closeInput.
        std::optional<MIDIPortRef> earlier;
        {
            std::lock_guard guard(maps_);
            if (auto it = inputPorts_.find(source); it != inputPorts_.end())
                earlier = it->second;
        }
        // The entry is 0 where an earlier creation failed, and then there is nothing to dispose
        // of.
        if (earlier && *earlier != 0)
            MIDIPortDispose(*earlier);

        MIDIPortRef port = 0;
        // One port per source lets closeInput dispose of it without touching the others. The block
        // holds the manager weakly and drops packets once it is gone.
        OSStatus status = MIDIInputPortCreateWithBlock(client(), inputPortName, &port,
                                                       [weak, uid](const MIDIPacketList *list, void *) {
                                                           if (auto self = weak.lock(); self && list)
                                                               self->readInput(*list, uid);
                                                       });
        if (status != noErr) {
            SXLog({"Error creating MIDI Input Port: " + std::to_string(status)}, SXLogCategory::general(),
                  OSLogType::info);
            port = 0;
        }
        MIDIEndpointRef endpoint = MIDIGetSource(i);
        MIDIPortConnectSource(port, endpoint, nullptr);
        // Taken after the service calls and held to the end of the pass, so both maps gain the
        // source in one locked step. sendMessage skips an endpoint whose ID is in inputPorts_ too.
        std::lock_guard guard(maps_);
        inputPorts_[source] = port;
        endpoints_[source] = endpoint;
    }
}

void SXMIDI::openInput(const std::string &name)
{
    const auto names = inputNames();
    auto it = std::find(names.begin(), names.end(), name);
    if (it == names.end()) {
        openInput(MIDIUniqueID(0));
        return;
    }
    openInputAtIndex(int(it - names.begin()));
}

namespace {

// The input bookkeeping goes by unique ID, where 0 stands for every source: a source whose ID
// reads 0 cannot be opened or closed on its own.
bool refusedWithoutUniqueID(int index, const std::string &verb, const std::string &remedy)
{
    if (index < 0 || std::size_t(index) >= MIDIGetNumberOfSources())
        return false;
    const MIDIEndpointRef source = MIDIGetSource(std::size_t(index));
    if (SXMIDIUniqueID(source) != 0)
        return false;
    SXMIDILog("Cannot " + verb + " MIDI input '" + SXMIDIStringProperty(source, kMIDIPropertyName) +
                  "': its unique ID reads 0, which stands for every source" + remedy,
              OSLogType::error);
    return true;
}

} // namespace

void SXMIDI::openInputAtIndex(int index)
{
    if (index < 0 || std::size_t(index) >= MIDIGetNumberOfSources() ||
        refusedWithoutUniqueID(index, "open", ""))
        return;
    openInput(uidForInputAtIndex(index));
}

void SXMIDI::readInput(const MIDIPacketList &list, MIDIUniqueID portID)
{
    for (const MIDIPacket &packet : SXMIDIPackets(list)) {
        auto events = SXMIDIPacketReader(packet).all();
        auto current = transformers();
        // A transformer gets all events of the packet at once, and what it returns replaces them.
        // The check below therefore comes after the last one, on the final events.
        for (const auto &transformer : *current)
            events = transformer->transform(std::move(events));
        for (const auto &event : events) {
            // Drops empty events and those with no known first byte, without a log line. The
            // virtual input has no such filter.
            if (dispatchable(event))
                handleMIDIMessage(event, portID);
        }
    }
}

void SXMIDI::handleMIDIMessage(const SXMIDIEvent &event, MIDIUniqueID portID)
{
    auto current = listeners();
    const auto d = event.data();
    const MIDITimeStamp offset = event.offset;
    for (const auto &listener : *current) {
        const std::uint8_t s = d.empty() ? 0 : d[0];
        const std::uint8_t channel = s & 0x0F;
        // Bytes the cases below will read: 2 for program change and channel pressure (0xC0 to
        // 0xDF), 3 for the other channel messages, 1 for system ones. A note on cut to 0x90 0x3C
        // has 2 of 3 and is skipped before d[2] is read.
        const std::size_t needed = (s >= 0xC0 && s <= 0xDF) ? 2 : (s >= 0x80 && s <= 0xEF) ? 3 : 1;
        // The test sits inside the loop, so an unusable event is logged once per listener, and not
        // at all when there is none.
        if (d.empty() || d.size() < needed || (s < 0xF0 && s < 0x80) || (s >= 0xF0 && !event.command())) {
            SXMIDILog("No usable status detected in handleMIDIMessage");
            continue;
        }
        // The low four bits hold the channel, so the high four pick the message; after the test
        // above, default stands for 0xF0 to 0xFF.
        switch (s & 0xF0) {
        case 0x80:
            listener->receivedMIDINoteOff(d[1], d[2], channel, portID, offset);
            break;
        case 0x90:
            // A note on with velocity 0, which MIDI treats as a note off, is passed on as it came;
            // the listener has to handle it.
            listener->receivedMIDINoteOn(d[1], d[2], channel, portID, offset);
            break;
        case 0xA0:
            listener->receivedMIDIAftertouch(d[1], d[2], channel, portID, offset);
            break;
        case 0xB0:
            listener->receivedMIDIController(d[1], d[2], channel, portID, offset);
            break;
        case 0xC0:
            listener->receivedMIDIProgramChange(d[1], channel, portID, offset);
            break;
        case 0xD0:
            listener->receivedMIDIAftertouch(d[1], channel, portID, offset);
            break;
        case 0xE0:
            // The low seven bits come first: 0x00 0x40 gives 0 + 128 * 64 = 8192, the centre. This
            // reverses the split in sendPitchBendMessage.
            listener->receivedMIDIPitchWheel(std::uint16_t(d[1] + 128 * d[2]), channel, portID, offset);
            break;
        default:
            listener->receivedMIDISystemCommand(d, portID, offset);
            break;
        }
    }
}

void SXMIDI::closeInput(MIDIUniqueID uid)
{
    const auto name = inputName(uid);
    if (!name) {
        SXMIDILog("Trying to close midi input " + std::to_string(uid) + ", but no name was found");
        return;
    }
    SXMIDILog("Closing MIDI Input '" + *name + "'");
    // A copy, because the loop erases from inputPorts_, which would invalidate an iterator into
    // the map itself.
    const auto ports = inputPorts();
    for (const auto &[key, port] : ports) {
        if (uid != 0 && uid != key)
            continue;
        MIDIEndpointRef endpoint = 0;
        {
            std::lock_guard guard(maps_);
            // Looked up again because another thread may have closed the source since the copy was
            // made; an entry gone by now is skipped.
            auto it = endpoints_.find(key);
            if (it == endpoints_.end() || !inputPorts_.contains(key))
                continue;
            endpoint = it->second;
        }
        OSStatus status = MIDIPortDisconnectSource(port, endpoint);
        if (status == noErr) {
            {
                std::lock_guard guard(maps_);
                endpoints_.erase(key);
                inputPorts_.erase(key);
            }
            SXMIDILog("Disconnected " + *name + " and removed it from endpoints and input ports");
        } else {
            SXMIDILog("Error disconnecting MIDI port: " + std::to_string(status), OSLogType::error);
        }
        status = MIDIPortDispose(port);
        if (status == noErr)
            SXMIDILog("Disposed " + *name);
        else
            SXMIDILog("Error displosing  MIDI port: " + std::to_string(status), OSLogType::error);
    }
}

void SXMIDI::closeInput(const std::string &name)
{
    const auto names = inputNames();
    auto it = std::find(names.begin(), names.end(), name);
    if (it == names.end())
        closeInput(MIDIUniqueID(0));
    else
        closeInputAtIndex(int(it - names.begin()));
}

void SXMIDI::closeInputAtIndex(int index)
{
    if (refusedWithoutUniqueID(index, "close", "; closeAllInputs() closes it"))
        return;
    closeInput(uidForInputAtIndex(index));
}

void SXMIDI::closeInput()
{
    closeInput(MIDIUniqueID(0));
}

void SXMIDI::closeAllInputs()
{
    SXMIDILog("Closing All Inputs");
    // The IDs are gathered before the first close. A source whose ID reads 0 lets closeInput(0)
    // find a name, and the loop there then matches every open port, which is how such a source
    // gets closed here.
    for (MIDIUniqueID uid : inputUIDs())
        closeInput(uid);
}
