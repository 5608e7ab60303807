/*
 * Simulates the MIDI services in memory: one table maps references to clients, ports and
 * endpoints, and the functions here look it up and change it under a single mutex. Sent packets,
 * injected packets and notifications become tasks on a queue. One background thread, started by
 * the first task, drains the queue and calls the target's block with the mutex released, so a
 * block may call back into these functions. Test hooks add device endpoints, read back what was
 * sent to them, arm one-shot failures and wait for the queue to drain.
 */
#include "Platform/CoreMIDI/MIDIServices.hpp"

#include "Platform/CoreMIDI/MIDINetworkSession.hpp"
#include "Platform/CoreMIDI/MIDITesting.hpp"
#include "Platform/Foundation/Log.hpp"

#include <condition_variable>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <thread>
#include <type_traits>

namespace {

enum class Kind { client, inputPort, outputPort, source, destination };

/// A packet list copied to storage of exactly its size, so a reader that strays past the
/// packets it was given reads outside the copy.
class ListCopy {
  public:
    // Measures the list by walking its packets, then copies it in one piece, padding between
    // packets included. The count and every length in the caller's list must be right, since the
    // walk relies on them.
    explicit ListCopy(const MIDIPacketList &list) : size_(sizeOf(list))
    {
        bytes_ =
            static_cast<std::uint8_t *>(::operator new(size_, std::align_val_t(alignof(MIDIPacketList))));
        std::memcpy(bytes_, &list, size_);
    }
    // Memory from the aligned operator new must go back through the aligned delete with the same
    // alignment.
    ~ListCopy() { ::operator delete(bytes_, std::align_val_t(alignof(MIDIPacketList))); }
    ListCopy(const ListCopy &) = delete;
    ListCopy &operator=(const ListCopy &) = delete;

    const MIDIPacketList *list() const { return reinterpret_cast<const MIDIPacketList *>(bytes_); }

    std::vector<MIDITestPacket> packets() const
    {
        std::vector<MIDITestPacket> result;
        const MIDIPacket *packet = &list()->packet[0];
        for (std::uint32_t i = 0; i < list()->numPackets; ++i) {
            result.push_back({packet->timeStamp, {packet->data, packet->data + packet->length}});
            // Stepping only when another packet follows keeps the walk inside the copy, which ends
            // at the last data byte with no padding after it.
            if (i + 1 < list()->numPackets)
                packet = MIDIPacketNext(packet);
        }
        return result;
    }

  private:
    static std::size_t sizeOf(const MIDIPacketList &list)
    {
        const auto *start = reinterpret_cast<const std::uint8_t *>(&list);
        std::size_t size = kMIDIPacketListHeaderSize;
        const MIDIPacket *packet = &list.packet[0];
        for (std::uint32_t i = 0; i < list.numPackets; ++i) {
            // Each pass overwrites the size, so the last packet decides it. With two 3-byte
            // packets, the first lies at 4 and ends at 17, the second starts at 20, and the size
            // is 33. An empty list keeps just its 4-byte head.
            size = static_cast<std::size_t>(reinterpret_cast<const std::uint8_t *>(packet) - start) +
                   kMIDIPacketHeaderSize + packet->length;
            if (i + 1 < list.numPackets)
                packet = MIDIPacketNext(packet);
        }
        return size;
    }

    std::size_t size_;
    std::uint8_t *bytes_;
};

// One record type serves every kind, and `kind` decides which of the later fields are used. Where
// `read` or `notify` is null, a task for it is taken off the queue without a call.
struct Object {
    Kind kind = Kind::client;
    MIDIClientRef owner = 0; // 0: a device's endpoint
    std::map<std::string, std::int32_t, std::less<>> integers;
    std::map<std::string, std::string, std::less<>> strings;
    std::shared_ptr<const MIDINotifyBlock> notify; // client
    std::shared_ptr<const MIDIReadBlock> read;     // input port, own destination
    std::map<MIDIEndpointRef, void *> connections; // input port: source → reference
    bool recording = false;                        // device destination
    // One entry per list sent, appended by MIDISend and copied out by MIDITestRecorded.
    std::vector<std::vector<MIDITestPacket>> recorded;
};

// The target is named by reference, not by pointer, because the object may be removed while the
// task waits. A non-null `list` is what marks a read delivery.
struct Task {
    MIDIObjectRef target = 0;
    std::shared_ptr<const ListCopy> list; // a read delivery
    void *refCon = nullptr;
    MIDINotification notification; // else a notification
    std::optional<MIDIObjectPropertyChangeNotification> propertyChange;
};

class Server {
  public:
    static Server &shared()
    {
        // Never destroyed: the MIDI thread may outlive every other static.
        static Server *server = new Server;
        return *server;
    }

