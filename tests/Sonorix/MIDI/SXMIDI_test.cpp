/*
 * Exercises the MIDI manager from creation to delivery against a MIDI service that the tests
 * control. Sources are added and opened, packets are injected, and the decoded events pass through
 * the transformers to the listeners, whose calls are compared as strings. Opened inputs are
 * tracked by unique ID in two maps, one of ports and one of endpoints. Notifications arrive on the
 * MIDI thread, so tests wait for it to idle before they read what was heard. Service failures are
 * armed just before the call that should meet them.
 */
#include "Sonorix/MIDI/SXMIDI.hpp"

#include "MIDIManagerFixture.hpp"
#include "Platform/CoreMIDI/MIDINetworkSession.hpp"

#include <gtest/gtest.h>

#include <functional>

using namespace miditest;

namespace {

// Creation ------------------------------------------------------------------------------

struct CreationCase {
    // Becomes the suffix of the test name, so it has to be unique within the suite and hold only
    // characters that are valid there.
    const char *label;
    bool logging;
    OSStatus clientFailure; // noErr: the client is made
    // Parts of the expected messages, in order; the number of messages must match as well.
    std::vector<std::string> logged;
};

class Creation : public MIDIManagerTest, public ::testing::WithParamInterface<CreationCase> {};

TEST_P(Creation, LogsEnablesTheSessionAndMakesTheClient)
{
    const auto &c = GetParam();
    SXSettings::setEnableLogging(c.logging);
    // The session is shared by the whole process, so it is first set to the opposite of what
    // creation should leave; otherwise the checks below could pass on an old state.
    MIDINetworkSession::defaultSession().setEnabled(false);
    MIDINetworkSession::defaultSession().setConnectionPolicy(MIDINetworkConnectionPolicy::noOne);
    // The client is made inside make(), so the failure must be armed before that call.
    if (c.clientFailure != noErr)
        MIDITestFailNext(MIDITestCall::clientCreate, c.clientFailure);
    LogCapture log;
    midi = SXMIDI::make();

    EXPECT_EQ(midi->clientName, "MIDI Client");
    EXPECT_EQ(midi->inputPortName, "MIDI In Port");
    EXPECT_EQ(midi->outputPortName, "MIDI Out Port");
    EXPECT_TRUE(MIDINetworkSession::defaultSession().isEnabled());
    EXPECT_EQ(MIDINetworkSession::defaultSession().connectionPolicy(), MIDINetworkConnectionPolicy::anyone);
    EXPECT_EQ(std::uint32_t(MIDINetworkSession::defaultSession().connectionPolicy()), 2u);
    // A refused client leaves the handle at 0, yet the manager is still returned with its names
    // set and the session enabled.
    EXPECT_EQ(midi->client() != 0, c.clientFailure == noErr);
    auto messages = log.messages();
    // Stops here on a mismatch, because the loop indexes the expected texts by the position of the
    // actual ones.
    ASSERT_EQ(messages.size(), c.logged.size());
    for (std::size_t i = 0; i < messages.size(); ++i)
        EXPECT_NE(messages[i].find(c.logged[i]), std::string::npos) << messages[i];
}

INSTANTIATE_TEST_SUITE_P(MIDIManager, Creation,
                         ::testing::Values(CreationCase{"made", true, noErr, {"Initializing MIDI"}},
                                           CreationCase{"quiet", false, noErr, {}},
                                           CreationCase{
                                               "refused",
                                               true,
                                               kMIDINotPermitted,
                                               {"Initializing MIDI", "Error creating MIDI client: -10844"}}),
                         [](const auto &info) { return std::string(info.param.label); });

TEST_F(MIDIManagerTest, WithoutAClientEveryLaterCreationReportsItsOwnFailure)
{
    MIDITestFailNext(MIDITestCall::clientCreate, kMIDIServerStartErr);
    midi = SXMIDI::make();
    ASSERT_EQ(midi->client(), 0u);
    // Gives openInput() a source to match, so that the attempt gets as far as creating a port and
    // fails there.
    addSource("Keys", 7101);
    LogCapture log;
    midi->openInput(7101);
    midi->openOutput();
    midi->createVirtualPorts();
    // -10830 is kMIDIInvalidClient. The failed creation is not retried, so each later call meets
    // the zero client handle and logs an error of its own.
    EXPECT_EQ(count(log, "Error creating MIDI Input Port: -10830"), 1u);
    EXPECT_EQ(count(log, "Unable to create MIDIOutputPort"), 1u);
    EXPECT_EQ(count(log, "Error -10830 Creating Virtual Input Port: MIDI Client -- 0"), 1u);
    EXPECT_EQ(count(log, "Error -10830 Creating Virtual Output Port: MIDI Client -- 0"), 1u);
    EXPECT_EQ(count(log, "kMIDIInvalidClient"), 2u);
    EXPECT_EQ(midi->outputPort(), 0u);
}

// Listeners and notifications -----------------------------------------------------------

struct Tagged : SXMIDIListener {
    // The log is held by reference so that several listeners write into one list, which shows the
    // order between them; it must outlive them all.
    Tagged(std::vector<std::string> &log, std::string tag) : log(log), tag(std::move(tag)) {}
    void receivedMIDISetupChange() override { log.push_back(tag + " setup"); }
    void receivedMIDIPropertyChange(const MIDIObjectPropertyChangeNotification &info) override
    {
        log.push_back(tag + " property " + info.propertyName + " of " + std::to_string(info.object));
    }
    void receivedMIDINotification(const MIDINotification &n) override
    {
        log.push_back(tag + " notification " + std::to_string(int(n.messageID)));
    }
    std::vector<std::string> &log;
    std::string tag;
};

TEST_F(MIDIManagerTest, NotificationsReachEveryListenerInOrderAndDuplicatesTwice)
{
    midi = SXMIDI::make();
    // Lets notifications from the creation drain before any listener is added, so they cannot
    // appear in the expected list.
    MIDITestWaitUntilIdle();
    std::vector<std::string> heard; // written on the MIDI thread, read after it idles
    auto a = std::make_shared<Tagged>(heard, "a");
    auto b = std::make_shared<Tagged>(heard, "b");
    auto c = std::make_shared<Tagged>(heard, "c");
    midi->addListener(a);
    midi->addListener(b);
    midi->addListener(c);
    // Adding a listener again makes a second entry at the end, hence the second call to b after c.
    midi->addListener(b);

    MIDITestPostNotification(MIDINotificationMessageID::setupChanged);
    ASSERT_TRUE(MIDITestWaitUntilIdle());
    EXPECT_EQ(heard, (std::vector<std::string>{"a setup", "b setup", "c setup", "b setup"}));

    heard.clear();
    // Removal goes by the object's identity and takes out both entries of b in one call.
    midi->removeListener(*b); // both entries
    // Adding a source changes the setup by itself, which accounts for the two setup entries at the
    // head of the expected list.
    const auto source = addSource("Pads", 7201);
    ASSERT_TRUE(MIDITestWaitUntilIdle());
    MIDIObjectSetStringProperty(source, kMIDIPropertyModel, "P-1");
    MIDITestPostNotification(MIDINotificationMessageID::ioError);
    ASSERT_TRUE(MIDITestWaitUntilIdle());
    const std::string property = "property model of " + std::to_string(source);
    EXPECT_EQ(heard, (std::vector<std::string>{"a setup", "c setup", "a " + property, "c " + property,
                                               "a notification 7", "c notification 7"}));

    heard.clear();
    // This listener was not added, so removing it must leave the entries of a and c alone.
    Tagged stranger(heard, "x");
    midi->removeListener(stranger);
    EXPECT_EQ(midi->listeners()->size(), 2u);
    midi->clearListeners();
    MIDITestPostNotification(MIDINotificationMessageID::setupChanged);
    ASSERT_TRUE(MIDITestWaitUntilIdle());
    EXPECT_TRUE(heard.empty());
}

TEST_F(MIDIManagerTest, ADispatchKeepsTheListThatStoodWhenItBegan)
{
    // A listener that adds another while it is being called: the newcomer hears the next one.
    struct Adder : SXMIDIListener {
        // Weak, so that the listener does not keep the manager alive.
        std::weak_ptr<SXMIDI> midi;
        std::shared_ptr<RecordingListener> newcomer = std::make_shared<RecordingListener>();
        void receivedMIDINoteOn(std::uint8_t, std::uint8_t, std::uint8_t, SXMIDIPortID,
                                MIDITimeStamp) override
        {
            // With the newcomer added the size is 2, so the second note does not add it again.
            if (auto m = midi.lock(); m && m->listeners()->size() == 1)
                m->addListener(newcomer);
        }
    };
    midi = SXMIDI::make();
    auto adder = std::make_shared<Adder>();
    adder->midi = midi;
    midi->addListener(adder);
    // The list grows during this call, but the dispatch goes on with the one it started with. The
    // newcomer therefore misses note 60 and first hears note 61.
    midi->handleMIDIMessage(SXMIDIEvent::noteOn(60, 100, 0), 1);
    EXPECT_TRUE(adder->newcomer->calls().empty());
    midi->handleMIDIMessage(SXMIDIEvent::noteOn(61, 100, 0), 1);
    EXPECT_EQ(adder->newcomer->calls(), (std::vector<std::string>{"noteOn 61 100 ch0 port1 t0"}));
}

// Receiving -----------------------------------------------------------------------------

struct ThreeSources : MIDIManagerTest {
    // The sources are in place before the manager is made. The middle one can be replaced, which
    // lets a derived fixture vary it while its neighbours stay the same.
    explicit ThreeSources(const std::string &middle = "Pads", MIDIUniqueID middleUID = 7302)
    {
        a = addSource("Keys", 7301);
        b = addSource(middle, middleUID);
        c = addSource("Drums", 7303);
        makeManager();
    }
    /// The unique IDs open for input, ascending.
    std::vector<MIDIUniqueID> opened() const
    {
        std::vector<MIDIUniqueID> uids;
        for (const auto &[uid, port] : midi->inputPorts())
            uids.push_back(uid);
        return uids;
    }
    MIDIEndpointRef a = 0, b = 0, c = 0;
};

TEST_F(ThreeSources, OpeningAllTagsMessagesWithPortZeroOneTagsWithItsUniqueID)
{
    // An ID of 0 stands for every source, and that 0 is also the port number the listeners
    // receive, so they cannot tell the sources apart. The maps still hold an entry under each
    // source's own ID.
    midi->openInput(MIDIUniqueID(0));
    EXPECT_EQ(midi->inputPorts().size(), 3u);
    EXPECT_EQ(midi->endpoints(), (SXMIDI::UIDMap{{7301, a}, {7302, b}, {7303, c}}));
    inject(a, {0x90, 60, 100});
    // The stamp 42 does not reach the listener: a note from an input is heard with time 0, whereas
    // the system message below keeps its 43.
    inject(c, {0x80, 61, 0}, 42);
    inject(b, {0xF8}, 43); // a packet's time stamp reaches its system messages as sent
    EXPECT_EQ(heard(), (std::vector<std::string>{"noteOn 60 100 ch0 port0 t0", "noteOff 61 0 ch0 port0 t0",
                                                 "system 248 port0 t43"}));
}

struct OpenCase {
    const char *label;
    // A callable lets each row choose between opening by ID, by name and by index.
    std::function<void(SXMIDI &)> open;
    std::vector<MIDIUniqueID> opened;
    std::vector<std::string> heard; // after a note from each source
};

class Opening : public ThreeSources, public ::testing::WithParamInterface<OpenCase> {};

TEST_P(Opening, OpensTheMatchingSources)
{
    GetParam().open(*midi);
    EXPECT_EQ(opened(), GetParam().opened);
    // Each source sends a different note, so the calls show which ones are connected as well as
    // the port number they were opened with.
    inject(a, {0x90, 1, 1});
    inject(b, {0x90, 2, 2});
    inject(c, {0x90, 3, 3});
    EXPECT_EQ(heard(), GetParam().heard);
}

// The fallbacks differ: an unknown name opens every source with port number 0, while an unknown ID
// or an index equal to the count opens none. The index is taken from the end of the list, where
// the fixture's sources stand, so size - 3 is the first of them, 7301.
INSTANTIATE_TEST_SUITE_P(
    MIDIManager, Opening,
    ::testing::Values(
        OpenCase{"ByUniqueID", [](SXMIDI &m) { m.openInput(7302); }, {7302}, {"noteOn 2 2 ch0 port7302 t0"}},
        OpenCase{"ByUnknownUniqueID", [](SXMIDI &m) { m.openInput(9999); }, {}, {}},
        OpenCase{"ByName",
                 [](SXMIDI &m) { m.openInput(std::string("Drums")); },
                 {7303},
                 {"noteOn 3 3 ch0 port7303 t0"}},
        OpenCase{"ByUnknownNameOpensAll",
                 [](SXMIDI &m) { m.openInput(std::string("Nobody")); },
                 {7301, 7302, 7303},
                 {"noteOn 1 1 ch0 port0 t0", "noteOn 2 2 ch0 port0 t0", "noteOn 3 3 ch0 port0 t0"}},
        OpenCase{"ByIndex",
                 [](SXMIDI &m) { m.openInputAtIndex(m.inputUIDs().size() - 3); },
                 {7301},
                 {"noteOn 1 1 ch0 port7301 t0"}},
        OpenCase{
            "ByIndexOutOfRange", [](SXMIDI &m) { m.openInputAtIndex(int(m.inputUIDs().size())); }, {}, {}}),
    [](const auto &info) { return std::string(info.param.label); });

TEST_F(ThreeSources, ClosingWithoutANameOnlyLogsAndClosingAllClosesEverySource)
{
    midi->openInput(MIDIUniqueID(0));
    LogCapture log;
    // Called without an argument it looks up a name for 0, finds none and leaves all three inputs
    // open.
    midi->closeInput();
    EXPECT_EQ(count(log, "Trying to close midi input 0, but no name was found"), 1u);
    EXPECT_EQ(midi->inputPorts().size(), 3u);

    midi->closeAllInputs();
    EXPECT_EQ(count(log, "Closing All Inputs"), 1u);
    EXPECT_EQ(count(log, "Closing MIDI Input 'Pads'"), 1u);
    EXPECT_EQ(count(log, "Disconnected Pads and removed it from endpoints and input ports"), 1u);
    EXPECT_EQ(count(log, "Disposed Pads"), 1u);
    EXPECT_TRUE(midi->inputPorts().empty());
    EXPECT_TRUE(midi->endpoints().empty());
    inject(a, {0x90, 60, 100});
    EXPECT_TRUE(heard().empty());
}

TEST_F(ThreeSources, AReopenedSourceDeliversOnceAndNothingAfterItsClose)
{
    // Opening again replaces the earlier connection instead of adding one, so the note is heard
    // once. The last call sets the port number, which is why it is 0 and not 7301.
    midi->openInput(7301);
    midi->openInput(7301);
    midi->openInput(MIDIUniqueID(0));
    inject(a, {0x90, 60, 100});
    EXPECT_EQ(heard(), (std::vector<std::string>{"noteOn 60 100 ch0 port0 t0"}));
    // A source opened through 0 can still be closed by its own ID, since the maps are keyed by
    // that ID.
    midi->closeInput(7301);
    inject(a, {0x90, 61, 100});
    EXPECT_EQ(heard().size(), 1u);
}

TEST_F(ThreeSources, UnusableBytesFromAnInputAreDroppedSilently)
{
    midi->openInput(7301);
    LogCapture log;
    // System reset, four undefined system bytes, data bytes without a status and an empty packet.
    // They are dropped before dispatch, so the message that dispatch logs for an unusable status
    // does not appear.
    for (const Bytes &bytes : std::vector<Bytes>{{0xFF}, {0xF4}, {0xF5}, {0xF9}, {0xFD}, {0x3C, 0x64}, {}})
        inject(a, bytes);
    EXPECT_TRUE(heard().empty());
    EXPECT_EQ(count(log, "No usable status"), 0u);
    // A valid byte afterwards shows that the input still works and that the silence came from the
    // bytes.
    inject(a, {0xF8});
    EXPECT_EQ(heard(), (std::vector<std::string>{"system 248 port7301 t0"}));
}

TEST_F(ThreeSources, FiftyPacketsInOneListGiveFiftyDispatchesInOrder)
{
    midi->openInput(7302);
    MIDITestPacketList list;
    std::vector<std::string> expected;
    for (int i = 0; i < 50; ++i) {
        // The stamps run from 1000 to 1049, yet the expected calls show time 0 as for other notes
        // from an input. The order is therefore checked by note and velocity.
        list.add({0x90, std::uint8_t(i), std::uint8_t(i + 1)}, MIDITimeStamp(1000 + i));
        expected.push_back("noteOn " + std::to_string(i) + " " + std::to_string(i + 1) + " ch0 port7302 t0");
    }
    inject(b, list);
    EXPECT_EQ(heard(), expected);
}

TEST_F(ThreeSources, OnlyAPacketsWholeMessagesAreDecoded)
{
    midi->openInput(7303);
    // The first three bytes make a complete note on; 0x3E and 0x64 have no status of their own and
    // are discarded.
    inject(c, {0x90, 0x3C, 0x64, 0x3E, 0x64}); // running status is not undone
    EXPECT_EQ(heard(), (std::vector<std::string>{"noteOn 60 100 ch0 port7303 t0"}));
}

// Raises each note by one; the second transformer sees the first one's output.
struct Raise : SXMIDITransformer {
    std::vector<SXMIDIEvent> transform(std::vector<SXMIDIEvent> events) override
    {
        // Reads note and velocity from bytes 1 and 2 without checking the length, so it needs
        // three-byte events. The rebuilt event is put on channel 0 with a time stamp left to
        // noteOn().
        for (auto &e : events)
            e = SXMIDIEvent::noteOn(std::uint8_t(e.data()[1] + 1), e.data()[2], 0);
        return events;
    }
};
struct Swallow : SXMIDITransformer {
    std::vector<std::uint8_t> seen;
    std::vector<SXMIDIEvent> transform(std::vector<SXMIDIEvent> events) override
    {
        // Notes what reached this stage before returning an empty list, so the test can tell a
        // swallowed event from one that did not arrive.
        for (auto &e : events)
            seen.push_back(e.data()[1]);
        return {};
    }
};

TEST_F(ThreeSources, TransformersRunInOrderAndAnEmptiedListDispatchesNothing)
{
    midi->openInput(7301);
    auto raise = std::make_shared<Raise>();
    auto swallow = std::make_shared<Swallow>();
    midi->addTransformer(raise);
    inject(a, {0x90, 60, 100});
    EXPECT_EQ(heard(), (std::vector<std::string>{"noteOn 61 100 ch0 port7301 t0"}));

    midi->addTransformer(swallow);
    inject(a, {0x90, 70, 100});
    // Note 70 arrives here as 71, which shows that the transformers run in the order they were
    // added. The listener's count stays at 1 because nothing was left to dispatch.
    EXPECT_EQ(swallow->seen, (std::vector<std::uint8_t>{71}));
    EXPECT_EQ(heard().size(), 1u);

    midi->removeTransformer(*swallow);
    midi->removeTransformer(*raise);
    // With both transformers gone the note comes through as 80, unraised.
    inject(a, {0x90, 80, 100});
    EXPECT_EQ(heard().back(), "noteOn 80 100 ch0 port7301 t0");
}

TEST_F(ThreeSources, BadHandlesAndFailedCallsAreLoggedNeverFatal)
{
    MIDITestFailNext(MIDITestCall::inputPortCreate, kMIDINoCurrentSetup);
    LogCapture log;
    midi->openInput(7301);
    EXPECT_EQ(count(log, "Error creating MIDI Input Port: -10837"), 1u);
    // The source still gets its entry, with port 0, so the failed opening has to be closed like
    // any other.
    EXPECT_EQ(midi->inputPorts(), (SXMIDI::UIDMap{{7301, 0}})); // recorded with no port
    inject(a, {0x90, 60, 100});
    EXPECT_TRUE(heard().empty());

    // Port 0 is not a valid handle, so disconnecting and disposing are both tried and both fail
    // with -10831, kMIDIInvalidPort.
    midi->closeInput(7301);
    EXPECT_EQ(count(log, "Error disconnecting MIDI port: -10831"), 1u);
    EXPECT_EQ(count(log, "Error displosing  MIDI port: -10831"), 1u);
    EXPECT_EQ(midi->inputPorts().size(), 1u); // a failed disconnection keeps both entries
    EXPECT_EQ(midi->endpoints().size(), 1u);
}

// A source whose unique ID reads 0 cannot be told from "every source" by the bookkeeping,
// which goes by unique ID: by name or index it is refused, and nothing else is touched.
struct ASourceWithoutUniqueID : ThreeSources {
    // The middle source takes the ID 0, so a lookup by its ID would read as a request for all of
    // them.
    ASourceWithoutUniqueID() : ThreeSources("Clock", 0) {}
};

TEST_F(ASourceWithoutUniqueID, OpeningItByNameOrIndexIsRefusedAndOpensNothing)
{
    // The fixture's sources come last in the list, so the middle of the three is two from the end.
    // The assertion confirms this before the index is used.
    const int index = int(midi->inputNames().size()) - 2;
    ASSERT_EQ(midi->inputNames()[std::size_t(index)], "Clock");
    for (const auto &open : std::vector<std::function<void()>>{[&] { midi->openInput(std::string("Clock")); },
                                                               [&] { midi->openInputAtIndex(index); }}) {
        // A fresh capture for each attempt makes the count of 1 apply to that attempt alone.
        LogCapture log;
        open();
        EXPECT_EQ(
            count(log,
                  "Cannot open MIDI input 'Clock': its unique ID reads 0, which stands for every source"),
            1u);
        EXPECT_TRUE(opened().empty());
    }
    // Had the 0 been passed on as an ID, all three sources would now be open and both notes would
    // be heard.
    inject(a, {0x90, 60, 100});
    inject(b, {0x90, 61, 100});
    EXPECT_TRUE(heard().empty());

    midi->openInput(std::string("Drums")); // its neighbours open as before
    EXPECT_EQ(opened(), std::vector<MIDIUniqueID>{7303});
}

TEST_F(ASourceWithoutUniqueID, ClosingItByNameOrIndexIsRefusedAndClosesNothing)
{
    // Opening everything does include the source without an ID; it is recorded under the key 0 and
    // so comes first in ascending order.
    midi->openInput(MIDIUniqueID(0));
    ASSERT_EQ(opened(), (std::vector<MIDIUniqueID>{0, 7301, 7303}));
    const int index = int(midi->inputNames().size()) - 2;
    for (const auto &close : std::vector<std::function<void()>>{
             [&] { midi->closeInput(std::string("Clock")); }, [&] { midi->closeInputAtIndex(index); }}) {
        LogCapture log;
        close();
        EXPECT_EQ(count(log, "Cannot close MIDI input 'Clock': its unique ID reads 0, which stands for every "
                             "source; closeAllInputs() closes it"),
                  1u);
        // The refusal must leave the neighbours open too, not only the source that was named.
        EXPECT_EQ(opened(), (std::vector<MIDIUniqueID>{0, 7301, 7303}));
    }
    // A source with an ID of its own still closes by name, while the entry under 0 remains until
    // closeAllInputs().
    midi->closeInput(std::string("Keys"));
    EXPECT_EQ(opened(), (std::vector<MIDIUniqueID>{0, 7303}));
    midi->closeAllInputs();
    EXPECT_TRUE(opened().empty());
}

// Dispatch ------------------------------------------------------------------------------

struct DispatchCase {
    Bytes bytes;
    std::string call; // empty: not dispatched, logged once per listener
};

class Dispatch : public MIDIManagerTest, public ::testing::WithParamInterface<DispatchCase> {};

TEST_P(Dispatch, CallsEachListenerOnceByStatus)
{
    midi = SXMIDI::make();
    auto first = std::make_shared<RecordingListener>();
    auto second = std::make_shared<RecordingListener>();
    midi->addListener(first);
    midi->addListener(second);
    // The stamp 9 and the port 3 are handed in directly and must come out as they are in the
    // recorded call, for channel messages as well as system ones.
    SXMIDIEvent event(GetParam().bytes, 9);
    LogCapture log;
    midi->handleMIDIMessage(event, 3);
    const auto expected =
        GetParam().call.empty() ? std::vector<std::string>{} : std::vector<std::string>{GetParam().call};
    EXPECT_EQ(first->calls(), expected);
    EXPECT_EQ(second->calls(), expected);
    // The complaint is logged for each listener, so two listeners give two messages for one bad
    // event.
    EXPECT_EQ(count(log, "No usable status detected in handleMIDIMessage"),
              GetParam().call.empty() ? 2u : 0u);
}

// Pitch wheel data comes low seven bits first: 0x00 and 0x40 give 64 * 128 = 8192, the centre, and
// 0x7F twice gives 127 * 128 + 127 = 16383. A note on with velocity 0 stays a note on. Of the
// undispatched rows, one lacks its velocity byte, one is a system reset and one is empty.
INSTANTIATE_TEST_SUITE_P(
    MIDIManager, Dispatch,
    ::testing::Values(DispatchCase{{0x80, 0x3C, 0x40}, "noteOff 60 64 ch0 port3 t9"},
                      DispatchCase{{0x90, 0x3C, 0x00}, "noteOn 60 0 ch0 port3 t9"},
                      DispatchCase{{0xA2, 0x3C, 0x10}, "polyPressure 60 16 ch2 port3 t9"},
                      DispatchCase{{0xB1, 0x07, 0x64}, "controller 7 100 ch1 port3 t9"},
                      DispatchCase{{0xC5, 0x0A}, "program 10 ch5 port3 t9"},
                      DispatchCase{{0xDF, 0x20}, "pressure 32 ch15 port3 t9"},
                      DispatchCase{{0xE0, 0x00, 0x40}, "pitchWheel 8192 ch0 port3 t9"},
                      DispatchCase{{0xE0, 0x7F, 0x7F}, "pitchWheel 16383 ch0 port3 t9"},
                      DispatchCase{{0xFA}, "system 250 port3 t9"}, DispatchCase{{0x90, 0x3C}, ""},
                      DispatchCase{{0xFF}, ""}, DispatchCase{{}, ""}));

TEST_F(MIDIManagerTest, WithoutListenersDispatchLogsNothing)
{
    midi = SXMIDI::make();
    LogCapture log;
    // The event lacks its velocity byte and would be reported to a listener, but with none
    // registered there is nobody to report it for.
    midi->handleMIDIMessage(SXMIDIEvent({0x90, 0x3C}, 0), 0);
    EXPECT_TRUE(log.messages().empty());
}

} // namespace
