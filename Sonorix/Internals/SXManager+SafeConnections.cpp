/*
 * Attaches, connects and detaches nodes on the manager's engine, including while it is running,
 * and logs the resulting graph. The connect methods attach the nodes first, then give an
 * unconnected source mixer a temporary input, make the real connection and finally disconnect the
 * temporary node. The version with several destinations also makes sure that each destination
 * mixer has the requested bus before connecting.
 */
#include "Platform/AVFoundation/AVAudioUnit.hpp"
#include "Sonorix/Internals/SXConnection.hpp"
#include "Sonorix/Internals/SXManager.hpp"
#include "Sonorix/Internals/SXSettings.hpp"

#include <algorithm>
#include <string>

void SXManager::detach(const std::vector<std::shared_ptr<AVAudioNode>> &nodes)
{
    for (const auto &node : nodes) {
        // Null nodes and nodes that belong to no engine are skipped, so detaching the same node
        // twice does no harm.
        if (node && node->engine()) {
            engine()->detach(node);
        }
    }
}

void SXManager::safeAttach(const std::vector<std::shared_ptr<AVAudioNode>> &nodes)
{
    for (const auto &node : nodes) {
        // A node that already has an engine is left where it is, which lets connect pass its nodes
        // here on every call.
        if (node && !node->engine()) {
            engine()->attach(node);
        }
    }
}

// Connects a sampler to a mixer that has no inputs while the engine runs, and returns it so that
// the caller can disconnect it after making the real connection. Null means that no placeholder
// was needed: the node is no mixer, the engine is stopped, or some bus is already in use.
std::shared_ptr<AVAudioNode> SXManager::connectPlaceholderToEmptyMixer(const std::shared_ptr<AVAudioNode> &node)
{
    const auto mixer = std::dynamic_pointer_cast<AVAudioMixerNode>(node);
    if (!mixer || !engine()->isRunning()) {
        return nullptr;
    }
    for (std::uint32_t bus = 0; bus < mixer->numberOfInputs(); ++bus) {
        if (engine()->inputConnectionPoint(mixer, AVAudioNodeBus(bus))) {
            return nullptr;
        }
    }
    auto placeholder = AVAudioUnitSampler::make();
    engine()->attach(placeholder);
    engine()->connect(placeholder, mixer, SXSettings::audioFormat());
    return placeholder;
}

// Makes sure that destination mixers have the bus a point asks for, by connecting placeholder
// samplers until the input count exceeds the bus number. With one free input and a request for bus
// 2, the first placeholder takes bus 0 and two more raise the count to 3.
void SXManager::growMixerInputs(const std::vector<AVAudioConnectionPoint> &points)
{
    if (!engine()->isRunning()) {
        return;
    }
    for (const auto &point : points) {
        const auto mixer = std::dynamic_pointer_cast<AVAudioMixerNode>(point.node.lock());
        if (!mixer || point.bus < AVAudioNodeBus(mixer->numberOfInputs())) {
            continue;
        }
        std::vector<std::shared_ptr<AVAudioNode>> placeholders;
        // Each pass fills one free bus or adds one, so bus + 1 passes always suffice; the bound
        // stops the loop should the engine refuse to grow.
        for (AVAudioNodeBus pass = 0; pass <= point.bus && point.bus >= AVAudioNodeBus(mixer->numberOfInputs());
             ++pass) {
            auto placeholder = AVAudioUnitSampler::make();
            SXInput::of(placeholder)->setOutput(SXInput::of(mixer));
            placeholders.push_back(placeholder);
        }
        // Disconnected only after the loop: a placeholder released earlier would free its bus, the
        // next one would take it again, and the mixer would not grow.
        for (const auto &placeholder : placeholders) {
            engine()->disconnectNodeOutput(placeholder);
        }
    }
}

void SXManager::connect(const std::shared_ptr<AVAudioNode> &source, const std::shared_ptr<AVAudioNode> &destination,
                        AVAudioNodeBus fromBus, AVAudioNodeBus toBus, const std::optional<AVAudioFormat> &format)
{
    // The engine can connect only nodes that are attached to it, so this comes before both the
    // placeholder and the connection.
    safeAttach({source, destination});
    const auto placeholder = connectPlaceholderToEmptyMixer(source);
    engine()->connect(source, destination, fromBus, toBus, format);
    if (placeholder) {
        engine()->disconnectNodeOutput(placeholder);
    }
}

