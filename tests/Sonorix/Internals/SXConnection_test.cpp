/*
 * Checks how nodes are wired through connect, setOutput, disconnectOutput and the >> operator, and
 * what the engine holds afterwards. Connecting attaches a node to the engine where needed, and the
 * results are read back either as the node's connection points or from the engine. The second
 * fixture compares a stopped engine with a running one: while running, connecting to new mixer
 * buses or from an empty mixer attaches extra placeholder nodes, which end up unconnected. Those
 * tests count attached nodes before and after the call.
 */
#include "Sonorix/support/SXGraphFixture.hpp"

using sxtest::GraphFixture;
using sxtest::PassNode;

namespace {

using Connections = GraphFixture;

TEST_F(Connections, ConnectAddsDestinationsWhileSetOutputReplacesThem)
{
    auto a = std::make_shared<PassNode>(), b = std::make_shared<PassNode>(), c = std::make_shared<PassNode>();
    EXPECT_TRUE(a->connectionPoints().empty()); // in no engine yet

    a >> b;
    a->connect(std::static_pointer_cast<SXInput>(c));
    // The destinations are compared in the order in which they were connected.
    EXPECT_EQ(destinations(a), (std::vector<AVAudioNode *>{b->outputNode().get(), c->outputNode().get()}));
    EXPECT_EQ(b->outputNode()->engine(), engine()); // attached on the way

    a->setOutput(std::static_pointer_cast<SXInput>(c));
    EXPECT_EQ(destinations(a), std::vector<AVAudioNode *>{c->outputNode().get()});

    // connect merges its list into the present destinations, so an empty list changes nothing.
    // setOutput with an empty list, below, removes them all.
    a->connect(std::vector<std::shared_ptr<SXInputConnection>>{}); // the same points again
    EXPECT_EQ(destinations(a), std::vector<AVAudioNode *>{c->outputNode().get()});
    a->setOutput(std::vector<std::shared_ptr<SXInputConnection>>{});
    EXPECT_TRUE(destinations(a).empty());
}

TEST_F(Connections, DisconnectOutputFromOneNodeDropsAllItsBusesOnly)
{
    auto a = std::make_shared<PassNode>(), c = std::make_shared<PassNode>();
    auto mixer = std::make_shared<SXMixer>();
    // One source feeds two buses of the same mixer and a second node.
    a->connect(std::vector<std::shared_ptr<SXInputConnection>>{mixer->input(0), mixer->input(2), c->input(0)});
    // Naming the mixer removes both of its buses at once and leaves the connection to c.
    a->disconnectOutput(std::static_pointer_cast<SXInput>(mixer));
    EXPECT_EQ(destinations(a), std::vector<AVAudioNode *>{c->outputNode().get()});
    a->disconnectOutput(std::static_pointer_cast<SXInput>(c));
    EXPECT_TRUE(destinations(a).empty());
}

TEST_F(Connections, MixerHandsEverySourceABusOfItsOwn)
{
    auto mixer = std::make_shared<SXMixer>();
    auto a = std::make_shared<PassNode>(), b = std::make_shared<PassNode>(), c = std::make_shared<PassNode>();
    // The sources take the free buses in list order, 0 and then 1, which leaves 2 as the next
    // input.
    const auto returned = std::vector<std::shared_ptr<PassNode>>{a, b} >> mixer;
    EXPECT_EQ(returned, mixer);
    EXPECT_EQ(a->connectionPoints().at(0).bus, 0);
    EXPECT_EQ(b->connectionPoints().at(0).bus, 1);
    EXPECT_EQ(mixer->nextInput()->bus, 2);

    // Both next inputs are taken before connecting, so both points name the same bus.
    c->connect(std::vector<std::shared_ptr<SXInput>>{mixer, mixer});
    // Two requests for the same bus collapse into a single connection point.
    ASSERT_EQ(c->connectionPoints().size(), 1u);
    EXPECT_EQ(c->connectionPoints()[0].bus, 2);

    // Anything that is not a mixer takes input on bus 0.
    auto plain = std::make_shared<PassNode>();
    EXPECT_EQ(plain->nextInput()->bus, 0);
    // An explicit bus number is taken as given, even on a node that is not a mixer.
    EXPECT_EQ(plain->input(5)->bus, 5);
}

TEST_F(Connections, OperatorReturnsItsRightHandSide)
{
    auto a = std::make_shared<PassNode>(), b = std::make_shared<PassNode>(), c = std::make_shared<PassNode>();
    auto mixer = std::make_shared<SXMixer>();
    // Evaluated from the left: a >> b yields b, which is then connected to c. Each node thus feeds
    // its neighbour, and the last one is returned.
    const std::shared_ptr<PassNode> chained = a >> b >> c;
    EXPECT_EQ(chained, c);
    EXPECT_EQ(destinations(b), std::vector<AVAudioNode *>{c->outputNode().get()});

    // With a connection on the right, the result is the node that owns the input, not the
    // connection.
    const auto viaConnection = c >> mixer->input(3);
    EXPECT_EQ(viaConnection, std::static_pointer_cast<SXInput>(mixer));
    EXPECT_EQ(c->connectionPoints().at(0).bus, 3);
    // Buses count from 0, so using bus 3 requires four inputs.
    EXPECT_EQ(mixer->mixerAU()->numberOfInputs(), 4u);

    auto d = std::make_shared<PassNode>();
    d >> AVAudioConnectionPoint(mixer->inputNode(), 1);
    EXPECT_EQ(d->connectionPoints().at(0).bus, 1);
}

TEST_F(Connections, AddConnectionPointKeepsTheOtherDestinations)
{
    auto a = std::make_shared<PassNode>(), b = std::make_shared<PassNode>(), c = std::make_shared<PassNode>();
    a >> b;
    // Unlike setOutput, this keeps b as a destination.
    a->addConnectionPoint(c, 0);
    EXPECT_EQ(destinations(a), (std::vector<AVAudioNode *>{b->outputNode().get(), c->outputNode().get()}));
}

// The safe connections while the engine runs and while it is stopped.
struct SafeConnections : GraphFixture {
    std::shared_ptr<SXMixer> mixer = std::make_shared<SXMixer>();
    std::shared_ptr<PassNode> first = std::make_shared<PassNode>();
    std::shared_ptr<PassNode> source = std::make_shared<PassNode>();