    // Guards the table, the failures and the queue. The methods ending in Locked, and also find
    // and uniqueIDTaken, expect the caller to hold it. It is not recursive, so failure, visible
    // and waitUntilIdle must be called without it.
    std::mutex lock;
    std::map<MIDIObjectRef, Object> objects; // references only grow: map order is creation order
    // Starting at 1 leaves 0 free to mean "no owner" in an object and "no such endpoint" in the
    // index lookups.
    MIDIObjectRef nextRef = 1;
    std::int32_t nextUniqueID = 0x10000;
    std::map<MIDITestCall, OSStatus> failures;

    std::optional<OSStatus> failure(MIDITestCall call)
    {
        std::lock_guard guard(lock);
        return failureLocked(call);
    }
    // Takes the armed status out of the map, so it hits one call and the next runs normally.
    // Callers ask before they check references, so an armed failure wins over an invalid port or
    // client.
    std::optional<OSStatus> failureLocked(MIDITestCall call)
    {
        auto it = failures.find(call);
        if (it == failures.end())
            return std::nullopt;
        OSStatus status = it->second;
        failures.erase(it);
        return status;
    }

    // Map nodes do not move, so the pointer stays good while other objects are added, but only
    // until its own object is erased. Don't keep it after releasing the lock.
    Object *find(MIDIObjectRef ref)
    {
        auto it = objects.find(ref);
        return it == objects.end() ? nullptr : &it->second;
    }
    Object *find(MIDIObjectRef ref, Kind kind)
    {
        Object *object = find(ref);
        return object && object->kind == kind ? object : nullptr;
    }

    // Scans the whole table. `except` lets an object be given the ID it already has; passing 0
    // excepts none.
    bool uniqueIDTaken(std::int32_t id, MIDIObjectRef except) const
    {
        for (const auto &[ref, object] : objects) {
            auto it = object.integers.find(kMIDIPropertyUniqueID);
            if (ref != except && it != object.integers.end() && it->second == id)
                return true;
        }
        return false;
    }

    /// A device's endpoint has only the properties it was given.
    MIDIObjectRef addLocked(Object object, const std::optional<std::string> &name)
    {
        // Steps over IDs that were set through a property or came with a device, so the default
        // offered below is not in use.
        while (uniqueIDTaken(nextUniqueID, 0))
            ++nextUniqueID;
        // try_emplace keeps an ID the object already carries. The counter still moves on, because
        // its increment is evaluated before the call.
        object.integers.try_emplace(std::string(kMIDIPropertyUniqueID), nextUniqueID++);
        if (name)
            object.strings[std::string(kMIDIPropertyName)] = *name;
        MIDIObjectRef ref = nextRef++;
        bool endpoint = object.kind == Kind::source || object.kind == Kind::destination;
        objects.emplace(ref, std::move(object));
        // Only endpoints cause this notice; clients and ports are added silently.
        if (endpoint)
            notifyAllLocked(MIDINotificationMessageID::setupChanged, std::nullopt);
        return ref;
    }

    // The reference must be in the table, because operator[] below would insert an empty record
    // for an unknown one. The callers look it up first.
    void removeLocked(MIDIObjectRef ref)
    {
        bool endpoint = objects[ref].kind == Kind::source || objects[ref].kind == Kind::destination;
        objects.erase(ref);
        // Clears the removed source from every input port, so a later disconnect reports
        // kMIDINoConnection.
        for (auto &[other, object] : objects)
            object.connections.erase(ref);
        if (endpoint)
            notifyAllLocked(MIDINotificationMessageID::setupChanged, std::nullopt);
    }

