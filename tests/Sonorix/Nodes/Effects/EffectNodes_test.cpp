// What every effect node shares: its component, its tree, its bypass and a ramp scheduled
// from its tree while it renders in a graph.

#include "Sonorix/Nodes/Effects/EffectTestSupport.hpp"

#include "Sonorix/Core/AUParameterTree+Sonorix.hpp"
#include "Sonorix/Nodes/Effects/SXBitCrusher.hpp"
#include "Sonorix/Nodes/Effects/SXCostelloReverb.hpp"
#include "Sonorix/Nodes/Effects/SXTarkelGuitarProcessor.hpp"
#include "Sonorix/Nodes/Effects/SXTremolo.hpp"
#include "support/TestSupport.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using sxtest::Channels;

using sxtest::TreeRow;

constexpr auto kGeneric = AudioUnitParameterUnit::Generic;
constexpr auto kHertz = AudioUnitParameterUnit::Hertz;
constexpr AudioUnitParameterOptions kRamp = sxtest::kRampableFlags;

// One effect node with what its component, tree and sound must show. The tests below run once per
// row, so a new effect is covered by adding a row.
struct NodeCase {
    std::string label;
    // Takes the input, which may be null, and returns the base type so that one signature fits all
    // the effects.
    std::function<std::shared_ptr<SXNode>(std::shared_ptr<SXNode>)> make;
    AudioComponentDescription description;
    std::string subType;
    std::string registeredName;
    std::vector<TreeRow> tree;
    std::string changed; // a parameter set through the tree while rendering, and its new value
    AUValue changedTo;
};

// Tree rows list identifier, name, address, minimum, maximum, unit, flags and starting value. The
// guitar processor's flags are 0 because its parameters do not ramp. The last two entries of a
// case must alter the level audibly, as the rendering test compares loudness.
std::vector<NodeCase> nodeCases()
{
    return {
        {"Tremolo",
         [](auto in) { return SXTremolo::make(in); },
         SXTremolo::ComponentDescription,
         "trem",
         "Local SXTremolo",
         {{"frequency", "Frequency (Hz)", 0, 0, 100, kHertz, kRamp, 10},
          {"depth", "Depth", 1, 0, 1, kGeneric, kRamp, 1}},
         "depth",
         0},
        {"BitCrusher",
         [](auto in) { return SXBitCrusher::make(in); },
         SXBitCrusher::ComponentDescription,
         "btcr",
         "Local SXBitCrusher",
         {{"bitDepth", "Bit Depth", 0, 1, 24, kGeneric, kRamp, 8},
          {"sampleRate", "Sample Rate (Hz)", 1, 0, 20000, kHertz, kRamp, 10000}},
         "bitDepth",
         2},
        {"CostelloReverb",
         [](auto in) { return SXCostelloReverb::make(in); },
         SXCostelloReverb::ComponentDescription,
         "rvsc",
         "Local SXCostelloReverb",
         {{"feedback", "Feedback", 0, 0, 1, kGeneric, kRamp, 0.6f},
          {"cutoffFrequency", "Cutoff Frequency", 1, 12, 20000, kHertz, kRamp, 4000}},
         "feedback",
         0.95f},
        {"GuitarProcessor",
         [](auto in) { return SXTarkelGuitarProcessor::make(in); },
         SXTarkelGuitarProcessor::ComponentDescription,
         "dltk",
         "Local SXTarkelGuitarProcessor",
         {{"preGain", "Pregain", 0, 0, 10, kGeneric, 0, 5},
          {"postGain", "Postgain", 1, 0, 1, kGeneric, 0, 0.7f},
          {"lowGain", "Low frequencies.", 2, -1, 1, kGeneric, 0, 0},
          {"midGain", "Low frequencies.", 3, -1, 1, kGeneric, 0, 0},
          {"highGain", "Low frequencies.", 4, -1, 1, kGeneric, 0, 0},
          {"distortion", "Distortion Amount", 5, 1, 20, kGeneric, 0, 1}},
         "postGain",
         0.1f},
    };
}

class EffectNodes : public sxtest::EffectGraph, public ::testing::WithParamInterface<NodeCase> {};

TEST_P(EffectNodes, ComponentAndParameterTree)
{
    const NodeCase &c = GetParam();
    sxtest::expectEffectDescription(c.description, c.subType);

    auto node = c.make(nullptr);
    ASSERT_TRUE(node->avAudioUnit());
    // For these nodes the audio unit is also the graph node, so both accessors must return the
    // same object.
    EXPECT_EQ(node->avAudioUnit(), node->avAudioNode());
    EXPECT_EQ(node->avAudioUnit()->audioUnitName(), c.registeredName);
    EXPECT_EQ(node->avAudioUnit()->engine(), engine()) << "attached to the manager's engine";
    auto tree = node->avAudioUnit()->audioUnit()->parameterTree();
    ASSERT_TRUE(tree);
    sxtest::expectTree(*tree, c.tree);
}

TEST_P(EffectNodes, StoppedPassesTheInputThrough)
{
    auto node = GetParam().make(source(sxtest::sine(441.0, 0.5)));
    // The factory returns the base node type, so starting and stopping has to be reached through a
    // cast.
    auto toggle = std::dynamic_pointer_cast<SXToggleable>(node);
    ASSERT_TRUE(toggle->isStarted());
    toggle->stop();
    EXPECT_TRUE(toggle->isBypassed());
    // The effect is stopped before the graph runs, so the very first frame is already bypassed and
    // the output can be compared exactly.
    start(node);
    const Channels out = render(2);
    const Channels in = sxtest::makeChannels(sxtest::sine(441.0, 0.5), 2, 2 * kCycle);
    EXPECT_EQ(out, in);
}