    SafeConnections()
    {
        first >> mixer; // bus 0 in use
        // Attached in advance, so that connecting it later does not change the node count and any
        // increase comes from placeholders.
        engine()->attach(source->outputNode());
        // Completes the path first, mixer, output, which is the graph that printConnections
        // reports below.
        SXManager::engine()->connect(mixer->avAudioNode(), engine()->outputNode(), SXSettings::audioFormat());
    }
};

TEST_F(SafeConnections, RunningMixerGrowsToTheRequestedBusWithPlaceholders)
{
    // The stopped pass comes first; the engine is started only for the second one.
    for (const bool running : {false, true}) {
        SCOPED_TRACE(running ? "running" : "stopped");
        if (running) {
            startOffline();
        }
        const auto nodesBefore = engine()->attachedNodes().size();
        source->connect(mixer->input(3));
        // Only bus 0 was in use, so reaching bus 3 adds buses 1 to 3. The running engine gains as
        // many nodes, the stopped one none.
        EXPECT_EQ(engine()->attachedNodes().size(), nodesBefore + (running ? 3 : 0));
        EXPECT_EQ(mixer->mixerAU()->numberOfInputs(), 4u);
        // The buses in between exist afterwards but have no source.
        for (AVAudioNodeBus bus : {1, 2}) {
            EXPECT_FALSE(engine()->inputConnectionPoint(mixer->avAudioNode(), bus));
        }
        EXPECT_EQ(engine()->inputConnectionPoint(mixer->avAudioNode(), 3)->node.lock(), source->outputNode());
        for (const auto &node : engine()->attachedNodes()) {
            // The placeholders are samplers. They remain attached to the engine, so their outputs
            // have to be checked rather than their absence.
            if (std::dynamic_pointer_cast<AVAudioUnitSampler>(node)) {
                EXPECT_TRUE(engine()->outputConnectionPoints(node, 0).empty()); // left unconnected
            }
        }
        // Reset the mixer for the second pass.
        engine()->stop();
        engine()->detach(mixer->avAudioNode());
        // A new mixer is needed because the old one already has four inputs and would not have to
        // grow again.
        mixer = std::make_shared<SXMixer>();
        first >> mixer;
        engine()->connect(mixer->avAudioNode(), engine()->outputNode(), SXSettings::audioFormat());
    }
}

TEST_F(SafeConnections, TwoNodeFormDoesNotGrowMixers)
{
    startOffline();
    const auto nodesBefore = engine()->attachedNodes().size();
    // This form connects to bus 3 even while the engine runs, but attaches no placeholder for the
    // buses below it.
    source->setOutput(mixer, 3, SXSettings::audioFormat());
    EXPECT_EQ(engine()->attachedNodes().size(), nodesBefore);
    EXPECT_EQ(engine()->inputConnectionPoint(mixer->avAudioNode(), 3)->node.lock(), source->outputNode());
}

TEST_F(SafeConnections, EmptySourceMixerGetsAPlaceholderOnlyWhileRunning)
{
    const struct {
        bool running;
        bool mixerHasInput;
        std::size_t placeholders;
    } cases[] = {{false, false, 0}, {true, false, 1}, {true, true, 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.running << c.mixerHasInput);
        auto empty = std::make_shared<SXMixer>();
        auto destination = std::make_shared<PassNode>();
        if (c.mixerHasInput) {
            std::make_shared<PassNode>() >> empty;
        }
        if (c.running) {
            startOffline();
        }
        const auto nodesBefore = engine()->attachedNodes().size();
        empty >> destination;
        // The additional 1 is destination, which the operator attaches.
        EXPECT_EQ(engine()->attachedNodes().size(), nodesBefore + c.placeholders + 1);
        // The mixer without a source shows nothing on bus 0 once >> has returned, so its
        // placeholder does not stay connected.
        EXPECT_EQ(engine()->inputConnectionPoint(empty->avAudioNode(), 0).has_value(), c.mixerHasInput);
        engine()->stop();
        // The rendering mode can only be changed on a stopped engine, hence the order. The next
        // pass then starts from the normal mode again.
        engine()->disableManualRenderingMode();
    }
}

TEST_F(SafeConnections, DetachSkipsNodesWithoutEngine)
{
    auto loose = AVAudioNode::make();
    // One node is attached and the other has never been in an engine; the call must accept both in
    // the same list.
    SXManager::detach({first->outputNode(), loose});
    EXPECT_FALSE(first->outputNode()->engine());
    EXPECT_FALSE(loose->engine());
}

TEST_F(SafeConnections, PrintConnectionsLogsEveryConnectionTowardsTheOutput)
{
    LogCapture capture;
    SXManager::printConnections();
    const auto messages = capture.messages();
    // One line for first to mixer and one for mixer to output. The node source is attached but not
    // connected, so it gives none.
    ASSERT_EQ(messages.size(), 2u);
    for (const auto &message : messages) {
        EXPECT_NE(message.find(" <2 ch, 44100.0 Hz, Float32, deinterleaved> -> ("), std::string::npos) << message;
    }
    // Either line may come first.
    const bool toOutput = messages[0].find("AVAudioOutputNode") != std::string::npos ||
                          messages[1].find("AVAudioOutputNode") != std::string::npos;
    EXPECT_TRUE(toOutput);
    EXPECT_NE(messages[0].find(") bus: 0"), std::string::npos);
    // Source labels are padded to one width.
    const auto sourceEnd = [](const std::string &m) { return m.find(" <2 ch"); };
    EXPECT_EQ(sourceEnd(messages[0]) - messages[0].find('('), sourceEnd(messages[1]) - messages[1].find('('));
}

} // namespace