    // Returns a snapshot in creation order, leaving out endpoints whose private property is
    // nonzero. An index into it can mean another endpoint after an add, a removal or a change of
    // that property.
    std::vector<MIDIEndpointRef> visible(Kind kind)
    {
        std::lock_guard guard(lock);
        std::vector<MIDIEndpointRef> refs;
        for (const auto &[ref, object] : objects) {
            auto priv = object.integers.find(kMIDIPropertyPrivate);
            if (object.kind == kind && (priv == object.integers.end() || priv->second == 0))
                refs.push_back(ref);
        }
        return refs;
    }

    // Queues one task per client and calls no block itself, which is why it can run with the lock
    // held.
    void notifyAllLocked(MIDINotificationMessageID id,
                         std::optional<MIDIObjectPropertyChangeNotification> change)
    {
        for (const auto &[ref, object] : objects) {
            if (object.kind != Kind::client)
                continue;
            Task task;
            task.target = ref;
            task.notification.messageID = id;
            task.notification.messageSize =
                change ? sizeof(MIDIObjectPropertyChangeNotification) : sizeof(MIDINotification);
            task.propertyChange = change;
            enqueueLocked(std::move(task));
        }
    }

    /// Every input port connected to the source gets its own delivery of one copy.
    void deliverFromSourceLocked(MIDIEndpointRef source, const MIDIPacketList &list)
    {
        std::shared_ptr<const ListCopy> copy;
        for (const auto &[ref, object] : objects) {
            auto it = object.connections.find(source);
            if (object.kind != Kind::inputPort || it == object.connections.end())
                continue;
            // Made at the first match, so a source with no connected port costs no copy; later
            // ports share it.
            if (!copy)
                copy = std::make_shared<const ListCopy>(list);
            enqueueLocked({ref, copy, it->second, {}, std::nullopt});
        }
    }

    void enqueueLocked(Task task)
    {
        queue_.push_back(std::move(task));
        // The thread starts with the first task. Its run loop needs the lock the caller holds, so
        // it cannot take the task before the caller lets go.
        if (!thread_.joinable())
            thread_ = std::thread([this] { run(); });
        wake_.notify_one();
    }

    // Returns false when the timeout passes first. An empty queue alone is not enough, because a
    // task leaves the queue before its block runs; `busy_` covers that gap.
    bool waitUntilIdle(std::chrono::milliseconds timeout)
    {
        if (std::this_thread::get_id() == threadID_)
            return false; // the MIDI thread cannot wait for itself
        std::unique_lock guard(lock);
        return idle_.wait_for(guard, timeout, [this] { return queue_.empty() && !busy_; });
    }

  private:
    void run()
    {
        threadID_ = std::this_thread::get_id();
        std::unique_lock guard(lock);
        for (;;) {
            wake_.wait(guard, [this] { return !queue_.empty(); });
            Task task = std::move(queue_.front());
            queue_.pop_front();
            // Checked under the lock: once a dispose has returned, its object is gone here.
            std::shared_ptr<const MIDIReadBlock> read;
            std::shared_ptr<const MIDINotifyBlock> notify;
            // If the target is gone, both pointers stay null and the task is dropped. The shared
            // pointers keep a block alive when its object is disposed during the call, so a block
            // that has already started may still be running after a dispose returns.
            if (Object *object = find(task.target)) {
                if (task.list)
                    read = object->read;
                else
                    notify = object->notify;
            }
            // Set before unlocking, so a waiter cannot see an empty queue and take the thread for
            // idle while the block is about to run.
            busy_ = true;
            // A block that sends or creates a port takes this same mutex, and would deadlock if it
            // were still held.
            guard.unlock();
            // An exception that escaped the thread's function would end the program, so it is
            // logged and the loop goes on.
            try {
                if (read && *read)
                    (*read)(task.list->list(), task.refCon);
                else if (notify && *notify)
                    (*notify)(task.notification, task.propertyChange ? &*task.propertyChange : nullptr);
            } catch (...) {
                static const OSLog log("midi.services", "delivery");
                os_log(log, OSLogType::error, "A MIDI block threw; the delivery was dropped");
            }
            // Released outside the lock: a block's captures may call back into the system.
            read.reset();
            notify.reset();
            task = {};
            guard.lock();
            busy_ = false;
            // Tasks that the block itself queued are already in the queue here, so waiters sleep
            // until those have run too.
            if (queue_.empty())
                idle_.notify_all();
        }
    }

