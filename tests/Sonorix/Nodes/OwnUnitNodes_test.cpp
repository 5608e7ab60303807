// The nodes that own an audio-unit class of their own: their descriptions and registered
// names, and what each does when its unit has no tree or cannot be made.

#include "Sonorix/Nodes/Analysis/SXAmplitudeTracker.hpp"
#include "Sonorix/Nodes/Offline/SXOfflineRenderNode.hpp"
#include "Sonorix/Nodes/Playback/PhaseLockedVocoder/SXPhaseLockedVocoder.hpp"
#include "Sonorix/Nodes/Playback/Samplers/DiskStreamer/SXDiskStreamer.hpp"

#include "Platform/Foundation/Log.hpp"
#include "Platform/Foundation/NSError.hpp"
#include "Sonorix/support/SXGraphFixture.hpp"
#include "support/AudioFiles.hpp"
#include "support/TestSupport.hpp"
#include "tests/Sonorix/Nodes/support/OwnUnitNodes.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using sxtest::TreelessNode;
using sxtest::UnitlessNode;

// One row of the test's table. The makers are closures, so each node is built only when the test
// calls them, inside the log capture meant for it.
struct NodeKind {
    std::string name;
    std::string type, subType;
    AudioComponentDescription description;
    /// Makes the node over the unit class a NodeOver variant (or the node itself) registers.
    std::function<std::shared_ptr<SXNode>()> make, makeTreeless, makeUnitless;
    /// Whether the node holds a unit of its own class.
    std::function<bool(const SXNode &)> hasUnit;
    /// What the node reads and does without a unit; fails the test when it reads otherwise.
    std::function<void(SXNode &)> expectIdle;
    /// Whether the node looks its parameters up in the tree.
    bool looksUpParameters;
};

std::shared_ptr<AVAudioFile> monoFile()
{
    // Static, so the folder outlives the call and the returned file stays on disk while a node
    // uses it. Each call writes the same mono.wav again.
    static sxtest::ScratchFolder scratch;
    const auto path = sxtest::writeAudioFile(scratch.path() / "mono.wav", {std::vector<float>(4410, 0.25f)});
    return std::make_shared<AVAudioFile>(forReading, path);
}

template <class Node> const Node &as(const SXNode &node)
{
    // A cast to a reference throws std::bad_cast on a mismatch, so a row paired with the wrong
    // node class fails the test instead of giving a null pointer.
    return dynamic_cast<const Node &>(node);
}
template <class Node> Node &as(SXNode &node)
{
    return dynamic_cast<Node &>(node);
}

// The rows are aggregates, so their values must follow the order of NodeKind's fields: the three
// makers come as normal, treeless, unitless.
std::vector<NodeKind> kinds()
{
    return {
        {"SXDiskStreamer", "augn", "sxds", SXDiskStreamer::ComponentDescription,
         [] { return SXDiskStreamer::make(0.5); }, [] { return SXDiskStreamer::make<TreelessNode<SXDiskStreamer>>(0.5); },
         [] { return SXDiskStreamer::make<UnitlessNode<SXDiskStreamer>>(0.5); },
         [](const SXNode &n) { return bool(as<SXDiskStreamer>(n).internalAU); },
         [](SXNode &n) {
             auto &node = as<SXDiskStreamer>(n);
             EXPECT_FALSE(node.isStarted());
             EXPECT_EQ(node.rate(), 0.0);
             node.setRate(2);
             // The rate is not kept without a unit: after setting 2 it still reads 0. The volume
             // below is held by the node itself and reads back.
             EXPECT_EQ(node.rate(), 0.0);
             node.setVolume(0.7);
             EXPECT_EQ(node.volume(), 0.7) << "stored all the same";
             node.start();
             EXPECT_FALSE(node.isStarted());
         },
         true},
        {"SXPhaseLockedVocoder", "augn", "minc", SXPhaseLockedVocoder::ComponentDescription,
         [] { return SXPhaseLockedVocoder::make(monoFile()); },
         [] { return SXPhaseLockedVocoder::make<TreelessNode<SXPhaseLockedVocoder>>(monoFile()); },
         [] { return SXPhaseLockedVocoder::make<UnitlessNode<SXPhaseLockedVocoder>>(monoFile()); },
         [](const SXNode &n) { return bool(as<SXPhaseLockedVocoder>(n).internalAU); },
         [](SXNode &n) {
             auto &node = as<SXPhaseLockedVocoder>(n);
             node.setPitchRatio(2);
             // The node keeps the ratio itself, so it reads back without a unit, while start has
             // no effect.
             EXPECT_EQ(node.pitchRatio(), 2.0);
             node.start();
             EXPECT_FALSE(node.isStarted());
         },
         true},
        {"SXOfflineRenderNode", "aufx", "mnrn", SXOfflineRenderNode::ComponentDescription,
         [] { return SXOfflineRenderNode::make(); },
         [] { return SXOfflineRenderNode::make<TreelessNode<SXOfflineRenderNode>>(); },
         [] { return SXOfflineRenderNode::make<UnitlessNode<SXOfflineRenderNode>>(); },
         [](const SXNode &n) { return bool(as<SXOfflineRenderNode>(n).internalAU); },
         [](SXNode &n) {
             auto &node = as<SXOfflineRenderNode>(n);
             node.setInternalRenderEnabled(true);
             // Reads false right after being set to true, since without a unit there is nothing to
             // hold the flag.
             EXPECT_FALSE(node.internalRenderEnabled());
             // One second is a valid length, so the error can only be about the unit that is not
             // there. Both ways of rendering must throw it.
             for (const auto &render : std::vector<std::function<void()>>{
                      [&] { node.renderToBuffer(1.0); }, [&] { node.renderToURL("unused.caf", 1.0); }}) {
                 try {
                     render();
                     // Records the failure without leaving the loop, so the second render is tried
                     // even if the first did not throw.
                     ADD_FAILURE() << "rendered without a unit";
                 } catch (const NSError &error) {
                     EXPECT_EQ(error.domain(), SXOfflineRenderAudioUnit::errorDomain);
                     EXPECT_EQ(error.code(), SXOfflineRenderNode::noUnitErrorCode);
                 }
             }
         },
         false},
        {"SXAmplitudeTracker", "aufx", "rmsq", SXAmplitudeTracker::ComponentDescription,
         [] { return SXAmplitudeTracker::make(); },
         [] { return SXAmplitudeTracker::make<TreelessNode<SXAmplitudeTracker>>(); },
         [] { return SXAmplitudeTracker::make<UnitlessNode<SXAmplitudeTracker>>(); },
         [](const SXNode &n) { return bool(as<SXAmplitudeTracker>(n).internalAU); },
         [](SXNode &n) {
             auto &node = as<SXAmplitudeTracker>(n);
             EXPECT_EQ(node.leftAmplitude(), 0.0);
             EXPECT_EQ(node.rightAmplitude(), 0.0);
             // With no unit to measure anything, all levels read zero, but the threshold set below
             // is stored in the node.
             EXPECT_EQ(node.amplitude(), 0.0);
             EXPECT_FALSE(node.isStarted());
             node.setThreshold(0.3);
             EXPECT_EQ(node.threshold(), 0.3);
         },
         false},
    };
}

