#pragma once

// The wiring vocabulary: what has an output (SXOutput), what takes input (SXInput), one input
// bus of one node (SXInputConnection), and `>>`, which chains them: `a >> b >> c`.

#include "Platform/AVFoundation/AVAudioConnectionPoint.hpp"
#include "Platform/AVFoundation/AVAudioFormat.hpp"
#include "Platform/AVFoundation/AVAudioNode.hpp"

#include <concepts>
#include <memory>
#include <optional>
#include <vector>

class SXInput;
class SXInputConnection;

// Has an output: bus 0 of `outputNode()` carries its signal. Connections add destinations
// (`connect`) or replace them (`setOutput`); all go through the manager's safe connections.
class SXOutput : public std::enable_shared_from_this<SXOutput> {
  public:
    virtual ~SXOutput() = default;
    virtual std::shared_ptr<AVAudioNode> outputNode() const = 0;

    /// The destinations of output bus 0, empty while the node is in no engine.
    std::vector<AVAudioConnectionPoint> connectionPoints() const;
    /// Makes the list the destinations of output bus 0, in the manager's engine.
    void setConnectionPoints(const std::vector<AVAudioConnectionPoint> &points);

    std::shared_ptr<SXInput> connect(const std::shared_ptr<SXInput> &node);
    std::shared_ptr<SXInput> connect(const std::shared_ptr<SXInput> &node, AVAudioNodeBus bus);
    std::vector<std::shared_ptr<SXInput>> connect(const std::vector<std::shared_ptr<SXInput>> &nodes);
    std::shared_ptr<SXInput> connect(const std::shared_ptr<SXInputConnection> &connection);
    std::vector<std::shared_ptr<SXInput>> connect(const std::vector<std::shared_ptr<SXInputConnection>> &toInputs);
    void connect(const AVAudioConnectionPoint &point);

    std::shared_ptr<SXInput> setOutput(const std::shared_ptr<SXInput> &node);
    std::shared_ptr<SXInput> setOutput(const std::shared_ptr<SXInput> &node, AVAudioNodeBus bus,
                                       const std::optional<AVAudioFormat> &format);
    std::vector<std::shared_ptr<SXInput>> setOutput(const std::vector<std::shared_ptr<SXInput>> &nodes,
                                                    const std::optional<AVAudioFormat> &format);
    void setOutput(const std::vector<AVAudioConnectionPoint> &points, const std::optional<AVAudioFormat> &format);
    std::vector<std::shared_ptr<SXInput>> setOutput(const std::vector<std::shared_ptr<SXInputConnection>> &toInputs);
    std::vector<std::shared_ptr<SXInput>> setOutput(const std::vector<std::shared_ptr<SXInputConnection>> &toInputs,
                                                    const std::optional<AVAudioFormat> &format);
    void setOutput(const AVAudioConnectionPoint &point);
    void setOutput(const AVAudioConnectionPoint &point, const std::optional<AVAudioFormat> &format);

    /// Removes the connections of every output bus.
    void disconnectOutput();
    /// Removes every destination on the node's input node, whatever its bus.
    void disconnectOutput(const std::shared_ptr<SXInput> &from);
};

// Takes input on the buses of `inputNode()`.
class SXInput : public virtual SXOutput {
  public:
    /// A raw engine node in both roles, for wiring placeholders and platform mixers.
    static std::shared_ptr<SXInput> of(std::shared_ptr<AVAudioNode> node);

    virtual std::shared_ptr<AVAudioNode> inputNode() const { return outputNode(); }
    /// A mixer input's next free bus; bus 0 of anything else.
    virtual std::shared_ptr<SXInputConnection> nextInput();
    virtual void disconnectInput();
    virtual void disconnectInput(AVAudioNodeBus bus);
    /// No range check: the engine decides when the bus is used.
    virtual std::shared_ptr<SXInputConnection> input(AVAudioNodeBus bus);
};

// One input bus of one receiving node.
class SXInputConnection {
  public:
    SXInputConnection(std::shared_ptr<SXInput> node, AVAudioNodeBus bus) : node(std::move(node)), bus(bus) {}

    /// A new point on the node's input node at every read.
    AVAudioConnectionPoint avConnection() const { return AVAudioConnectionPoint(node->inputNode(), bus); }

    std::shared_ptr<SXInput> node;
    AVAudioNodeBus bus;
};

template <class Out, class In>
    requires std::derived_from<Out, SXOutput> && std::derived_from<In, SXInput>
std::shared_ptr<In> operator>>(const std::shared_ptr<Out> &left, const std::shared_ptr<In> &right)
{
    left->connect(std::static_pointer_cast<SXInput>(right));
    return right;
}

template <class Out>
    requires std::derived_from<Out, SXOutput>
std::vector<std::shared_ptr<SXInput>> operator>>(const std::shared_ptr<Out> &left,
                                                 const std::vector<std::shared_ptr<SXInput>> &right)
{
    return left->connect(right);
}

/// Each source in turn, each taking the destination's next input after the previous one.
template <class Out, class In>
    requires std::derived_from<Out, SXOutput> && std::derived_from<In, SXInput>
std::shared_ptr<In> operator>>(const std::vector<std::shared_ptr<Out>> &left, const std::shared_ptr<In> &right)
{
    for (const auto &source : left) {
        source->connect(std::static_pointer_cast<SXInput>(right));
    }
    return right;
}

template <class Out>
    requires std::derived_from<Out, SXOutput>
std::shared_ptr<SXInput> operator>>(const std::shared_ptr<Out> &left, const std::shared_ptr<SXInputConnection> &right)
{
    return left->connect(right->node, right->bus);
}

template <class Out>
    requires std::derived_from<Out, SXOutput>
std::vector<std::shared_ptr<SXInput>> operator>>(const std::shared_ptr<Out> &left,
                                                 const std::vector<std::shared_ptr<SXInputConnection>> &right)
{
    return left->connect(right);
}

template <class Out>
    requires std::derived_from<Out, SXOutput>
void operator>>(const std::shared_ptr<Out> &left, const AVAudioConnectionPoint &right)
{
    left->connect(right);
}
