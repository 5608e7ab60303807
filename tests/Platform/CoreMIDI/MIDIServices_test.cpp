/*
 * Checks the MIDI calls end to end: handles and their statuses, unique IDs, endpoint lists,
 * delivery, disposal and notifications. Most tests share a fixture that opens one client with an
 * input and an output port, and whose handlers append what they get to vectors under a lock.
 * Devices are simulated with the MIDITest calls, which add endpoints, inject input and return what
 * was sent to a destination. Delivery happens on a separate MIDI thread, so a test first acts,
 * then calls MIDITestWaitUntilIdle, and only then reads what the handlers stored. The last test
 * needs no fixture and covers the shared network session.
 */
#include "Platform/CoreMIDI/MIDIServices.hpp"

#include "Platform/CoreMIDI/MIDINetworkSession.hpp"
#include "Platform/CoreMIDI/MIDITesting.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <set>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

/// One client with an input port that keeps every packet it is given.
struct MIDIServices : ::testing::Test {
    // Uses EXPECT and not ASSERT throughout, because a fatal googletest assertion returns from the
    // function and cannot be used in a constructor.
    MIDIServices()
    {
        EXPECT_EQ(MIDIClientCreateWithBlock(
                      "Test", &client,
                      [this](const MIDINotification &n, const MIDIObjectPropertyChangeNotification *change) {
                          // The handler runs on the MIDI thread while the test thread may be busy
                          // with the same fixture, so each write is made under the lock.
                          std::lock_guard guard(lock);
                          // Only some messages carry property details. For the others change is
                          // null, and the note holds 0, other and an empty name, which is what the
                          // expected lists spell out.
                          notes.push_back({n.messageID, change ? change->object : 0,
                                           change ? change->objectType : MIDIObjectType::other,
                                           change ? change->propertyName : ""});
                      }),
                  noErr);
        EXPECT_EQ(MIDIInputPortCreateWithBlock(
                      client, "In", &input,
                      [this](const MIDIPacketList *list, void *refCon) {
                          std::lock_guard guard(lock);
                          // Packets vary in length and lie one after another, so the list can't be
                          // indexed past its first entry. The bytes are copied out because the
                          // vector must outlive this call.
                          const MIDIPacket *p = &list->packet[0];
                          for (std::uint32_t i = 0; i < list->numPackets; ++i) {
                              packets.push_back({p->timeStamp, {p->data, p->data + p->length}});
                              // Steps on only while another packet follows. After the last one
                              // there is nothing to point at.
                              if (i + 1 < list->numPackets)
                                  p = MIDIPacketNext(p);
                          }
                          // Stored once per list, not per packet, so the size of refCons tells how
                          // many times the block was called.
                          refCons.push_back(refCon);
                      }),
                  noErr);
        EXPECT_EQ(MIDIOutputPortCreate(client, "Out", &output), noErr);
        // Setting up may itself queue notifications. Waiting first and clearing afterwards gives
        // each test an empty list; clearing without the wait could let a late one in.
        MIDITestWaitUntilIdle();
        notes.clear();
    }
    ~MIDIServices() override
    {
        // Endpoints added through the test calls belong to simulated devices and not to the
        // client, so disposing of the client alone would not be enough to take them away.
        for (auto endpoint : devices)
            MIDITestRemoveEndpoint(endpoint);
        MIDIClientDispose(client); // its handlers point into this fixture
        // Lets a handler that is already running finish before the vectors and the lock it uses
        // are destroyed.
        MIDITestWaitUntilIdle();
    }
    // Adds a simulated device's source and remembers it, so that the destructor removes it even
    // when a test stops early at a fatal assertion.
    MIDIEndpointRef source(MIDITestEndpointProperties properties = {})
    {
        devices.push_back(MIDITestAddSource(properties));
        return devices.back();
    }
    MIDIEndpointRef destination(MIDITestEndpointProperties properties = {})
    {
        devices.push_back(MIDITestAddDestination(properties));
        return devices.back();
    }
    // Reads the unique ID of any object: endpoint, client or port. A failed read is reported and
    // gives 0, a value the ID test also rules out.
    static std::int32_t uid(MIDIObjectRef object)
    {
        std::int32_t value = 0;
        EXPECT_EQ(MIDIObjectGetIntegerProperty(object, kMIDIPropertyUniqueID, &value), noErr);
        return value;
    }

