/*
 * Wires output bus 0 of one engine node to input buses of others. Adding a destination reads the
 * current list from the engine, appends to it and writes the whole list back; replacing passes on
 * just the new destinations. Overloads that take nodes without a bus first ask each for its next
 * input, and those that take nodes or connections return the receiving nodes so that a chain can
 * go on. The connecting itself is left to SXManager.
 */
#include "Sonorix/Internals/SXConnection.hpp"

#include "Platform/AVFoundation/AVAudioEngine.hpp"
#include "Sonorix/Internals/SXManager.hpp"
#include "Sonorix/Internals/SXSettings.hpp"

namespace {

// An engine node seen through the connection roles.
class SXAudioNodeRoles : public SXInput {
  public:
    explicit SXAudioNodeRoles(std::shared_ptr<AVAudioNode> node) : node_(std::move(node)) {}
    // Just the output side is overridden; the inherited inputNode() returns the same node, so one
    // wrapper serves both roles.
    std::shared_ptr<AVAudioNode> outputNode() const override { return node_; }

  private:
    std::shared_ptr<AVAudioNode> node_;
};

std::vector<AVAudioConnectionPoint> pointsOf(const std::vector<std::shared_ptr<SXInputConnection>> &connections)
{
    std::vector<AVAudioConnectionPoint> points;
    for (const auto &connection : connections) {
        points.push_back(connection->avConnection());
    }
    return points;
}

std::vector<std::shared_ptr<SXInput>> nodesOf(const std::vector<std::shared_ptr<SXInputConnection>> &connections)
{
    std::vector<std::shared_ptr<SXInput>> nodes;
    for (const auto &connection : connections) {
        nodes.push_back(connection->node);
    }
    return nodes;
}

// Every next input is taken before anything is connected.
std::vector<std::shared_ptr<SXInputConnection>> nextInputsOf(const std::vector<std::shared_ptr<SXInput>> &nodes)
{
    std::vector<std::shared_ptr<SXInputConnection>> connections;
    for (const auto &node : nodes) {
        connections.push_back(node->nextInput());
    }
    return connections;
}

} // namespace

std::vector<AVAudioConnectionPoint> SXOutput::connectionPoints() const
{
    // This asks the node's own engine, which may be none, while connecting goes through the
    // manager.
    const auto node = outputNode();
    const auto engine = node->engine();
    if (!engine) {
        return {};
    }
    return engine->outputConnectionPoints(node, 0);
}

void SXOutput::setConnectionPoints(const std::vector<AVAudioConnectionPoint> &points)
{
    // The connect overloads and the selective disconnect end here, so destinations carried over
    // from an earlier setOutput are written again in the framework's format.
    SXManager::connect(outputNode(), points, 0, SXSettings::audioFormat());
}

std::shared_ptr<SXInput> SXOutput::connect(const std::shared_ptr<SXInput> &node)
{
    return connect(node, node->nextInput()->bus);
}

std::shared_ptr<SXInput> SXOutput::connect(const std::shared_ptr<SXInput> &node, AVAudioNodeBus bus)
{
    // The write replaces the list, so the current points must go into it too: a node already
    // feeding one mixer sends that point and the new one, or the first mixer would be cut off.
    auto points = connectionPoints();
    points.emplace_back(node->inputNode(), bus);
    setConnectionPoints(points);
    return node;
}

std::vector<std::shared_ptr<SXInput>> SXOutput::connect(const std::vector<std::shared_ptr<SXInput>> &nodes)
{
    connect(nextInputsOf(nodes));
    return nodes;
}

std::shared_ptr<SXInput> SXOutput::connect(const std::shared_ptr<SXInputConnection> &connection)
{
    return connect(connection->node, connection->bus);
}

std::vector<std::shared_ptr<SXInput>> SXOutput::connect(const std::vector<std::shared_ptr<SXInputConnection>> &toInputs)
{
    // Reading once and writing once adds the whole group in a single connection change.
    auto points = connectionPoints();
    for (const auto &point : pointsOf(toInputs)) {
        points.push_back(point);
    }
    setConnectionPoints(points);
    return nodesOf(toInputs);
}