// Looks for the text anywhere in a message, so whatever the log puts around it does not matter.
bool logged(const std::vector<std::string> &messages, const std::string &text)
{
    for (const auto &message : messages) {
        if (message.find(text) != std::string::npos) {
            return true;
        }
    }
    return false;
}

using OwnUnitNodes = sxtest::GraphFixture;

// Takes each kind through three nodes: one with its normal unit, one whose unit has no parameter
// tree, and one without a unit.
TEST_F(OwnUnitNodes, DescribeRegisterAndSurviveAUnitWithoutTreeOrNoUnit)
{
    // Must be on before any node is made. With logging off, the checks that expect no message
    // would pass without proving anything.
    SXSettings::setEnableLogging(true);
    for (const NodeKind &kind : kinds()) {
        SCOPED_TRACE(kind.name);
        // The code packs four characters into 32 bits, the first one highest: "augn" becomes
        // 0x6175676E.
        EXPECT_EQ(kind.description.componentType, fourCharCode(kind.type));
        EXPECT_EQ(kind.description.componentSubType, fourCharCode(kind.subType));
        EXPECT_EQ(kind.description.componentManufacturer, fourCharCode("Snrx"));
        EXPECT_EQ(kind.description.componentFlags, 2u);
        EXPECT_EQ(kind.description.componentFlagsMask, 0u);

        {
            // Each variant gets a capture of its own, so a message from one can't satisfy or spoil
            // the check of another.
            LogCapture log;
            const auto node = kind.make();
            EXPECT_TRUE(kind.hasUnit(*node));
            // An assertion that ends the test, because the lines below dereference the unit.
            ASSERT_TRUE(node->avAudioUnit());
            EXPECT_EQ(node->avAudioNode(), node->avAudioUnit());
            EXPECT_EQ(node->avAudioUnit()->name(), "Local " + kind.name);
            EXPECT_EQ(AUAudioUnit::registeredName(kind.description), "Local " + kind.name);
            // Set inside the loop so that a component that is not registered at all fails the
            // test; the loop alone would pass without comparing a version.
            bool versionSeen = false;
            for (const auto &info : AUAudioUnit::registeredComponents()) {
                if (info.description.componentSubType == kind.description.componentSubType) {
                    EXPECT_EQ(info.version, UINT32_MAX);
                    versionSeen = true;
                }
            }
            EXPECT_TRUE(versionSeen);
            EXPECT_FALSE(logged(log.messages(), "Parameter Tree Failed"));
        }
        {
            LogCapture log;
            const auto node = kind.makeTreeless();
            EXPECT_TRUE(kind.hasUnit(*node)) << "a unit of its class, only without a tree";
            // Checks both directions: a node that looks its parameters up must log the failure,
            // and one that does not must stay quiet.
            EXPECT_EQ(logged(log.messages(), "Parameter Tree Failed"), kind.looksUpParameters);
        }
        {
            LogCapture log;
            const auto node = kind.makeUnitless();
            EXPECT_FALSE(kind.hasUnit(*node));
            // Read before expectIdle runs, so the message has to come from making the node, not
            // from using it.
            EXPECT_EQ(logged(log.messages(), "Parameter Tree Failed"), kind.looksUpParameters);
            // Comes last because it changes the node through its setters and start.
            kind.expectIdle(*node);
        }
    }
}

} // namespace
