/*
 * Opens outputs on a SXMIDI manager, sends through them and checks the packets that arrive at a
 * test destination, along with the log lines and the state of ports and endpoints. Opening an
 * output creates the shared output port and enters the destination in the endpoint map; sending
 * walks that map, and closing the last entry gives the port up. MIDITestFailNext makes a coming
 * system call fail, so it is armed just before the step under test. The second half covers the
 * virtual input and output.
 */
#include "Sonorix/MIDI/SXMIDI.hpp"

#include "MIDIManagerFixture.hpp"

#include <gtest/gtest.h>

using namespace miditest;

namespace {

// Adds one destination and one source before the manager is made, so both exist from its start.
// The numbers 7401 and 7402 are the unique IDs by which the tests open them.
struct Sending : MIDIManagerTest {
    Sending()
    {
        synth = addDestination("Synth", 7401);
        keys = addSource("Keys", 7402);
        makeManager();
    }
    /// The packets of every list that reached the synth.
    std::vector<MIDITestPacket> received() const
    {
        // Flattens the recorded lists into one run of packets, so a test need not care how they
        // were grouped into lists.
        std::vector<MIDITestPacket> packets;
        for (const auto &list : MIDITestRecorded(synth))
            packets.insert(packets.end(), list.begin(), list.end());
        return packets;
    }
    MIDIEndpointRef synth = 0, keys = 0;
};

// The function receives the manager, so each row can call a different send method. The expected
// packet gives the time stamp first, then the bytes.
struct SendCase {
    const char *label;
    std::function<void(SXMIDI &)> send;
    MIDITestPacket expected;
};

class Sends : public Sending, public ::testing::WithParamInterface<SendCase> {};

TEST_P(Sends, GoOutAsOnePacket)
{
    // Without an open output the send would reach nobody.
    midi->openOutput(7401);
    GetParam().send(*midi);
    EXPECT_EQ(received(), (std::vector<MIDITestPacket>{GetParam().expected}));
}

// The bend is split into seven low and seven high bits: 8192 = 64 * 128 + 0 goes out as 0x00 0x40.
// Channel 17 keeps its low four bits, 17 - 16 = 1, which gives 0x91.
INSTANTIATE_TEST_SUITE_P(
    MIDIManager, Sends,
    ::testing::Values(
        SendCase{
            "PitchBendCentre", [](SXMIDI &m) { m.sendPitchBendMessage(8192, 0); }, {0, {0xE0, 0x00, 0x40}}},
        SendCase{
            "PitchBendTop", [](SXMIDI &m) { m.sendPitchBendMessage(16383, 2); }, {0, {0xE2, 0x7F, 0x7F}}},
        SendCase{"NoteOn", [](SXMIDI &m) { m.sendNoteOnMessage(60, 100, 9); }, {0, {0x99, 0x3C, 0x64}}},
        SendCase{"NoteOff", [](SXMIDI &m) { m.sendNoteOffMessage(60, 0, 1); }, {0, {0x81, 0x3C, 0x00}}},
        SendCase{
            "Controller", [](SXMIDI &m) { m.sendControllerMessage(7, 100, 3); }, {0, {0xB3, 0x07, 0x64}}},
        SendCase{"ChannelKeepsFourBits",
                 [](SXMIDI &m) { m.sendNoteOnMessage(60, 100, 17); },
                 {0, {0x91, 0x3C, 0x64}}},
        SendCase{"EventAtTimeZero",
                 [](SXMIDI &m) {
                     // The event's own offset of 999 must not reach the packet, which is expected
                     // at time 0.
                     m.sendEvent(SXMIDIEvent({0xC4, 0x05}, 999));
                 },
                 {0, {0xC4, 0x05}}},
        SendCase{"WithOffset", [](SXMIDI &m) { m.sendMessage(Bytes{0xF8}, 77); }, {77, {0xF8}}},
        SendCase{"NoteOnWithTime",
                 [](SXMIDI &m) { m.sendNoteOnMessageWithTime(61, 90, 0, 1234); },
                 {1234, {0x90, 0x3D, 0x5A}}},
        SendCase{"NoteOffWithTime",
                 [](SXMIDI &m) { m.sendNoteOffMessageWithTime(61, 0, 4, 5); },
                 {5, {0x84, 0x3D, 0x00}}}),
    [](const auto &info) { return std::string(info.param.label); });

TEST_F(Sending, TheLargestMessageFitsAndOneByteMoreIsRefused)
{
    midi->openOutput(7401);
    LogCapture log;
    // The 14 bytes missing to 65536 are taken by the packet list: 4 for its count, 8 for the time
    // stamp and 2 for the length.
    Bytes largest(65522, 0x11);
    largest.front() = 0xF0;
    largest.back() = 0xF7;
    midi->sendMessage(largest);
    Bytes tooLarge(65523, 0x11);
    midi->sendMessage(tooLarge);
    // An assertion that stops the test, because the next line indexes the first packet.
    ASSERT_EQ(received().size(), 1u);
    EXPECT_EQ(received()[0].data, largest);
    EXPECT_EQ(count(log, "error sending midi : data array is too large, requires a buffer larger than 65536"),
              1u);
}

TEST_F(Sending, LongTimedMessagesArriveWhole)
{
    midi->openOutput(7401);
    // Longer than the 256 bytes that MIDIPacket declares for its data, yet expected as a single
    // packet with its time stamp.
    Bytes sysEx(300, 0x22);
    sysEx.front() = 0xF0;
    sysEx.back() = 0xF7;
    midi->sendMessageWithTime(sysEx, 55);
    EXPECT_EQ(received(), (std::vector<MIDITestPacket>{{55, sysEx}}));
}

TEST_F(Sending, WithAnInputOpenOnlyDestinationsAreSentToAndNothingFails)
{
    midi->openInput(7402);
    midi->openOutput(7401);
    // Sources and destinations share the map, so a send has to pass over the source instead of
    // trying it and logging an error.
    EXPECT_EQ(midi->endpoints().size(), 2u); // one map for both
    LogCapture log;
    midi->sendNoteOnMessage(60, 100, 0);
    EXPECT_EQ(received().size(), 1u);
    EXPECT_EQ(count(log, "error sending midi"), 0u);
}

TEST_F(Sending, AMissingPortIsLoggedPerDestinationAndTheOthersAreServed)
{
    const auto second = addDestination("Lights", 7403);
    // Fills the map directly and so skips openOutput, which would have made the port. Both
    // destinations then fail with -10831, once each.
    midi->setEndpoints({{7401, synth}, {7403, second}});
    LogCapture log;
    midi->sendNoteOnMessage(60, 100, 0);
    EXPECT_EQ(count(log, "error sending midi: -10831"), 2u);

    midi->openOutput(7403);
    // Only the next send fails, so the first destination logs -10838 and the loop must carry on to
    // the second. The log is not cleared in between; the different codes keep the two counts
    // apart.
    MIDITestFailNext(MIDITestCall::send, kMIDIMessageSendErr);
    midi->sendNoteOnMessage(61, 100, 0);
    EXPECT_EQ(count(log, "error sending midi: -10838"), 1u);
    EXPECT_EQ(MIDITestRecorded(second).size(), 1u); // the second still got it
}

TEST_F(Sending, NothingOpenReachesNobodyAndLogsNothing)
{
    LogCapture log;
    midi->sendNoteOnMessage(60, 100, 0);
    EXPECT_TRUE(received().empty());
    EXPECT_TRUE(log.messages().empty());
}

// An unknown ID opens no endpoint but still creates the port, whereas a name that matches nothing
// falls back to opening every destination.
TEST_F(Sending, OpeningAnUnknownDestinationStillMakesThePort)
{
    midi->openOutput(9999);
    EXPECT_NE(midi->outputPort(), 0u);
    EXPECT_TRUE(midi->endpoints().empty());
    midi->openOutput(std::string("Nobody")); // opens them all
    EXPECT_TRUE(midi->endpoints().contains(7401));
}

TEST_F(Sending, ClosingTheLastEndpointDisposesOfThePortUnlessAnInputIsOpen)
{
    midi->openInput(7402);
    midi->openOutput(std::string("Synth"));
    LogCapture log;
    // The source opened above is still in the map, so the map does not become empty and the port
    // has to stay.
    midi->closeOutput(7401);
    EXPECT_EQ(count(log, "Closing MIDI Output 'Synth'"), 1u);
    EXPECT_EQ(count(log, "Disconnected Synth and removed it from endpoints"), 1u);
    EXPECT_EQ(count(log, "Disposed MIDI Output port"), 0u);
    EXPECT_NE(midi->outputPort(), 0u);

    midi->closeAllInputs();
    // Size - 1 is the index of the last destination. With the inputs closed, this one is the only
    // open endpoint, and closing it by the same index has to dispose of the port.
    midi->openOutputAtIndex(int(midi->destinationUIDs().size()) - 1);
    log.clear();
    midi->closeOutputAtIndex(int(midi->destinationUIDs().size()) - 1);
    EXPECT_EQ(count(log, "Disposed MIDI Output port"), 1u);
    EXPECT_EQ(midi->outputPort(), 0u);

    log.clear();
    // An unknown name is passed over in silence, while an unknown ID below still logs one line,
    // with 'Unknown' in place of the name.
    midi->closeOutput(std::string("Nobody"));
    EXPECT_TRUE(log.messages().empty());
    midi->closeOutput(9999);
    ASSERT_EQ(log.messages().size(), 1u);
    EXPECT_NE(log.messages()[0].find("Closing MIDI Output 'Unknown'"), std::string::npos);
}

TEST_F(Sending, AFailedPortDisposalIsLoggedAndThePortForgotten)
{
    midi->openOutput(7401);
    MIDITestFailNext(MIDITestCall::portDispose, kMIDIInvalidPort);
    LogCapture log;
    midi->closeOutput(7401);
    EXPECT_EQ(count(log, "Error disposing  MIDI Output port: -10831"), 1u);
    // The reference is cleared even though the disposal failed. The virtual output behaves
    // differently: it is kept after a failed disposal.
    EXPECT_EQ(midi->outputPort(), 0u);
}

TEST_F(Sending, FailingToMakeThePortOpensNothing)
{
    // The failure holds for one call, which is why the second openOutput below succeeds. In
    // between the map must stay empty, so no endpoint is entered without a port to serve it.
    MIDITestFailNext(MIDITestCall::outputPortCreate, kMIDINoCurrentSetup);
    LogCapture log;
    midi->openOutput();
    EXPECT_EQ(count(log, "Unable to create MIDIOutputPort"), 1u);
    EXPECT_TRUE(midi->endpoints().empty());
    midi->openOutput();
    EXPECT_TRUE(midi->endpoints().contains(7401));
}

// Virtual ports -------------------------------------------------------------------------

std::optional<EndpointInfo> find(const std::vector<EndpointInfo> &infos, MIDIUniqueID uid)
{
    // Answers a copy of the first match, or nullopt when the ID is not listed.
    for (const auto &info : infos)
        if (info.midiUniqueID == uid)
            return info;
    return std::nullopt;
}

struct VirtualCase {
    std::optional<std::string> name;
    std::string expected;
};

class VirtualNames : public Sending, public ::testing::WithParamInterface<VirtualCase> {};

// The second call has to replace the ports of the first, whatever the count passed in. The virtual
// input is looked for among the destinations, since others send to it, and the virtual output
// among the sources.
TEST_P(VirtualNames, CreatingTwiceLeavesOneInputAndOneOutput)
{
    midi->createVirtualPorts(5, GetParam().name);
    midi->createVirtualPorts(6, GetParam().name);
    int inputs = 0, outputs = 0;
    // Adding the bool counts the matches, so a port left over from the first call would make it 2.
    for (const auto &info : midi->destinationInfos())
        inputs += info.name == GetParam().expected;
    for (const auto &info : midi->inputInfos())
        outputs += info.name == GetParam().expected;
    EXPECT_EQ(inputs, 1);
    EXPECT_EQ(outputs, 1);
    EXPECT_EQ(find(midi->destinationInfos(), 2'000'000)->midiEndpointRef, midi->virtualInput());
    EXPECT_EQ(find(midi->inputInfos(), 2'000'001)->midiEndpointRef, midi->virtualOutput());
}

INSTANTIATE_TEST_SUITE_P(MIDIManager, VirtualNames,
                         ::testing::Values(VirtualCase{std::nullopt, "MIDI Client"},
                                           VirtualCase{"Sketch", "Sketch"}));

TEST_F(Sending, TheVirtualInputDispatchesWithItsIDAndWithoutTransformers)
{
    // Returns no events at all. The note is heard nevertheless, which shows that the virtual input
    // does not run the transformers.
    struct Swallow : SXMIDITransformer {
        std::vector<SXMIDIEvent> transform(std::vector<SXMIDIEvent>) override { return {}; }
    };
    midi->addTransformer(std::make_shared<Swallow>());
    midi->addListener(std::make_shared<RecordingListener>()); // two listeners now
    midi->createVirtualPorts();
    TestSender other;
    LogCapture log;
    other.send(midi->virtualInput(), {0x90, 60, 100});
    EXPECT_EQ(heard(), (std::vector<std::string>{"noteOn 60 100 ch0 port2000000 t0"}));
    // A lone 0xFF gives no usable status, and each of the two listeners logs that once.
    other.send(midi->virtualInput(), {0xFF});
    EXPECT_EQ(count(log, "No usable status detected in handleMIDIMessage"), 2u);
}

// Destroying answers true only when a port was there and its disposal worked. The reference then
// goes back to 0, so a second call answers false. After a failed disposal the reference stays,
// which lets the retry at the end succeed.
TEST_F(Sending, DestroyingAVirtualPortAnswersWhetherOneWasThere)
{
    EXPECT_FALSE(midi->destroyVirtualInputPort());
    midi->createVirtualInputPort(2'000'100);
    EXPECT_TRUE(midi->destroyVirtualInputPort());
    EXPECT_FALSE(midi->destroyVirtualInputPort());
    EXPECT_EQ(midi->virtualInput(), 0u);

    EXPECT_FALSE(midi->destroyVirtualOutputPort());
    midi->createVirtualOutputPort(2'000'101);
    MIDITestFailNext(MIDITestCall::endpointDispose, kMIDIUnknownEndpoint);
    EXPECT_FALSE(midi->destroyVirtualOutputPort()); // kept after a failed disposal
    EXPECT_NE(midi->virtualOutput(), 0u);
    EXPECT_TRUE(midi->destroyVirtualOutputPort());
}

TEST_F(Sending, SendsAreHeardOnTheVirtualOutput)
{
    midi->createVirtualPorts();
    // Filled from the callback through a reference, so it must not be read before the wait below,
    // and the client is disposed of before it goes out of scope.
    std::vector<MIDITestPacket> heardOutside;
    MIDIClientRef client = 0;
    MIDIPortRef port = 0;
    ASSERT_EQ(MIDIClientCreateWithBlock("Outside", &client, {}), noErr);
    ASSERT_EQ(
        MIDIInputPortCreateWithBlock(client, "In", &port,
                                     [&](const MIDIPacketList *list, void *) {
                                         const MIDIPacket &p = list->packet[0];
                                         heardOutside.push_back({p.timeStamp, {p.data, p.data + p.length}});
                                     }),
        noErr);
    // The outside client listens to the virtual output as to any other source, so one send should
    // reach it and the opened destination alike.
    ASSERT_EQ(MIDIPortConnectSource(port, midi->virtualOutput(), nullptr), noErr);
    midi->openOutput(7401);
    midi->sendMessage(Bytes{0x90, 0x3C, 0x64}, 8);
    ASSERT_TRUE(MIDITestWaitUntilIdle());
    MIDIClientDispose(client);
    EXPECT_EQ(heardOutside, (std::vector<MIDITestPacket>{{8, {0x90, 0x3C, 0x64}}}));
    EXPECT_EQ(received().size(), 1u);
}

// One failure leaves two traces: the message with code and port name, and the check that names the
// constant. No reference is kept, so virtualInput() still answers 0.
TEST_F(Sending, AFailedVirtualCreationIsLoggedAndChecked)
{
    MIDITestFailNext(MIDITestCall::destinationCreate, kMIDIIDNotUnique);
    LogCapture log;
    midi->createVirtualInputPort(2'000'000, "Twin");
    EXPECT_EQ(count(log, "Error -10843 Creating Virtual Input Port: Twin -- 0"), 1u);
    EXPECT_EQ(count(log, "kMIDIIDNotUnique"), 1u);
    EXPECT_EQ(midi->virtualInput(), 0u);
}

} // namespace