void SXOutput::connect(const AVAudioConnectionPoint &point)
{
    auto points = connectionPoints();
    points.push_back(point);
    setConnectionPoints(points);
}

std::shared_ptr<SXInput> SXOutput::setOutput(const std::shared_ptr<SXInput> &node)
{
    return setOutput(node, node->nextInput()->bus, SXSettings::audioFormat());
}

std::shared_ptr<SXInput> SXOutput::setOutput(const std::shared_ptr<SXInput> &node, AVAudioNodeBus bus,
                                             const std::optional<AVAudioFormat> &format)
{
    // The 0 is this node's output bus and the next argument the receiver's input bus; an absent
    // format is passed on as it is.
    SXManager::connect(outputNode(), node->inputNode(), 0, bus, format);
    return node;
}

std::vector<std::shared_ptr<SXInput>> SXOutput::setOutput(const std::vector<std::shared_ptr<SXInput>> &nodes,
                                                          const std::optional<AVAudioFormat> &format)
{
    setOutput(pointsOf(nextInputsOf(nodes)), format);
    return nodes;
}

void SXOutput::setOutput(const std::vector<AVAudioConnectionPoint> &points, const std::optional<AVAudioFormat> &format)
{
    // The overloads for lists and for a single point end here. Nothing is read back first, so
    // earlier destinations are not carried over.
    SXManager::connect(outputNode(), points, 0, format);
}

std::vector<std::shared_ptr<SXInput>>
SXOutput::setOutput(const std::vector<std::shared_ptr<SXInputConnection>> &toInputs)
{
    return setOutput(toInputs, SXSettings::audioFormat());
}

std::vector<std::shared_ptr<SXInput>>
SXOutput::setOutput(const std::vector<std::shared_ptr<SXInputConnection>> &toInputs,
                    const std::optional<AVAudioFormat> &format)
{
    setOutput(pointsOf(toInputs), format);
    return nodesOf(toInputs);
}

void SXOutput::setOutput(const AVAudioConnectionPoint &point)
{
    setOutput(point, SXSettings::audioFormat());
}

void SXOutput::setOutput(const AVAudioConnectionPoint &point, const std::optional<AVAudioFormat> &format)
{
    setOutput(std::vector<AVAudioConnectionPoint>{point}, format);
}

void SXOutput::disconnectOutput()
{
    SXManager::engine()->disconnectNodeOutput(outputNode());
}

void SXOutput::disconnectOutput(const std::shared_ptr<SXInput> &from)
{
    // Engine nodes are compared, not wrappers, so another wrapper around the same node still
    // matches. With destinations on buses 0 and 1 of one mixer and bus 0 of a second, removing the
    // first mixer leaves just the second.
    const auto target = from->inputNode();
    std::vector<AVAudioConnectionPoint> kept;
    for (const auto &point : connectionPoints()) {
        const auto node = point.node.lock();
        if (!node || node != target) {
            kept.push_back(point);
        }
    }
    setConnectionPoints(kept);
}

std::shared_ptr<SXInput> SXInput::of(std::shared_ptr<AVAudioNode> node)
{
    return std::make_shared<SXAudioNodeRoles>(std::move(node));
}

std::shared_ptr<SXInputConnection> SXInput::nextInput()
{
    if (const auto mixer = std::dynamic_pointer_cast<AVAudioMixerNode>(inputNode())) {
        return input(mixer->nextAvailableInputBus());
    }
    return input(0);
}

void SXInput::disconnectInput()
{
    SXManager::engine()->disconnectNodeInput(inputNode());
}

void SXInput::disconnectInput(AVAudioNodeBus bus)
{
    SXManager::engine()->disconnectNodeInput(inputNode(), bus);
}

std::shared_ptr<SXInputConnection> SXInput::input(AVAudioNodeBus bus)
{
    // shared_from_this() returns the virtual base SXOutput, and a static cast cannot go down from
    // a virtual base, hence the dynamic one. The object must already be owned by a shared_ptr, or
    // std::bad_weak_ptr is thrown, so a constructor cannot call this. The connection then keeps
    // the node alive.
    return std::make_shared<SXInputConnection>(std::dynamic_pointer_cast<SXInput>(shared_from_this()), bus);
}