    // First in, first out, with a single thread: blocks run one at a time, in the order their
    // tasks were queued.
    std::deque<Task> queue_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    bool busy_ = false;
    std::thread thread_;
    std::thread::id threadID_;
};

Server &server()
{
    return Server::shared();
}

// Serves both ports and client-owned endpoints. On error `*out` is left as it was. A null `out`
// returns before the armed failure is looked up, so that failure stays for the next call.
OSStatus createPort(MIDITestCall call, Kind kind, MIDIClientRef client, const std::string &name,
                    MIDIObjectRef *out, std::shared_ptr<const MIDIReadBlock> read)
{
    if (out == nullptr)
        return kAudio_ParamError;
    auto &s = server();
    std::lock_guard guard(s.lock);
    if (auto status = s.failureLocked(call))
        return *status;
    if (!s.find(client, Kind::client))
        return kMIDIInvalidClient;
    Object object;
    object.kind = kind;
    object.owner = client;
    object.read = std::move(read);
    *out = s.addLocked(std::move(object), name);
    return noErr;
}

MIDIObjectType typeOf(Kind kind)
{
    switch (kind) {
    case Kind::source:
        return MIDIObjectType::source;
    case Kind::destination:
        return MIDIObjectType::destination;
    default:
        return MIDIObjectType::other;
    }
}

// The owner stays 0, which marks a device's endpoint: MIDIEndpointDispose and MIDIReceived refuse
// it. A device destination records but has no read block, so MIDISend stores the packets and
// queues nothing.
MIDIEndpointRef addDevice(Kind kind, const MIDITestEndpointProperties &properties)
{
    auto &s = server();
    std::lock_guard guard(s.lock);
    Object object;
    object.kind = kind;
    object.recording = kind == Kind::destination;
    object.strings.insert(properties.strings.begin(), properties.strings.end());
    object.integers.insert(properties.integers.begin(), properties.integers.end());
    return s.addLocked(std::move(object), std::nullopt);
}

} // namespace

MIDINetworkSession &MIDINetworkSession::defaultSession()
{
    // A local static is built on the first call, even when several threads arrive at once.
    static MIDINetworkSession session;
    return session;
}

OSStatus MIDIClientCreateWithBlock(const std::string &name, MIDIClientRef *outClient,
                                   MIDINotifyBlock notifyBlock)
{
    if (outClient == nullptr)
        return kAudio_ParamError;
    auto &s = server();
    std::lock_guard guard(s.lock);
    if (auto status = s.failureLocked(MIDITestCall::clientCreate))
        return *status;
    Object object;
    object.kind = Kind::client;
    // An empty block still gets a holder, so the thread tests both the pointer and the block
    // before calling.
    object.notify = std::make_shared<const MIDINotifyBlock>(std::move(notifyBlock));
    *outClient = s.addLocked(std::move(object), name);
    return noErr;
}

OSStatus MIDIClientDispose(MIDIClientRef client)
{
    auto &s = server();
    std::lock_guard guard(s.lock);
    if (!s.find(client, Kind::client))
        return kMIDIInvalidClient;
    std::vector<MIDIObjectRef> owned;
    // The references are gathered first, because removeLocked erases from the map this loop walks.
    for (const auto &[ref, object] : s.objects)
        if (object.owner == client)
            owned.push_back(ref);
    for (MIDIObjectRef ref : owned)
        s.removeLocked(ref);
    // While its endpoints were being removed the client was still in the table, so setupChanged
    // tasks may be queued for it. The thread cannot take them until the lock is released, and by
    // then finds no client and drops them.
    s.removeLocked(client);
    return noErr;
}

OSStatus MIDIInputPortCreateWithBlock(MIDIClientRef client, const std::string &portName, MIDIPortRef *outPort,
                                      MIDIReadBlock readBlock)
{
    return createPort(MIDITestCall::inputPortCreate, Kind::inputPort, client, portName, outPort,
                      std::make_shared<const MIDIReadBlock>(std::move(readBlock)));
}

OSStatus MIDIOutputPortCreate(MIDIClientRef client, const std::string &portName, MIDIPortRef *outPort)
{
    return createPort(MIDITestCall::outputPortCreate, Kind::outputPort, client, portName, outPort, nullptr);
}

