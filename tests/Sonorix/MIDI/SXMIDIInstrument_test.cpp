/*
 * Sends MIDI to the destinations of instruments and wrapped nodes and checks which playing hooks
 * run, with which values and in which order. Recording subclasses turn the hook calls into strings
 * under a lock, because the destinations are served on a MIDI thread while the test body reads the
 * record. Table tests go through TestSender and the endpoint; others call the received... handlers
 * directly, whose overloads behave differently. The last test replaces the recorder with a real
 * sampler and measures the audio that the engine renders offline.
 */
#include "Sonorix/MIDI/SXMIDIInstrument.hpp"

#include "MIDIManagerFixture.hpp"
#include "Sonorix/Internals/SXManager.hpp"
#include "Sonorix/MIDI/SXMIDINode.hpp"
#include "Sonorix/Nodes/Playback/Samplers/Sampler/SXSampler.hpp"
#include "Sonorix/Nodes/Playback/Samplers/Sampler/SamplerTestSupport.hpp"
#include "Sonorix/support/SXGraphFixture.hpp"
#include "support/TestSupport.hpp"

#include <gtest/gtest.h>

using namespace miditest;

namespace {

// The status of the property call is dropped, so a lookup that writes nothing shows up as an empty
// name.
std::string nameOf(MIDIEndpointRef endpoint)
{
    std::string name;
    MIDIObjectGetStringProperty(endpoint, kMIDIPropertyName, &name);
    return name;
}

// Looks through the public destinations only. A private endpoint can still be sent to by its
// reference, yet is not found here.
bool listed(MIDIEndpointRef endpoint)
{
    for (std::size_t i = 0; i < MIDIGetNumberOfDestinations(); ++i)
        if (MIDIGetDestination(i) == endpoint)
            return true;
    return false;
}

/// Writes down what reaches the hooks, as the read handler calls them.
class RecordingInstrument : public SXMIDIInstrument {
  public:
    // Hands out a copy made under the lock, so the caller can compare it while the MIDI thread
    // goes on adding.
    std::vector<std::string> calls() const
    {
        std::lock_guard guard(lock_);
        return calls_;
    }
    using SXPolyphonicNode::play;
    // An override hides the base overloads of the same name, hence the using line before it.
    // std::to_string prints a double with six decimals, so an adjustment of 0 reads "adj0.000000"
    // in the expected strings.
    void play(std::uint8_t n, std::uint8_t v, std::uint8_t c, double adjustment) override
    {
        add("play " + std::to_string(n) + " " + std::to_string(v) + " ch" + std::to_string(c) + " adj" +
            std::to_string(adjustment));
    }
    using SXMIDIInstrument::stop;
    void stop(std::uint8_t n) override { add("stop " + std::to_string(n)); }
    using SXMIDIInstrument::receivedMIDIProgramChange;
    void receivedMIDIProgramChange(std::uint8_t p, std::uint8_t c, MIDITimeStamp) override
    {
        add("program " + std::to_string(p) + " ch" + std::to_string(c));
    }
    void receivedMIDIPitchWheel(std::uint16_t v, std::uint8_t c, SXMIDIPortID p, MIDITimeStamp) override
    {
        add("pitchWheel " + std::to_string(v) + " ch" + std::to_string(c) + " port" + port(p));
    }
    void receivedMIDIController(std::uint8_t n, std::uint8_t v, std::uint8_t c, SXMIDIPortID,
                                MIDITimeStamp) override
    {
        add("controller " + std::to_string(n) + " " + std::to_string(v) + " ch" + std::to_string(c));
    }

  protected:
    // The constructor is protected, so instances come from SXMIDIInstrument::make, and that needs
    // the friendship to construct this class.
    friend class SXMIDIInstrument;
    RecordingInstrument() = default;