// A change through the tree while the graph runs: the output moves, and stays sound.
TEST_P(EffectNodes, TreeChangeWhileRendering)
{
    auto node = GetParam().make(source(sxtest::sine(441.0, 0.5)));
    auto unit = node->avAudioUnit()->audioUnit();
    start(node);
    // Eight cycles of 512 frames give 4096, of which only the last 2048 serve as the reference
    // level.
    const Channels before = render(8);
    auto p = parameterForKey(*unit->parameterTree(), GetParam().changed);
    const AUValue target = GetParam().changedTo;
    p->setValue(target);
    // Forty cycles give a ramp time to finish and the effect time to settle before the last 2048
    // frames are measured.
    const Channels during = render(40);
    for (const auto &channel : during) {
        EXPECT_TRUE(sxtest::allFiniteAndNormal(channel));
    }
    // The spans only point into the rendered vectors, which therefore have to stay alive and
    // unchanged until the comparison.
    const std::span<const float> lastBefore(before[0].end() - 2048, before[0].end());
    const std::span<const float> lastAfter(during[0].end() - 2048, during[0].end());
    // A change in either direction counts, since some targets make the sound louder and others
    // quieter.
    EXPECT_GT(std::abs(sxtest::rms(lastAfter) - sxtest::rms(lastBefore)), 1e-3)
        << GetParam().changed << " → " << target << " changed nothing";
    EXPECT_FLOAT_EQ(p->value(), target) << "the kernel holds the new value";
}

// The empty prefix keeps names short, such as EffectNodes.StoppedPassesTheInputThrough/Tremolo.
INSTANTIATE_TEST_SUITE_P(, EffectNodes, ::testing::ValuesIn(nodeCases()),
                         [](const auto &info) { return info.param.label; });

} // namespace

namespace {

// Units the pattern must survive: one that cannot be made, one without a tree.
class FailingUnit : public SXKernelAudioUnit {
  public:
    static constexpr std::array<SXParameterInfo, 1> kTable{{{"level", "Level", 0, 0, 1, 1, kGeneric}}};
    std::span<const SXParameterInfo> parameterTable() const override { return kTable; }

  protected:
    void initWithComponentDescription(const AudioComponentDescription &,
                                      AudioComponentInstantiationOptions) override
    {
        // Throwing during initialisation is what leaves the node without a unit.
        throwOSStatusError(kAudioUnitErr_FailedInitialization, "no kernel");
    }
};

class TreelessUnit : public SXKernelAudioUnit {
  public:
    std::span<const SXParameterInfo> parameterTable() const override { return FailingUnit::kTable; }
    // The unit itself can be made and only the tree is absent, which separates this case from the
    // failing unit.
    std::shared_ptr<AUParameterTree> parameterTree() const override { return nullptr; }
};

// The smallest effect node around a given unit. The letter ends the component subtype, giving pr0a
// and pr0b, so the two probes do not share a description.
template <class Unit, char Last> class ProbeEffect : public SXEffectNode<ProbeEffect<Unit, Last>, Unit> {
    // A private tag: make_shared needs a public constructor, and the tag's type cannot be named
    // outside the class.
    struct Key {};

  public:
    static inline const AudioComponentDescription ComponentDescription =
        effectDescription(std::string("pr0") + Last);
    static std::shared_ptr<ProbeEffect> make()
    {
        auto node = std::make_shared<ProbeEffect>(Key{});
        ProbeEffect::instantiate(node, nullptr);
        // Both probe units must end without a tree, so finding one is the failure. The call also
        // writes the log message that the test looks for.
        if (node->parameterTreeOrLog()) {
            ADD_FAILURE() << "a tree";
        }
        return node;
    }
    explicit ProbeEffect(Key) {}
    double level() const { return level_; }
    void setLevel(double value) { this->update(level_, value, nullptr, 0); }

  private:
    double level_ = 1.0;
};

using EffectNodeFailures = sxtest::EffectGraph;

TEST_F(EffectNodeFailures, WithoutAUnitOrTreeTheNodeLogsAndOnlyStores)
{
    // Logging has to be on before the nodes are made, as the messages come from their
    // construction.
    SXSettings::setEnableLogging(true);
    {
        // Each block has its own capture, opened before the node, so the counts below cover just
        // that node.
        LogCapture log;
        auto node = ProbeEffect<FailingUnit, 'a'>::make();
        EXPECT_FALSE(node->internalAU);
        EXPECT_FALSE(node->isStarted());
        // None of these calls has a unit to act on. They must neither throw nor log, and the
        // values must still be stored.
        node->setLevel(0.5);
        node->setRampDuration(0.1);
        node->start();
        EXPECT_EQ(node->level(), 0.5);
        EXPECT_EQ(node->rampDuration(), 0.1);
        const auto messages = log.messages();
        // One message for the failed unit and one for the missing tree, in that order; the calls
        // above add none.
        ASSERT_EQ(messages.size(), 2u);
        EXPECT_NE(messages[0].find("Could not instantiate audio unit"), std::string::npos);
        // Finding the text at position 0 means the message starts with it.
        EXPECT_EQ(messages[1].rfind("EffectNodes_test.cpp:make():", 0), 0u)
            << "logged in the name of the node's factory: " << messages[1];
        EXPECT_NE(messages[1].find("Parameter Tree Failed"), std::string::npos);
    }
    {
        LogCapture log;
        auto node = ProbeEffect<TreelessUnit, 'b'>::make();
        ASSERT_TRUE(node->internalAU);
        node->setLevel(0.25);
        EXPECT_EQ(node->level(), 0.25);
        // The unit was made this time, so only the missing tree is logged.
        ASSERT_EQ(log.messages().size(), 1u);
        EXPECT_NE(log.messages()[0].find("Parameter Tree Failed"), std::string::npos);
    }
}

} // namespace
