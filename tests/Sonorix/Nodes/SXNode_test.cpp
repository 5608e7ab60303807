/*
 * Checks the node base classes: wrapping, attaching and detaching audio nodes, the state members
 * derived from isStarted, and notes played through the shared tuning table. Small subclasses
 * override the virtual operations and record what reaches them, so a test can see that a base
 * class call ended in the override. Tests on the GraphFixture work with its engine. The tuning
 * table is static to SXPolyphonicNode, so a test that replaces it has to put the old one back.
 */
#include "Platform/Foundation/NumberText.hpp"
#include "Sonorix/Internals/Microtonality/SXTuningTable.hpp"
#include "Sonorix/support/SXGraphFixture.hpp"

#include <cmath>

using sxtest::GraphFixture;

namespace {

using Nodes = GraphFixture;

TEST_F(Nodes, InitializersWrapAndAttachAsAsked)
{
    auto plain = AVAudioNode::make();
    SXNode wrapped(plain, false);
    EXPECT_EQ(wrapped.avAudioNode(), plain);
    EXPECT_FALSE(wrapped.avAudioUnit());
    EXPECT_EQ(wrapped.avAudioUnitOrNode(), plain);
    EXPECT_EQ(wrapped.outputNode(), plain);
    EXPECT_FALSE(plain->engine());

    // A unit is a node as well, so both accessors return the same object, whereas the plain node
    // above has no unit to return.
    auto unit = AVAudioUnit::make(std::make_shared<sxtest::ToneUnit>());
    SXNode unitNode(unit, true);
    EXPECT_EQ(unitNode.avAudioNode(), unit);
    EXPECT_EQ(unitNode.avAudioUnit(), unit);
    EXPECT_EQ(unit->engine(), engine());

    SXNode fresh;
    EXPECT_TRUE(fresh.avAudioNode());
    EXPECT_FALSE(fresh.avAudioNode()->engine());
}

// Counts before calling the base, so a call that finds nothing to detach is counted too.
struct CountingDetach : SXNode {
    CountingDetach() : SXNode(AVAudioNode::make(), true) {}
    void detach() override
    {
        ++detaches;
        SXNode::detach();
    }
    int detaches = 0;
};

TEST_F(Nodes, DetachOnlyWhatIsAttachedAndDisconnectRunsTheOverride)
{
    auto node = std::make_shared<CountingDetach>();
    // Taken after the node attached itself in its constructor, so detaching it leaves one fewer.
    const auto before = engine()->attachedNodes().size();
    node->disconnect();
    EXPECT_EQ(node->detaches, 1);
    EXPECT_FALSE(node->avAudioNode()->engine());
    EXPECT_EQ(engine()->attachedNodes().size(), before - 1);
    node->detach(); // nothing left to detach
    EXPECT_EQ(engine()->attachedNodes().size(), before - 1);

    auto other = AVAudioNode::make();
    engine()->attach(other);
    auto keeper = std::make_shared<CountingDetach>();
    // The list form detaches the listed nodes and leaves keeper attached. The second entry never
    // had an engine and has to be tolerated.
    keeper->disconnect({other, AVAudioNode::make()});
    EXPECT_FALSE(other->engine());
    EXPECT_EQ(keeper->avAudioNode()->engine(), engine());
}

struct Toggle : SXToggleable {
    bool started = false;
    bool isStarted() const override { return started; }
    void start() override { started = true; }
    void stop() override { started = false; }
};

TEST(SXToggleable, DerivedMembersFollowIsStarted)
{
    Toggle toggle;
    for (int step = 0; step < 2; ++step) {
        // One pass for each state: play() has to end in start() and bypass() in stop().
        step == 0 ? toggle.play() : toggle.bypass();
        EXPECT_EQ(toggle.isPlaying(), toggle.isStarted());
        EXPECT_EQ(toggle.isStopped(), !toggle.isStarted());
        EXPECT_EQ(toggle.isBypassed(), !toggle.isStarted());
    }
    EXPECT_TRUE(toggle.isBypassed());
}

// The using declaration keeps the base overloads visible. Without it the override would hide them,
// and a call with a double as fourth argument would convert it to a byte and land in the override
// directly.
struct Recorder : SXPolyphonicNode {
    using SXPolyphonicNode::play;
    void play(std::uint8_t noteNumber, std::uint8_t, double frequency, std::uint8_t) override
    {
        notes.push_back(noteNumber);
        frequencies.push_back(frequency);
    }
    std::vector<int> notes;
    std::vector<double> frequencies;
};

TEST_F(Nodes, PerNoteAdjustmentPlaysTheSharedTablesFrequency)
{
    Recorder recorder;
    // Note 69 comes out at 440 Hz for all three values, so the fourth argument does not alter the
    // frequency.
    for (const double adjustment : {2.0, 0.0, -7.5}) {
        recorder.play(69, 100, 0, adjustment);
    }
    ASSERT_EQ(recorder.frequencies.size(), 3u);
    for (const double f : recorder.frequencies) {
        EXPECT_NEAR(f, 440.0, 1e-9);
    }
    // The table ends at note 127; 128 and 255 are the first and last byte values beyond it.
    recorder.play(128, 100, 0, 0.0); // no entry: ignored
    recorder.play(255, 100, 0, 0.0);
    EXPECT_EQ(recorder.notes.size(), 3u);

    const auto original = SXPolyphonicNode::tuningTable();
    auto shifted = std::make_shared<SXTuningTable>();
    shifted->setFrequency(300.0, 60);
    SXPolyphonicNode::setTuningTable(shifted);
    recorder.play(60, 1, 0, 0.0);
    EXPECT_EQ(recorder.frequencies.back(), 300.0);
    // Only EXPECT checks stand between the replacement and this line, so a failed check still
    // reaches the restore. An ASSERT there would return early and leave the shifted table to later
    // tests.
    SXPolyphonicNode::setTuningTable(original);
}

TEST_F(Nodes, DefaultNoteOperationsLogThatASubclassShouldPlay)
{
    SXPolyphonicNode node;
    LogCapture capture;
    node.play(60, 64, 261.5, 1);
    node.stop(60);
    SXSettings::setEnableLogging(false);
    // With logging off this call adds nothing, which is why two messages are expected from three
    // calls.
    node.play(60, 64, 261.5, 1);
    const auto messages = capture.messages();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_NE(messages[0].find(
                  ":Playing note: 60, velocity: 64, frequency: 261.5, channel: 1, override in subclass ("),
              std::string::npos)
        << messages[0];
    EXPECT_NE(messages[1].find(":Stopping note 60, override in subclass ("), std::string::npos)
        << messages[1];
}

TEST_F(Nodes, NotePlayerLeavesTheEngineWithItsLastReference)
{
    auto node = std::make_shared<SXPolyphonicNode>(AVAudioNode::make(), true);
    // This reference keeps the audio node alive past the reset, so it can still be asked for its
    // engine.
    const auto engineNode = node->avAudioNode();
    EXPECT_EQ(engineNode->engine(), engine());
    node.reset();
    EXPECT_FALSE(engineNode->engine());
}

TEST(SXTuningTable, IsEqualTemperedFromMiddleC)
{
    const SXTuningTable table;
    const auto data = table.tableData();
    ASSERT_EQ(data.size(), 128u);
    EXPECT_EQ(data[60], 261.6255653006);
    // Each note is compared with the one below it, hence the start at 1. Twelve steps of 2^(1/12)
    // double the frequency, as the check of note 72 against note 60 confirms.
    for (int note = 1; note < 128; ++note) {
        EXPECT_NEAR(data[note] / data[note - 1], std::exp2(1.0 / 12.0), 1e-12) << note;
    }
    EXPECT_NEAR(data[72], 2 * 261.6255653006, 1e-9);
}

} // namespace