    // A notification flattened into plain values, so that a whole expected sequence can be
    // compared with one EXPECT_EQ through the defaulted equality.
    struct Note {
        MIDINotificationMessageID id;
        MIDIObjectRef object;
        MIDIObjectType type;
        std::string property;
        friend bool operator==(const Note &, const Note &) = default;
    };

    MIDIClientRef client = 0;
    MIDIPortRef input = 0, output = 0;
    std::vector<MIDIEndpointRef> devices;
    // Guards packets, refCons and notes while handlers write. Tests read them directly, which
    // relies on having waited for the MIDI thread to go idle.
    std::mutex lock;
    std::vector<MIDITestPacket> packets;
    std::vector<void *> refCons;
    std::vector<Note> notes;
};

TEST_F(MIDIServices, BadHandlesGiveTheirStatus)
{
    const auto src = source();
    const auto dst = destination();
    // A handle that was valid once, as opposed to 0, which never was. Both must give the same
    // status when used as a port.
    MIDIPortRef disposed = 0;
    ASSERT_EQ(MIDIOutputPortCreate(client, "Gone", &disposed), noErr);
    ASSERT_EQ(MIDIPortDispose(disposed), noErr);
    const auto list = MIDITestPacketList().add({0x90, 60, 100});
    std::int32_t value = 0;
    std::string text;
    MIDIPortRef port = 0;

    // The calls run while the table is being built, from top to bottom, as a braced list
    // guarantees. The first row depends on this state: src has not been connected to the input
    // port, so disconnecting it finds no connection.
    const std::vector<std::pair<OSStatus, OSStatus>> cases = {
        {MIDIPortDisconnectSource(input, src), kMIDINoConnection},
        {MIDIPortConnectSource(output, src, nullptr), kMIDIInvalidPort},
        {MIDIPortConnectSource(input, dst, nullptr), kMIDIWrongEndpointType},
        {MIDISend(0, dst, list.list()), kMIDIInvalidPort},
        {MIDISend(disposed, dst, list.list()), kMIDIInvalidPort},
        {MIDISend(output, src, list.list()), kMIDIWrongEndpointType},
        {MIDISend(output, 0, list.list()), kMIDIUnknownEndpoint},
        {MIDIPortDispose(disposed), kMIDIInvalidPort},
        {MIDIInputPortCreateWithBlock(0, "x", &port, {}), kMIDIInvalidClient},
        {MIDIEndpointDispose(src), kMIDINotPermitted}, // a device's own
        {MIDIReceived(src, list.list()), kMIDINotPermitted},
        {MIDIObjectGetIntegerProperty(0, kMIDIPropertyUniqueID, &value), kMIDIObjectNotFound},
        {MIDIObjectGetIntegerProperty(src, kMIDIPropertyPrivate, &value), kMIDIUnknownProperty},
        {MIDIObjectGetStringProperty(src, kMIDIPropertyManufacturer, &text), kMIDIUnknownProperty},
    };
    // Compares only after all the calls were made. The index in the message is what identifies the
    // failing row, as the statuses alone would not.
    for (std::size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(cases[i].first, cases[i].second) << "case " << i;
}

TEST_F(MIDIServices, UniqueIDsAreFreshAndStayUnique)
{
    const auto a = source(), b = destination();
    MIDIEndpointRef own = 0;
    ASSERT_EQ(MIDISourceCreate(client, "Own", &own), noErr);
    // A set drops duplicates, so a size of 5 proves that the five IDs differ, across sources,
    // destinations, clients and ports alike.
    const std::set<std::int32_t> ids{uid(a), uid(b), uid(own), uid(client), uid(input)};
    EXPECT_EQ(ids.size(), 5u);
    EXPECT_FALSE(ids.contains(0));
    // Taking another object's ID is refused, while setting an object's own ID again is accepted:
    // the uniqueness check must leave out the object being changed.
    EXPECT_EQ(MIDIObjectSetIntegerProperty(own, kMIDIPropertyUniqueID, uid(a)), kMIDIIDNotUnique);
    EXPECT_EQ(MIDIObjectSetIntegerProperty(own, kMIDIPropertyUniqueID, uid(own)), noErr);
    EXPECT_EQ(MIDIObjectSetIntegerProperty(own, kMIDIPropertyUniqueID, 31337), noErr);
    EXPECT_EQ(uid(own), 31337);
    // A source the client created may be disposed of through the API, unlike a device's endpoint,
    // which gives kMIDINotPermitted in the status table.
    EXPECT_EQ(MIDIEndpointDispose(own), noErr);
}

TEST_F(MIDIServices, PrivateEndpointsStayOutOfTheLists)
{
    // Destinations may already exist, so the test counts from here. With n listed before, the new
    // visible one sits at index n and the count becomes n + 1.
    const std::size_t before = MIDIGetNumberOfDestinations();
    // The first inner braces hold the text properties and the second the integer ones.
    const auto shown = destination({{{"name", "Shown"}}, {}});
    const auto hidden = destination({{}, {{"private", 1}}});
    ASSERT_EQ(MIDIGetNumberOfDestinations(), before + 1);
    EXPECT_EQ(MIDIGetDestination(before), shown);
    // One past the end gives 0, not an error. It would be the hidden endpoint's place if that were
    // listed.
    EXPECT_EQ(MIDIGetDestination(before + 1), 0u);
    // Privacy is not fixed at creation: setting it on a listed endpoint takes it out of the list
    // at once, without any wait.
    EXPECT_EQ(MIDIObjectSetIntegerProperty(shown, kMIDIPropertyPrivate, 1), noErr);
    EXPECT_EQ(MIDIGetNumberOfDestinations(), before);
    // Being hidden affects only the lists. The endpoint still got a real handle.
    EXPECT_NE(hidden, 0u);
}

TEST_F(MIDIServices, InputArrivesInOrderAsSentToEveryConnectedPort)
{
    const auto src = source();
    int tag = 0;
    // The address of tag serves as a recognisable refCon that must come back unchanged with every
    // list from this source.
    ASSERT_EQ(MIDIPortConnectSource(input, src, &tag), noErr);
    MIDITestPacketList first;
    // The long packet sits in the middle on purpose: the one-byte packet after it is only read
    // correctly if the step past 300 bytes lands in the right place.
    first.add({0x90, 60, 100}, 5).add(Bytes(300, 0x11), 6).add({0xF8}, 7);
    ASSERT_EQ(MIDITestInject(src, first.list()), noErr);
    // A packet without any bytes is still delivered, and shows up below as time 8 with empty data.
    ASSERT_EQ(MIDITestInject(src, MIDITestPacketList().add({}, 8).list()), noErr);
    ASSERT_TRUE(MIDITestWaitUntilIdle());
    EXPECT_EQ(packets, (std::vector<MIDITestPacket>{
                           {5, {0x90, 60, 100}}, {6, Bytes(300, 0x11)}, {7, {0xF8}}, {8, {}}}));
    // Four packets came in two lists, so the block ran twice and there are two entries.
    EXPECT_EQ(refCons, (std::vector<void *>{&tag, &tag}));

    ASSERT_EQ(MIDIPortDisconnectSource(input, src), noErr);
    // Injecting into an unconnected source still succeeds. The packet count staying at 4 shows
    // that nothing reached the port.
    ASSERT_EQ(MIDITestInject(src, first.list()), noErr);
    ASSERT_TRUE(MIDITestWaitUntilIdle());
    EXPECT_EQ(packets.size(), 4u);
}

TEST_F(MIDIServices, VirtualEndpointsCarrySendsAndReceives)
{
    MIDIEndpointRef own = 0, inbox = 0;
    // Filled on the MIDI thread without a lock, so it may only be read after the wait below.
    std::vector<Bytes> inboxHeard;
    ASSERT_EQ(MIDISourceCreate(client, "Own", &own), noErr);
    ASSERT_EQ(
        MIDIDestinationCreateWithBlock(
            client, "Inbox", &inbox,
            [&](const MIDIPacketList *list, void *refCon) {
                EXPECT_EQ(refCon, nullptr);
                // Keeps just the first packet, which is enough here because the one list sent to
                // the inbox holds a single packet.
                inboxHeard.push_back({list->packet[0].data, list->packet[0].data + list->packet[0].length});
            }),
        noErr);
    ASSERT_EQ(MIDIPortConnectSource(input, own, nullptr), noErr);
    // Takes the client's own source as if it had produced input: the list goes to the connected
    // port. MIDISend goes the other way, to a destination's block or to a device's record.
    ASSERT_EQ(MIDIReceived(own, MIDITestPacketList().add({0xB0, 7, 100}, 3).list()), noErr);
    ASSERT_EQ(MIDISend(output, inbox, MIDITestPacketList().add({0xC0, 5}).list()), noErr);
    const auto recorder = destination();
    ASSERT_EQ(MIDISend(output, recorder, MIDITestPacketList().add({0x80, 1, 2}, 9).list()), noErr);
    ASSERT_TRUE(MIDITestWaitUntilIdle());
    EXPECT_EQ(packets, (std::vector<MIDITestPacket>{{3, {0xB0, 7, 100}}}));
    EXPECT_EQ(inboxHeard, (std::vector<Bytes>{{0xC0, 5}}));
    // The outer vector has one entry per send and the inner one has that send's packets, so this
    // is one list of one packet stamped 9.
    EXPECT_EQ(MIDITestRecorded(recorder), (std::vector<std::vector<MIDITestPacket>>{{{9, {0x80, 1, 2}}}}));
    EXPECT_EQ(MIDIEndpointDispose(own), noErr);
    EXPECT_EQ(MIDIEndpointDispose(inbox), noErr);
    // Once disposed of, the handle is unknown, which differs from the kMIDINotPermitted given for
    // a device's source that still exists.
    EXPECT_EQ(MIDIReceived(own, MIDITestPacketList().add({0xF8}).list()), kMIDIUnknownEndpoint);
}

TEST_F(MIDIServices, NoDeliveryStartsOnceADisposeHasReturned)
{
    // The block disposes of its own port on the MIDI thread: no system lock may be held, and
    // the lists still queued for the port never arrive.
    const auto src = source();
    MIDIPortRef port = 0;
    std::atomic<int> deliveries{0};
    // Starts as true so that the later check for false also proves that the block ran and got an
    // answer.
    bool waitedOnItself = true;
    ASSERT_EQ(MIDIInputPortCreateWithBlock(client, "Once", &port,
                                           [&](const MIDIPacketList *, void *) {
                                               ++deliveries;
                                               waitedOnItself = MIDITestWaitUntilIdle();
                                               MIDIPortDispose(port);
                                           }),
              noErr);
    ASSERT_EQ(MIDIPortConnectSource(port, src, nullptr), noErr);
    const auto list = MIDITestPacketList().add({0x90, 60, 100});
    // Of 20 lists only the first is delivered. Its block disposes of the port, and the other 19
    // are dropped whether they were queued before or after that.
    for (int i = 0; i < 20; ++i)
        MIDITestInject(src, list.list());
    ASSERT_TRUE(MIDITestWaitUntilIdle());
    EXPECT_EQ(deliveries.load(), 1);
    EXPECT_FALSE(waitedOnItself); // the MIDI thread cannot wait for itself

    // From another thread: at most the delivery already under way when dispose returned.
    std::atomic<int> started{0};
    MIDIPortRef other = 0;
    ASSERT_EQ(MIDIInputPortCreateWithBlock(client, "Busy", &other,
                                           [&](const MIDIPacketList *, void *) { ++started; }),
              noErr);
    ASSERT_EQ(MIDIPortConnectSource(other, src, nullptr), noErr);
    // Many lists make it likely that the dispose below falls while deliveries are still going on.
    for (int i = 0; i < 200; ++i)
        MIDITestInject(src, list.list());
    MIDIPortDispose(other);
    // Read after the dispose returned. A delivery under way may not have raised the counter yet,
    // hence the allowance of one.
    const int atDispose = started.load();
    ASSERT_TRUE(MIDITestWaitUntilIdle());
    EXPECT_LE(started.load() - atDispose, 1);
}

TEST_F(MIDIServices, ClientsHearOfEndpointsAndProperties)
{
    const auto src = source();
    ASSERT_EQ(MIDIObjectSetStringProperty(src, kMIDIPropertyDisplayName, "Keys"), noErr);
    MIDITestPostNotification(MIDINotificationMessageID::ioError);
    MIDITestRemoveEndpoint(src);
    // The source is already gone, so it is forgotten here to keep the destructor from removing it
    // a second time.
    devices.clear();
    ASSERT_TRUE(MIDITestWaitUntilIdle());
    // Adding the source, renaming it, the posted error and the removal give one note each, in that
    // order. Only the property change names its object and type.
    EXPECT_EQ(notes,
              (std::vector<Note>{
                  {MIDINotificationMessageID::setupChanged, 0, MIDIObjectType::other, ""},
                  {MIDINotificationMessageID::propertyChanged, src, MIDIObjectType::source, "displayName"},
                  {MIDINotificationMessageID::ioError, 0, MIDIObjectType::other, ""},
                  {MIDINotificationMessageID::setupChanged, 0, MIDIObjectType::other, ""}}));
}

TEST_F(MIDIServices, AnInjectedFailureHitsTheNextCallOfItsKindOnly)
{
    const auto dst = destination();
    const auto list = MIDITestPacketList().add({0xF8});
    // The failure is armed for one kind of call and used up by the first of them, so the second
    // send with the same arguments works.
    MIDITestFailNext(MIDITestCall::send, kMIDIMessageSendErr);
    EXPECT_EQ(MIDISend(output, dst, list.list()), kMIDIMessageSendErr);
    EXPECT_EQ(MIDISend(output, dst, list.list()), noErr);
    // Two sends but one record: the failed send must not reach the destination.
    EXPECT_EQ(MIDITestRecorded(dst).size(), 1u);

    MIDIClientRef failed = 0;
    MIDITestFailNext(MIDITestCall::clientCreate, kMIDIServerStartErr);
    EXPECT_EQ(MIDIClientCreateWithBlock("No", &failed, {}), kMIDIServerStartErr);
    // On failure the output handle keeps the 0 it was given.
    EXPECT_EQ(failed, 0u);
}

TEST_F(MIDIServices, ADisposedClientTakesItsPortsAndEndpoints)
{
    MIDIClientRef other = 0;
    MIDIEndpointRef own = 0;
    MIDIPortRef port = 0;
    ASSERT_EQ(MIDIClientCreateWithBlock("Other", &other, {}), noErr);
    ASSERT_EQ(MIDISourceCreate(other, "Own", &own), noErr);
    ASSERT_EQ(MIDIOutputPortCreate(other, "Out", &port), noErr);
    // Counted after the client's source was made, so it is included, and disposing of the client
    // must bring the number down by exactly one.
    const std::size_t sources = MIDIGetNumberOfSources();
    EXPECT_EQ(MIDIClientDispose(other), noErr);
    EXPECT_EQ(MIDIGetNumberOfSources(), sources - 1);
    // The port was never disposed of by itself. Its handle is invalid because its client went.
    EXPECT_EQ(MIDIPortDispose(port), kMIDIInvalidPort);
    EXPECT_EQ(MIDIClientDispose(other), kMIDIInvalidClient);
}

TEST(MIDINetworkSession, RecordsItsSettings)
{
    // Settings are written through one reference and read through new calls, which shows that
    // defaultSession gives the same object each time.
    auto &session = MIDINetworkSession::defaultSession();
    session.setEnabled(true);
    session.setConnectionPolicy(MIDINetworkConnectionPolicy::hostsInContactList);
    EXPECT_TRUE(MIDINetworkSession::defaultSession().isEnabled());
    EXPECT_EQ(MIDINetworkSession::defaultSession().connectionPolicy(),
              MIDINetworkConnectionPolicy::hostsInContactList);
}

} // namespace