// Lists sent to this destination reach `readBlock` on the MIDI thread, with a null reference
// pointer.
OSStatus MIDIDestinationCreateWithBlock(MIDIClientRef client, const std::string &name,
                                        MIDIEndpointRef *outDest, MIDIReadBlock readBlock)
{
    return createPort(MIDITestCall::destinationCreate, Kind::destination, client, name, outDest,
                      std::make_shared<const MIDIReadBlock>(std::move(readBlock)));
}

// A source has no block of its own; its client feeds packets in through MIDIReceived.
OSStatus MIDISourceCreate(MIDIClientRef client, const std::string &name, MIDIEndpointRef *outSrc)
{
    return createPort(MIDITestCall::sourceCreate, Kind::source, client, name, outSrc, nullptr);
}

OSStatus MIDIPortConnectSource(MIDIPortRef port, MIDIEndpointRef source, void *connectionRefCon)
{
    auto &s = server();
    std::lock_guard guard(s.lock);
    if (auto status = s.failureLocked(MIDITestCall::portConnectSource))
        return *status;
    Object *input = s.find(port, Kind::inputPort);
    if (!input)
        return kMIDIInvalidPort;
    // Looked up without a kind, so that an unknown reference and an object of the wrong kind give
    // different errors.
    Object *endpoint = s.find(source);
    if (!endpoint)
        return kMIDIUnknownEndpoint;
    if (endpoint->kind != Kind::source)
        return kMIDIWrongEndpointType;
    // Connecting the same pair again replaces the reference pointer, so the port still gets one
    // delivery per list.
    input->connections[source] = connectionRefCon;
    return noErr;
}

OSStatus MIDIPortDisconnectSource(MIDIPortRef port, MIDIEndpointRef source)
{
    auto &s = server();
    std::lock_guard guard(s.lock);
    if (auto status = s.failureLocked(MIDITestCall::portDisconnectSource))
        return *status;
    Object *input = s.find(port, Kind::inputPort);
    if (!input)
        return kMIDIInvalidPort;
    // The map holds at most one entry per source, so erase returns 1 or 0, and 0 means the two
    // were not connected.
    return input->connections.erase(source) == 1 ? noErr : kMIDINoConnection;
}

OSStatus MIDIPortDispose(MIDIPortRef port)
{
    auto &s = server();
    std::lock_guard guard(s.lock);
    if (auto status = s.failureLocked(MIDITestCall::portDispose))
        return *status;
    if (!s.find(port, Kind::inputPort) && !s.find(port, Kind::outputPort))
        return kMIDIInvalidPort;
    // Deliveries still queued for the port are dropped when the thread no longer finds it.
    s.removeLocked(port);
    return noErr;
}

std::size_t MIDIGetNumberOfSources()
{
    return server().visible(Kind::source).size();
}

MIDIEndpointRef MIDIGetSource(std::size_t index)
{
    // Takes a fresh snapshot on each call; an index past its end gives 0.
    auto refs = server().visible(Kind::source);
    return index < refs.size() ? refs[index] : 0;
}

std::size_t MIDIGetNumberOfDestinations()
{
    return server().visible(Kind::destination).size();
}

MIDIEndpointRef MIDIGetDestination(std::size_t index)
{
    auto refs = server().visible(Kind::destination);
    return index < refs.size() ? refs[index] : 0;
}

OSStatus MIDIEndpointDispose(MIDIEndpointRef endpoint)
{
    auto &s = server();
    std::lock_guard guard(s.lock);
    if (auto status = s.failureLocked(MIDITestCall::endpointDispose))
        return *status;
    Object *object = s.find(endpoint);
    if (!object || (object->kind != Kind::source && object->kind != Kind::destination))
        return kMIDIUnknownEndpoint;
    if (object->owner == 0)
        return kMIDINotPermitted;
    s.removeLocked(endpoint);
    return noErr;
}

// The list is copied before the call returns, so the caller may reuse its memory at once. The port
// is only checked and does not affect the delivery.
OSStatus MIDISend(MIDIPortRef port, MIDIEndpointRef destination, const MIDIPacketList *packetList)
{
    auto &s = server();
    std::lock_guard guard(s.lock);
    if (auto status = s.failureLocked(MIDITestCall::send))
        return *status;
    if (!s.find(port, Kind::outputPort))
        return kMIDIInvalidPort;
    Object *endpoint = s.find(destination);
    if (!endpoint)
        return kMIDIUnknownEndpoint;
    if (endpoint->kind != Kind::destination)
        return kMIDIWrongEndpointType;
    if (packetList == nullptr)
        return kAudio_ParamError;
    auto copy = std::make_shared<const ListCopy>(*packetList);
    // Recorded during the call itself, so MIDITestRecorded sees the packets without waiting for
    // the MIDI thread.
    if (endpoint->recording)
        endpoint->recorded.push_back(copy->packets());
    if (endpoint->read)
        s.enqueueLocked({destination, copy, nullptr, {}, std::nullopt});
    return noErr;
}