  private:
    // The hooks all record through here, which keeps the locking in one place and the calls in
    // order of arrival.
    void add(std::string call)
    {
        std::lock_guard guard(lock_);
        calls_.push_back(std::move(call));
    }
    // Mutable because calls() is const and still has to lock.
    mutable std::mutex lock_;
    std::vector<std::string> calls_;
};

// One row: the bytes sent in one go, which may hold several messages, and the hook calls expected
// from them in order.
struct InstrumentCase {
    Bytes bytes;
    std::vector<std::string> calls;
};

class InstrumentReading : public MIDIManagerTest, public ::testing::WithParamInterface<InstrumentCase> {};

TEST_P(InstrumentReading, TurnsEachChannelMessageIntoItsHook)
{
    auto instrument = SXMIDIInstrument::make<RecordingInstrument>();
    TestSender().send(instrument->midiIn(), GetParam().bytes);
    EXPECT_EQ(instrument->calls(), GetParam().calls);
    EXPECT_TRUE(instrument->mpeActiveNotes().empty()); // the read handler lists nothing
}

// A note on with velocity 0 has to arrive as a stop, and a note off's own velocity (0x40) is not
// passed on. 0xE0 0x00 0x40 gives 0 + 64 * 128 = 8192. The clock byte and the note on without a
// velocity must reach no hook, and the last row shows two messages in one send both being handled.
INSTANTIATE_TEST_SUITE_P(
    MIDIInstrument, InstrumentReading,
    ::testing::Values(InstrumentCase{{0x90, 0x3C, 0x64}, {"play 60 100 ch0 adj0.000000"}},
                      InstrumentCase{{0x90, 0x3C, 0x00}, {"stop 60"}},
                      InstrumentCase{{0x83, 0x3C, 0x40}, {"stop 60"}},
                      InstrumentCase{{0xC1, 0x05}, {"program 5 ch1"}},
                      InstrumentCase{{0xE0, 0x00, 0x40}, {"pitchWheel 8192 ch0 portnone"}},
                      InstrumentCase{{0xB2, 0x07, 0x64}, {"controller 7 100 ch2"}},
                      InstrumentCase{{0xF8}, {}}, InstrumentCase{{0x90, 0x3C}, {}},
                      InstrumentCase{{0x90, 0x3C, 0x64, 0x80, 0x3C, 0x00},
                                     {"play 60 100 ch0 adj0.000000", "stop 60"}}));

// Without a name, node and endpoint both take the default one; a given name is used for both as
// well.
TEST_F(MIDIManagerTest, AnInstrumentHasAPrivateDestinationOfItsName)
{
    auto plain = SXMIDIInstrument::make();
    auto lead = SXMIDIInstrument::make(std::string("Lead"));
    EXPECT_EQ(nameOf(plain->midiIn()), "Sonorix MIDI Instrument");
    EXPECT_EQ(plain->name(), "Sonorix MIDI Instrument");
    EXPECT_EQ(nameOf(lead->midiIn()), "Lead");
    EXPECT_EQ(lead->name(), "Lead");
    EXPECT_FALSE(listed(lead->midiIn()));
}

// Calls the handlers directly, since these keep the list of active notes and the read handler does
// not. A note on appends without looking for duplicates, so the list becomes 60, 62, 60 in order
// of arrival. One note off for 60 then removes both entries but stops the note once.
TEST_F(MIDIManagerTest, TheNoteHandlersKeepTheActiveNotes)
{
    auto instrument = SXMIDIInstrument::make<RecordingInstrument>();
    instrument->receivedMIDINoteOn(60, 100, 1, MIDITimeStamp(0));
    instrument->receivedMIDINoteOn(62, 100, 1, MIDITimeStamp(0));
    instrument->receivedMIDINoteOn(60, 90, 1, SXMIDIPortID(5), 0); // as a listener
    EXPECT_EQ(instrument->mpeActiveNotes(), (std::vector<SXMIDIActiveNote>{{60, 1}, {62, 1}, {60, 1}}));
    instrument->receivedMIDINoteOff(60, 0, 1, std::nullopt, 0); // both entries
    EXPECT_EQ(instrument->mpeActiveNotes(), (std::vector<SXMIDIActiveNote>{{62, 1}}));
    instrument->receivedMIDINoteOn(62, 0, 1, MIDITimeStamp(0)); // velocity 0 is a note-off
    EXPECT_TRUE(instrument->mpeActiveNotes().empty());
    // The listener form with a port reaches the same program change hook, while the system command
    // after it leaves no entry in the record.
    instrument->receivedMIDIProgramChange(3, 2, SXMIDIPortID(5), 0);
    instrument->receivedMIDISystemCommand(Bytes{0xF8}, std::nullopt, 0);
    EXPECT_EQ(instrument->calls(), (std::vector<std::string>{
                                       "play 60 100 ch1 adj0.000000", "play 62 100 ch1 adj0.000000",
                                       "play 60 90 ch1 adj0.000000", "stop 60", "stop 62", "program 3 ch2"}));
}

// Callback instrument -------------------------------------------------------------------

struct CallbackCase {
    Bytes bytes;
    // Each inner array is one call of the closure: status, first data byte, second data byte.
    std::vector<Bytes> calls;
};

class CallbackInstrument : public MIDIManagerTest, public ::testing::WithParamInterface<CallbackCase> {};

// The closure takes three bytes whatever the length of the message, so the two-byte channel
// pressure 0xD4 0x33 is filled up with a 0. A note on with velocity 0 is handed over as a note
// off, 0x90 becoming 0x80, and a program change does not call the closure.
TEST_P(CallbackInstrument, HandsEachMessageToTheClosureAsThreeBytes)
{
    // The closure holds its own share of the vector, so the record lives as long as the instrument
    // may still write to it.
    auto calls = std::make_shared<std::vector<Bytes>>(); // written on the MIDI thread
    auto instrument =
        SXMIDICallbackInstrument::make("Lights", [calls](std::uint8_t s, std::uint8_t a, std::uint8_t b) {
            calls->push_back({s, a, b});
        });
    TestSender().send(instrument->midiIn(), GetParam().bytes);
    EXPECT_EQ(*calls, GetParam().calls);
}

INSTANTIATE_TEST_SUITE_P(MIDIInstrument, CallbackInstrument,
                         ::testing::Values(CallbackCase{{0xE3, 0x00, 0x40}, {{0xE3, 0x00, 0x40}}},
                                           CallbackCase{{0x92, 0x3C, 0x50}, {{0x92, 0x3C, 0x50}}},
                                           CallbackCase{{0x90, 0x3C, 0x00}, {{0x80, 0x3C, 0x00}}},
                                           CallbackCase{{0xA1, 0x3C, 0x22}, {{0xA1, 0x3C, 0x22}}},
                                           CallbackCase{{0xD4, 0x33}, {{0xD4, 0x33, 0x00}}},
                                           CallbackCase{{0xBF, 0x40, 0x7F}, {{0xBF, 0x40, 0x7F}}},
                                           CallbackCase{{0xC0, 0x05}, {}}));

TEST_F(MIDIManagerTest, ACallbackInstrumentStandsInTheGraphAsAnAttachedMixer)
{
    // The engine has to be in place before the instrument is made, because the test then looks for
    // the instrument's mixer among the nodes attached to this engine.
    SXManager::setEngine(AVAudioEngine::make());
    auto instrument = SXMIDICallbackInstrument::make("Lights");
    ASSERT_TRUE(std::dynamic_pointer_cast<AVAudioMixerNode>(instrument->avAudioNode()));
    const auto &attached = SXManager::engine()->attachedNodes();
    EXPECT_NE(std::find(attached.begin(), attached.end(), instrument->avAudioNode()), attached.end());
    EXPECT_EQ(instrument->name(), "Lights");
    TestSender().send(instrument->midiIn(), {0x90, 0x3C, 0x64}); // no closure: nothing happens
}

// MIDI node -----------------------------------------------------------------------------

struct RecordingNotes : SXPolyphonicNode {
    std::vector<std::string> calls() const
    {
        // The copy is made before the guard is released, so no reader sees the log while it is
        // being extended.
        std::lock_guard guard(lock);
        return log;
    }
    using SXPolyphonicNode::play;
    void play(std::uint8_t n, std::uint8_t v, std::uint8_t c, double adjustment) override
    {
        std::lock_guard guard(lock);
        log.push_back("play " + std::to_string(n) + " " + std::to_string(v) + " ch" + std::to_string(c) +
                      " adj" + std::to_string(adjustment));
    }
    void stop(std::uint8_t n) override
    {
        std::lock_guard guard(lock);
        log.push_back("stop " + std::to_string(n));
    }
    mutable std::mutex lock;
    std::vector<std::string> log;
};

// Holds on to the nodes a test makes. Their destinations are publicly listed, and left in place
// they would show up in later tests that count or search destinations.
struct MIDINodeTest : MIDIManagerTest {
    ~MIDINodeTest() override
    {
        for (const auto &node : nodes)
            MIDIEndpointDispose(node->midiIn()); // visible destinations leave the lists
    }
    // The fixture shares ownership with the caller, so a node outlives the test body and its
    // endpoint can still be disposed of in the destructor.
    std::shared_ptr<SXMIDINode> make(std::shared_ptr<SXPolyphonicNode> inner,
                                     std::optional<std::string> name = std::nullopt)
    {
        nodes.push_back(SXMIDINode::make(std::move(inner), name));
        return nodes.back();
    }
    std::vector<std::shared_ptr<SXMIDINode>> nodes;
};

// Takes a packet list instead of plain bytes, so a row can spread messages over several packets of
// one send or put several into one packet.
struct NodeCase {
    MIDITestPacketList list;
    std::vector<std::string> calls;
};

class MIDINodeReading : public MIDINodeTest, public ::testing::WithParamInterface<NodeCase> {};

TEST_P(MIDINodeReading, PlaysAndStopsTheWrappedNode)
{
    auto notes = std::make_shared<RecordingNotes>();
    auto node = make(notes);
    TestSender().send(node->midiIn(), GetParam().list);
    EXPECT_EQ(notes->calls(), GetParam().calls);
}

// Only notes get through to the wrapped node: the controller and program change rows expect no
// call. The first row shows that a clock packet does not hide the packet behind it. In the 0x95
// row the data bytes 0x40 and 0x20 become note 64 and velocity 32 on channel 5.
INSTANTIATE_TEST_SUITE_P(
    MIDINode, MIDINodeReading,
    ::testing::Values(NodeCase{MIDITestPacketList().add({0xF8}).add({0x80, 0x3C, 0x00}), {"stop 60"}},
                      // every message of a packet: the note-off is not lost
                      NodeCase{MIDITestPacketList().add({0x90, 0x3C, 0x64, 0x80, 0x3D, 0x00}),
                               {"play 60 100 ch0 adj0.000000", "stop 61"}},
                      NodeCase{MIDITestPacketList().add({0x91, 0x3C, 0x00}), {"stop 60"}},
                      NodeCase{MIDITestPacketList().add({0x95, 0x40, 0x20}), {"play 64 32 ch5 adj0.000000"}},
                      NodeCase{MIDITestPacketList().add({0xB0, 0x07, 0x64}), {}},
                      NodeCase{MIDITestPacketList().add({0xC0, 0x05}), {}}));

// The given name goes to the endpoint alone; the node itself answers "SXMIDINode" in any case. Two
// nodes can wrap the same inner node, and both its audio node and its audio unit are passed
// through unchanged.
TEST_F(MIDINodeTest, StandsForTheWrappedNodeUnderItsOwnName)
{
    auto notes = std::make_shared<RecordingNotes>();
    auto unnamed = make(notes);
    auto pads = make(notes, "Pads");
    EXPECT_EQ(nameOf(unnamed->midiIn()), "Unnamed");
    EXPECT_EQ(nameOf(pads->midiIn()), "Pads");
    EXPECT_EQ(pads->name(), "SXMIDINode");
    EXPECT_TRUE(listed(pads->midiIn()));
    EXPECT_EQ(pads->avAudioNode(), notes->avAudioNode());
    EXPECT_EQ(pads->avAudioUnit(), notes->avAudioUnit());
    EXPECT_EQ(pads->internalNode, notes);

    // The type of the fourth argument picks the overload: a MIDITimeStamp plays the wrapped node,
    // an SXMIDIPortID reaches the listener form.
    pads->receivedMIDINoteOn(62, 80, 3, MIDITimeStamp(0));
    pads->receivedMIDINoteOn(62, 0, 3, MIDITimeStamp(0));
    pads->receivedMIDINoteOn(63, 80, 3, SXMIDIPortID(1), 0); // the listener's default: nothing
    EXPECT_EQ(notes->calls(), (std::vector<std::string>{"play 62 80 ch3 adj0.000000", "stop 62"}));
}

TEST_F(MIDIManagerTest, AFailedDestinationIsCheckedAndLeavesTheNodeDeaf)
{
    // Has to be armed before make, which creates the destination. The node is still returned, with
    // endpoint 0, and the error is logged once.
    MIDITestFailNext(MIDITestCall::destinationCreate, kMIDINotPermitted);
    LogCapture log;
    auto node = SXMIDINode::make(std::make_shared<RecordingNotes>());
    EXPECT_EQ(node->midiIn(), 0u);
    EXPECT_EQ(count(log, "kMIDINotPermitted"), 1u);
}

// End to end: a sampler played over MIDI through the engine -------------------------------

struct MIDISampler : sxtest::GraphFixture {
    // Runs ahead of the base fixture's teardown. Disposing of the endpoint stops new deliveries,
    // and the wait lets those under way finish before sampler and engine go away.
    ~MIDISampler() override
    {
        if (node)
            MIDIEndpointDispose(node->midiIn());
        MIDITestWaitUntilIdle();
    }
    // Copies the first channel out, because the buffer ends with this call. EXPECT is used since
    // ASSERT returns without a value and cannot stand in a function that has one.
    std::vector<float> render(AVAudioFrameCount frames)
    {
        auto buffer = AVAudioPCMBuffer::make(SXSettings::audioFormat(), frames);
        EXPECT_EQ(engine()->renderOffline(frames, *buffer), AVAudioEngineManualRenderingStatus::success);
        return {buffer->floatChannelData()[0], buffer->floatChannelData()[0] + frames};
    }
    std::shared_ptr<SXMIDINode> node;
};

TEST_F(MIDISampler, ANoteSentToItsDestinationSoundsAtItsPitchAndStops)
{
    constexpr double rate = 44100;
    auto sampler = SXSampler::make();
    // At 441 Hz a period is 44100 / 441 = 100 samples, so the 44100 samples hold 441 whole periods
    // and the end joins the start without a jump.
    const auto tone = samplertest::sine(441, 44100, rate);
    sampler->loadRawSampleData(
        {samplertest::wholeKeyboard(69, 441, true, 0, 44099), float(rate), false, 1, 44100, tone.data()});
    sampler->buildKeyMap();
    node = SXMIDINode::make(sampler, "Sampler");
    SXManager::setOutput(node);
    startOffline(4096);
    // Proves silence before the note, so whatever is measured later comes from the message.
    EXPECT_EQ(sxtest::peak(render(512)), 0.0);

    TestSender sender;
    sender.send(node->midiIn(), {0x90, 81, 127}); // an octave above the root: 882 Hz
    // Thrown away, so that the start of the note stays out of the measured block.
    render(512);
    const auto sounding = render(4096);
    EXPECT_GT(sxtest::rms(sounding), 0.05);
    // Note 81 is 12 semitones above 69, which doubles the frequency. 441 Hz would win if the
    // sample were played untransposed, and 1764 Hz if it were shifted an octave too far.
    EXPECT_GT(sxtest::magnitudeAt(sounding, 882, rate), 10 * sxtest::magnitudeAt(sounding, 441, rate));
    EXPECT_GT(sxtest::magnitudeAt(sounding, 882, rate), 10 * sxtest::magnitudeAt(sounding, 1764, rate));
    EXPECT_TRUE(sxtest::allFiniteAndNormal(sounding));

    sender.send(node->midiIn(), {0x80, 81, 0});
    // 1024 frames are about 23 ms at 44100 Hz; the block after them must be exactly silent, not
    // just quiet.
    render(1024); // the release runs out
    EXPECT_EQ(sxtest::peak(render(4096)), 0.0);
}

} // namespace