void SXManager::connect(const std::shared_ptr<AVAudioNode> &source, const std::shared_ptr<AVAudioNode> &destination,
                        const std::optional<AVAudioFormat> &format)
{
    connect(source, destination, 0, 0, format);
}

void SXManager::connect(const std::shared_ptr<AVAudioNode> &source, const std::vector<AVAudioConnectionPoint> &points,
                        AVAudioNodeBus fromBus, const std::optional<AVAudioFormat> &format)
{
    std::vector<AVAudioConnectionPoint> live;
    std::vector<std::shared_ptr<AVAudioNode>> nodes{source};
    for (const auto &point : points) {
        // Points hold their nodes weakly. Those whose node is gone are dropped, and the locked
        // pointers in nodes keep the others alive until the call ends.
        if (auto node = point.node.lock()) {
            live.push_back(point);
            nodes.push_back(std::move(node));
        }
    }
    safeAttach(nodes);
    const auto placeholder = connectPlaceholderToEmptyMixer(source);
    // Takes the filtered points and runs after the attachment, since the placeholders are
    // connected to these mixers.
    growMixerInputs(live);
    engine()->connect(source, live, fromBus, format);
    if (placeholder) {
        engine()->disconnectNodeOutput(placeholder);
    }
}

namespace {

std::string label(std::size_t number, const AVAudioNode &node)
{
    return "(" + std::to_string(number) + "]" + node.audioUnitName().value_or(node.description());
}

// Keeps the part of the description after the first separator, up to a second one if there is one:
// "<Format:  2 ch>" becomes "<2 ch>". Text without a separator is returned whole.
std::string formatText(const AVAudioFormat &format)
{
    const std::string description = format.description();
    const std::string separator = ":  ";
    const auto first = description.find(separator);
    if (first == std::string::npos) {
        return description;
    }
    const auto start = first + separator.size();
    const auto next = description.find(separator, start);
    return "<" + description.substr(start, next == std::string::npos ? std::string::npos : next - start);
}

} // namespace

// Walks from the output node back through the input connections to collect the nodes that feed it,
// then logs one line per connection. A node's number is its place in that list, so the output node
// is 0.
void SXManager::printConnections()
{
    const auto engine = SXManager::engine();
    std::vector<std::shared_ptr<AVAudioNode>> nodes;
    std::vector<std::shared_ptr<AVAudioNode>> pending{engine->outputNode()};
    while (!pending.empty()) {
        auto node = pending.back();
        pending.pop_back();
        // A node feeding several inputs is queued once for each; skipping the repeats also ends
        // the walk if the graph has a loop.
        if (std::find(nodes.begin(), nodes.end(), node) != nodes.end()) {
            continue;
        }
        nodes.push_back(node);
        const auto nodeEngine = node->engine();
        for (std::uint32_t bus = 0; nodeEngine && bus < node->numberOfInputs(); ++bus) {
            if (const auto point = nodeEngine->inputConnectionPoint(node, AVAudioNodeBus(bus))) {
                if (auto source = point->node.lock()) {
                    pending.push_back(std::move(source));
                }
            }
        }
    }

    std::size_t width = 0;
    for (const auto &node : nodes) {
        // Labels are measured with the node count, which has at least as many digits as any index,
        // so the column is wide enough for every source.
        width = std::max(width, label(nodes.size(), *node).size());
    }
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        const auto &node = nodes[i];
        const auto nodeEngine = node->engine();
        if (!nodeEngine) {
            continue;
        }
        std::string source = label(i, *node);
        source.resize(std::max(width, source.size()), ' ');
        const std::string format = formatText(node->outputFormat(0));
        for (const auto &point : nodeEngine->outputConnectionPoints(node, 0)) {
            const auto destination = point.node.lock();
            // A source may also feed a node that does not lead to the output; such a node has no
            // number, and its connection is left out.
            const auto found = std::find(nodes.begin(), nodes.end(), destination);
            if (!destination || found == nodes.end()) {
                continue;
            }
            const auto j = std::size_t(found - nodes.begin());
            SXLog({source + " " + format + " -> " + label(j, *destination) + ") bus: " + std::to_string(point.bus)});
        }
    }
}