// Passes packets from a client's own source to the input ports connected to it, whichever client
// owns them. With none connected it still returns noErr.
OSStatus MIDIReceived(MIDIEndpointRef source, const MIDIPacketList *packetList)
{
    auto &s = server();
    std::lock_guard guard(s.lock);
    if (auto status = s.failureLocked(MIDITestCall::received))
        return *status;
    Object *endpoint = s.find(source);
    if (!endpoint)
        return kMIDIUnknownEndpoint;
    if (endpoint->kind != Kind::source)
        return kMIDIWrongEndpointType;
    if (endpoint->owner == 0)
        return kMIDINotPermitted; // only a device sends from its own sources
    if (packetList == nullptr)
        return kAudio_ParamError;
    s.deliverFromSourceLocked(source, *packetList);
    return noErr;
}

namespace {

// The member pointer picks the integer or the string map, so one name can hold a value in each.
// The maps compare with std::less<>, which lets find take the string_view without building a
// string.
template <class Map, class Value>
OSStatus readProperty(MIDIObjectRef object, Map Object::*map, std::string_view property, Value *outValue)
{
    auto &s = server();
    std::lock_guard guard(s.lock);
    Object *found = s.find(object);
    if (!found)
        return kMIDIObjectNotFound;
    auto it = (found->*map).find(property);
    if (it == (found->*map).end())
        return kMIDIUnknownProperty;
    // With a null `outValue` the call only tells whether the property exists.
    if (outValue)
        *outValue = it->second;
    return noErr;
}

template <class Map, class Value>
OSStatus writeProperty(MIDIObjectRef object, Map Object::*map, std::string_view property, const Value &value,
                       std::optional<MIDITestCall> call)
{
    auto &s = server();
    std::lock_guard guard(s.lock);
    if (call)
        if (auto status = s.failureLocked(*call))
            return *status;
    Object *found = s.find(object);
    if (!found)
        return kMIDIObjectNotFound;
    // Compiled for the integer map alone. The object itself is excepted, so writing its present ID
    // again succeeds.
    if constexpr (std::is_same_v<Value, std::int32_t>) {
        if (property == kMIDIPropertyUniqueID && s.uniqueIDTaken(value, object))
            return kMIDIIDNotUnique;
    }
    (found->*map)[std::string(property)] = value;
    // Goes to every client, the one making the change included, even when the new value equals the
    // old.
    s.notifyAllLocked(MIDINotificationMessageID::propertyChanged,
                      MIDIObjectPropertyChangeNotification{MIDINotificationMessageID::propertyChanged,
                                                           sizeof(MIDIObjectPropertyChangeNotification),
                                                           object, typeOf(found->kind),
                                                           std::string(property)});
    return noErr;
}

} // namespace

OSStatus MIDIObjectGetIntegerProperty(MIDIObjectRef object, std::string_view property, std::int32_t *outValue)
{
    return readProperty(object, &Object::integers, property, outValue);
}

OSStatus MIDIObjectSetIntegerProperty(MIDIObjectRef object, std::string_view property, std::int32_t value)
{
    return writeProperty(object, &Object::integers, property, value, MIDITestCall::setIntegerProperty);
}

OSStatus MIDIObjectGetStringProperty(MIDIObjectRef object, std::string_view property, std::string *outValue)
{
    return readProperty(object, &Object::strings, property, outValue);
}

OSStatus MIDIObjectSetStringProperty(MIDIObjectRef object, std::string_view property,
                                     const std::string &value)
{
    // String writes have no armed failure to look up, hence the nullopt.
    return writeProperty(object, &Object::strings, property, value, std::nullopt);
}

// Test hooks ------------------------------------------------------------------------------

MIDIEndpointRef MIDITestAddSource(const MIDITestEndpointProperties &properties)
{
    return addDevice(Kind::source, properties);
}

MIDIEndpointRef MIDITestAddDestination(const MIDITestEndpointProperties &properties)
{
    return addDevice(Kind::destination, properties);
}

// Removes device endpoints, which MIDIEndpointDispose refuses, and client-owned ones as well; no
// armed failure applies.
OSStatus MIDITestRemoveEndpoint(MIDIEndpointRef endpoint)
{
    auto &s = server();
    std::lock_guard guard(s.lock);
    Object *object = s.find(endpoint);
    if (!object || (object->kind != Kind::source && object->kind != Kind::destination))
        return kMIDIObjectNotFound;
    s.removeLocked(endpoint);
    return noErr;
}

// Plays the device's part: it delivers as MIDIReceived does, but without the owner check or an
// armed failure.
OSStatus MIDITestInject(MIDIEndpointRef source, const MIDIPacketList *packetList)
{
    auto &s = server();
    std::lock_guard guard(s.lock);
    if (!s.find(source, Kind::source))
        return kMIDIUnknownEndpoint;
    if (packetList == nullptr)
        return kAudio_ParamError;
    s.deliverFromSourceLocked(source, *packetList);
    return noErr;
}

// Returns a copy made under the lock. It is empty for an unknown reference, for a client-owned
// destination and for one nothing was sent to.
std::vector<std::vector<MIDITestPacket>> MIDITestRecorded(MIDIEndpointRef destination)
{
    auto &s = server();
    std::lock_guard guard(s.lock);
    Object *object = s.find(destination, Kind::destination);
    return object ? object->recorded : std::vector<std::vector<MIDITestPacket>>{};
}

void MIDITestPostNotification(MIDINotificationMessageID messageID)
{
    auto &s = server();
    std::lock_guard guard(s.lock);
    // No change record goes along, so blocks get null as their second argument even for
    // propertyChanged.
    s.notifyAllLocked(messageID, std::nullopt);
}

void MIDITestFailNext(MIDITestCall call, OSStatus status)
{
    auto &s = server();
    std::lock_guard guard(s.lock);
    // One status is kept per kind of call, and arming it again replaces the first. Arming noErr
    // also counts: the next call returns noErr without doing its work.
    s.failures[call] = status;
}

bool MIDITestWaitUntilIdle(std::chrono::milliseconds timeout)
{
    return server().waitUntilIdle(timeout);
}

MIDITestPacketList &MIDITestPacketList::add(const std::vector<std::uint8_t> &bytes, MIDITimeStamp timeStamp)
{
    auto *list = reinterpret_cast<MIDIPacketList *>(words_.data());
    std::size_t at = kMIDIPacketListHeaderSize;
    if (list->numPackets > 0) {
        const auto *last =
            reinterpret_cast<const MIDIPacket *>(reinterpret_cast<const std::uint8_t *>(list) + lastPacket_);
        // Kept as an offset because the resize below may move the storage. A 5-byte packet at 4
        // ends at 19, so the next goes at 20.
        at = (lastPacket_ + kMIDIPacketHeaderSize + last->length + 3) & ~std::size_t(3);
    }
    used_ = at + kMIDIPacketHeaderSize + bytes.size();
    // Rounds up to whole 4-byte words, with new ones zeroed: 17 bytes used give 5 words.
    words_.resize((used_ + 3) / 4, 0);
    // Fetched again, since the resize may have left `list` pointing at freed memory.
    auto *base = reinterpret_cast<std::uint8_t *>(words_.data());
    const auto length = static_cast<std::uint16_t>(bytes.size());
    // Copied bytewise because `at` is only a multiple of 4, which may not suit a 64-bit store.
    std::memcpy(base + at, &timeStamp, sizeof timeStamp);
    std::memcpy(base + at + 8, &length, sizeof length);
    if (!bytes.empty())
        std::memcpy(base + at + kMIDIPacketHeaderSize, bytes.data(), bytes.size());
    lastPacket_ = at;
    ++reinterpret_cast<MIDIPacketList *>(base)->numPackets;
    return *this;
}

// The pointer is good until the next add, which may move the words.
const MIDIPacketList *MIDITestPacketList::list() const
{
    return reinterpret_cast<const MIDIPacketList *>(words_.data());
}
