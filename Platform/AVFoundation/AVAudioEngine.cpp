/*
 * Keeps a list of attached nodes and the connections between them, and turns what reaches the
 * output node into a render graph that a device callback or a manual rendering call pulls. Edits
 * are checked first, then applied to the connection list; while the engine runs, each edit also
 * allocates units that lack resources and publishes a newly built graph. Rendering reads the
 * published graph rather than the connection list, so the render path takes no lock. Starting
 * allocates units, publishes a graph and then starts the device; stopping goes the other way, so
 * units lose their resources last. The sample time is advanced by rendering and supplies the time
 * stamps that nodes see.
 */
#include "Platform/AVFoundation/AVAudioEngine.hpp"

#include "Platform/AVFoundation/AVAudioRenderGraph.hpp"
#include "Platform/AudioToolbox/DenormalGuard.hpp"
#include "Platform/Foundation/HostClock.hpp"
#include "Platform/Foundation/NSError.hpp"
#include "Platform/Foundation/NotificationCenter.hpp"

#include <algorithm>
#include <mutex>
#include <unordered_map>

namespace {

// What outputFormat() reports outside manual rendering while nothing feeds the output node.
const AVAudioFormat kDefaultFormat(44100.0, 2);
// Both the largest device buffer setDeviceBufferFrames accepts and the least that real-time graphs
// and units are sized for.
constexpr AVAudioFrameCount kRealtimeMaximumFrames = 4096;

// For misuse of the graph or of a setter. Callers go on to use the pointer or bus they have just
// tested, so this must not return.
[[noreturn]] void refuse(const std::string &reason)
{
    NSException::raise(NSInvalidArgumentException, reason);
}

// For failures of state, format or size in manual rendering; the caller throws the result.
NSError statusError(OSStatus status)
{
    return NSError(NSOSStatusErrorDomain, status);
}

} // namespace

// Hands render graphs to the render thread. A replaced graph is freed once the render thread
// has moved past it, which it shows by publishing the generation it renders.
class AVAudioEngine::Renderer {
  public:
    // A null graph leaves nothing to render but still retires the old ones. The lock makes this
    // wait for an off-cycle pull in progress.
    void publish(std::unique_ptr<AVAudioRenderGraph> graph)
    {
        const std::lock_guard guard(offCycle);
        // Taken before the move below, which leaves `graph` empty.
        AVAudioRenderGraph *raw = graph.get();
        if (graph) {
            // Set before the pointer is stored, so the render thread reads a finished generation.
            graph->generation = nextGeneration_++;
            graphs_.push_back(std::move(graph));
        }
        // Must come before collect(), which spares the current graph and judges the others by
        // their generation.
        current_.store(raw, std::memory_order_seq_cst);
        collect();
    }

    /// Only once no render thread can be inside a graph.
    void clear()
    {
        const std::lock_guard guard(offCycle);
        current_.store(nullptr, std::memory_order_seq_cst);
        graphs_.clear();
    }

    // The render thread's way in. Until the store below, active_ still holds an older generation,
    // and collect() frees just what lies below that, so the graph loaded here survives the gap.
    AVAudioRenderGraph *acquire() noexcept
    {
        AVAudioRenderGraph *graph = current_.load(std::memory_order_seq_cst);
        if (graph) {
            active_.store(graph->generation, std::memory_order_seq_cst);
        }
        return graph;
    }

    // For off-cycle pulls, which hold offCycle instead. They must not touch active_, since that
    // would claim the render thread had moved on.
    AVAudioRenderGraph *current() const noexcept { return current_.load(std::memory_order_seq_cst); }

    // Host clock reading taken in start(); renderInto adds the elapsed frames, converted to ticks,
    // to it.
    std::uint64_t anchorHostTime = 0;
    // Host clock ticks in one frame. With ticks of 1 ns at 44,100 Hz this is about 22,675.7.
    double ticksPerFrame = 0.0;
    // Held by pulls from outside the render cycle, so that no graph they walk is freed; the
    // render thread never takes it.
    std::mutex offCycle;

  private:
    // Called with offCycle held. With graphs 1, 2 and 3, where 3 is current and the render thread
    // last announced 2, graph 1 is freed and 2 is kept, because a cycle may still be inside it.
    void collect()
    {
        const std::uint64_t active = active_.load(std::memory_order_seq_cst);
        const AVAudioRenderGraph *current = current_.load(std::memory_order_seq_cst);
        std::erase_if(graphs_, [&](const std::unique_ptr<AVAudioRenderGraph> &graph) {
            return graph.get() != current && graph->generation < active;
        });
    }

    // Points into graphs_, which owns the graph.
    std::atomic<AVAudioRenderGraph *> current_{nullptr};
    // Written by the render thread. The initial 0 lies below the first generation, so nothing is
    // freed before the first acquire().
    std::atomic<std::uint64_t> active_{0};
    // The current graph and replaced ones not yet freed, oldest first; guarded by offCycle.
    std::vector<std::unique_ptr<AVAudioRenderGraph>> graphs_;
    std::uint64_t nextGeneration_ = 1;
};

// The output node is attached here and not in the constructor, because attach() stores
// weak_from_this(), which is empty until a shared pointer owns the engine.
std::shared_ptr<AVAudioEngine> AVAudioEngine::make()
{
    auto engine = std::make_shared<AVAudioEngine>(Key{});
    engine->attach(engine->outputNode_);
    return engine;
}

AVAudioEngine::AVAudioEngine(Key)
    : outputNode_(std::make_shared<AVAudioOutputNode>()), device_(std::make_shared<AVAudioNullOutputDevice>()),
      renderer_(std::make_unique<Renderer>())
{
    // Reports failures through the status and outError instead of throwing. It works in both
    // manual modes, unlike renderOffline. It captures `this`, so a copy of the block must not be
    // called once the engine is gone.
    manualBlock_ = [this](AVAudioFrameCount frames, AudioBufferList *out, OSStatus *outError) {
        OSStatus status = noErr;
        if (!manual_) {
            status = kAudioEngineManualRenderingErrorInvalidMode;
        } else if (!isRunning()) {
            status = kAudioEngineManualRenderingErrorNotRunning;
        } else if (frames > manualMaximumFrames_) {
            status = kAudioUnitErr_TooManyFramesToProcess;
        } else if (!out) {
            status = kAudio_ParamError;
        } else {
            status = renderInto(*out, frames);
        }
        if (outError) {
            *outError = status;
        }
        // A starved input node outranks the render status, even an error; outError still carries
        // the render status.
        if (inputNode_ && inputNode_->takeInputStarved()) {
            return AVAudioEngineManualRenderingStatus::insufficientDataFromInputNode;
        }
        return status == noErr ? AVAudioEngineManualRenderingStatus::success
                               : AVAudioEngineManualRenderingStatus::error;
    };
}

AVAudioEngine::~AVAudioEngine()
{
    // The device stops first, because clear() needs a render thread that is out of the graph. In
    // manual rendering the device was never started.
    if (isRunning() && !manual_ && device_) {
        device_->stop();
    }
    renderer_->clear();
    deallocateUnits();
}

// Graph ---------------------------------------------------------------------------------------

std::shared_ptr<AVAudioNode> AVAudioEngine::owned(AVAudioNode *node) const
{
    // Connections hold raw pointers; this finds the shared pointer that goes with one. The result
    // is null for a node that is not attached.
    for (const auto &candidate : nodes_) {
        if (candidate.get() == node) {
            return candidate;
        }
    }
    return nullptr;
}

// Attaching a node twice to the same engine does nothing; a node of another engine has to be
// detached there first.
void AVAudioEngine::attach(const std::shared_ptr<AVAudioNode> &node)
{
    if (!node) {
        refuse("attach: no node");
    }
    const auto current = node->engine();
    if (current.get() == this) {
        return;
    }
    if (current) {
        refuse("attach: " + node->description() + " is attached to another engine");
    }
    // A weak reference, because the engine already owns the node through nodes_ and a strong one
    // would keep both alive.
    node->engine_ = weak_from_this();
    nodes_.push_back(node);
}

void AVAudioEngine::detach(const std::shared_ptr<AVAudioNode> &node)
{
    // A null node or one of another engine is ignored, not refused.
    if (!node || node->engine().get() != this) {
        return;
    }
    if (node == outputNode_) {
        refuse("detach: the output node belongs to its engine");
    }
    // Connections do not keep their nodes alive, so they have to go before nodes_ lets go of the
    // node.
    std::erase_if(connections_, [&](const Connection &c) {
        return c.source == node.get() || c.destination == node.get();
    });
    std::erase(nodes_, node);
    node->engine_.reset();
    // With the slot empty, the next read of inputNode() creates a fresh node; the main mixer below
    // behaves the same.
    if (node == inputNode_) {
        inputNode_.reset();
    }
    if (node == mainMixer_) {
        mainMixer_.reset();
    }
    // Publishes a graph without the node if the engine is running.
    graphChanged();
    // In a running engine the replaced graph may still be rendering the unit. It then keeps its
    // resources, held by allocatedUnits_, until stop() releases them.
    if (!isRunning()) {
        if (auto unit = std::dynamic_pointer_cast<AVAudioUnit>(node)) {
            deallocateUnit(*unit);
        }
    }
}

// The role goes into the message, to tell which end of the connection was wrong.
void AVAudioEngine::requireAttached(const std::shared_ptr<AVAudioNode> &node, const char *role) const
{
    if (!node) {
        refuse(std::string("connect: no ") + role + " node");
    }
    if (node->engine().get() != this) {
        refuse(std::string("connect: the ") + role + " node " + node->description() +
               " is not attached to this engine");
    }
}

void AVAudioEngine::requireOutputBus(const std::shared_ptr<AVAudioNode> &node, AVAudioNodeBus bus) const
{
    if (bus < 0 || std::uint32_t(bus) >= node->numberOfOutputs()) {
        refuse("connect: " + node->description() + " has no output bus " + std::to_string(bus));
    }
}

// A mixer takes a bus beyond its present inputs, up to its fixed maximum, because addConnection
// raises its input count afterwards. Other nodes are held to the inputs they have.
void AVAudioEngine::requireInputBus(const std::shared_ptr<AVAudioNode> &node, AVAudioNodeBus bus) const
{
    const bool mixer = dynamic_cast<const AVAudioMixerNode *>(node.get()) != nullptr;
    const std::uint32_t limit = mixer ? AVAudioMixerNode::kMaximumInputs : node->numberOfInputs();
    if (bus < 0 || std::uint32_t(bus) >= limit) {
        refuse("connect: " + node->description() + " has no input bus " + std::to_string(bus));
    }
}

// Walks upstream from the source and refuses on meeting the destination. With A feeding B and B
// feeding C, connecting C to A visits C, B, then A and is refused. Connecting a node to itself
// fails on the first step, since the walk starts at the source.
void AVAudioEngine::requireNoCycle(AVAudioNode *source, AVAudioNode *destination) const
{
    // A cycle would appear if the source is already downstream of the destination.
    std::vector<const AVAudioNode *> pending{source};
    std::vector<const AVAudioNode *> seen;
    while (!pending.empty()) {
        const AVAudioNode *node = pending.back();
        pending.pop_back();
        if (node == destination) {
            refuse("connect: connecting " + source->description() + " to " + destination->description() +
                   " would make a cycle");
        }
        // Two paths can lead up to the same node; its sources are followed once.
        if (std::find(seen.begin(), seen.end(), node) != seen.end()) {
            continue;
        }
        seen.push_back(node);
        for (const auto &c : connections_) {
            if (c.destination == node) {
                pending.push_back(c.source);
            }
        }
    }
}

// Works on the list it is given, not on connections_, so a caller can test a planned change before
// making it. For each such node it gathers what lies upstream, then looks for a connection that
// leaves this set. If P feeds Q and Q feeds the node, that passes; P also feeding a mixer
// elsewhere is refused.
void AVAudioEngine::requireOwnPaceInputsUnshared(const std::vector<Connection> &connections) const
{
    // What renders upstream of a node that pulls at its own pace runs on that node's timeline:
    // a second reader would hear it at the wrong time, or not at all.
    for (const auto &candidate : nodes_) {
        AVAudioNode *owner = candidate.get();
        if (!owner->pullsInputAtOwnPace()) {
            continue;
        }
        // Doubles as the list of visited nodes. The owner is not put in when the walk starts, so
        // its own output may feed several nodes.
        std::vector<const AVAudioNode *> upstream;
        std::vector<const AVAudioNode *> pending{owner};
        while (!pending.empty()) {
            const AVAudioNode *node = pending.back();
            pending.pop_back();
            for (const auto &c : connections) {
                if (c.destination == node && std::find(upstream.begin(), upstream.end(), c.source) == upstream.end()) {
                    upstream.push_back(c.source);
                    pending.push_back(c.source);
                }
            }
        }
        for (const auto &c : connections) {
            const bool fromUpstream = std::find(upstream.begin(), upstream.end(), c.source) != upstream.end();
            // Staying inside means ending at the owner or at another node upstream of it.
            const bool toUpstream = c.destination == owner ||
                                    std::find(upstream.begin(), upstream.end(), c.destination) != upstream.end();
            if (fromUpstream && !toUpstream) {
                refuse("connect: " + c.source->description() + " feeds " + owner->description() +
                       ", which pulls its input at its own pace, and may feed nothing else, but would feed " +
                       c.destination->description());
            }
        }
    }
}

// Without a given format the source's format for that bus is used. Either way the choice must pass
// the same test, and it is stored with the connection.
AVAudioFormat AVAudioEngine::chooseFormat(AVAudioNode *source, AVAudioNodeBus bus,
                                          const std::optional<AVAudioFormat> &format) const
{
    const AVAudioFormat chosen = format ? *format : source->outputFormat(bus);
    if (!chosen.isStandard()) {
        refuse("connect: nodes exchange deinterleaved 32-bit float, not " + chosen.description());
    }
    return chosen;
}

// An input bus has at most one connection, because addConnection removes the earlier one. The
// pointer is into connections_ and is good until that list changes.
const AVAudioEngine::Connection *AVAudioEngine::connectionInto(const AVAudioNode *node, AVAudioNodeBus bus) const
{
    for (const auto &c : connections_) {
        if (c.destination == node && c.destinationBus == bus) {
            return &c;
        }
    }
    return nullptr;
}

// An output bus can feed several inputs; this gives the earliest in the list. The pointer is good
// until connections_ changes.
const AVAudioEngine::Connection *AVAudioEngine::connectionFrom(const AVAudioNode *node, AVAudioNodeBus bus) const
{
    for (const auto &c : connections_) {
        if (c.source == node && c.sourceBus == bus) {
            return &c;
        }
    }
    return nullptr;
}

void AVAudioEngine::removeInputConnection(AVAudioNode *destination, AVAudioNodeBus bus)
{
    std::erase_if(connections_,
                  [&](const Connection &c) { return c.destination == destination && c.destinationBus == bus; });
}

// Frees the destination bus, then appends, so the list keeps the order in which connections were
// made. Clearing the source bus is left to the caller, which lets one bus feed several
// destinations.
void AVAudioEngine::addConnection(AVAudioNode *source, AVAudioNodeBus sourceBus, AVAudioNode *destination,
                                  AVAudioNodeBus destinationBus, const AVAudioFormat &format)
{
    removeInputConnection(destination, destinationBus);
    connections_.push_back({source, sourceBus, destination, destinationBus, format});
    if (auto *mixer = dynamic_cast<AVAudioMixerNode *>(destination)) {
        // The count covers the highest bus used: bus 3 on a mixer with one input makes it 4, and
        // buses 1 and 2 may stay unconnected. A lower bus leaves the count as it is.
        mixer->inputCount_ = std::max(mixer->inputCount_, std::uint32_t(destinationBus) + 1);
    }
}

void AVAudioEngine::connect(const std::shared_ptr<AVAudioNode> &source, const std::shared_ptr<AVAudioNode> &destination,
                            AVAudioNodeBus fromBus, AVAudioNodeBus toBus, const std::optional<AVAudioFormat> &format)
{
    // The attachment tests come first, since the later ones dereference both nodes. connections_
    // is not changed until every test has passed, so a refused call leaves the graph as it was.
    requireAttached(source, "source");
    requireAttached(destination, "destination");
    requireOutputBus(source, fromBus);
    requireInputBus(destination, toBus);
    // Testing before the replaced connections are removed gives the same answer: they leave the
    // source or enter the destination, so they cannot lie on a path from destination to source.
    requireNoCycle(source.get(), destination.get());
    const AVAudioFormat chosen = chooseFormat(source.get(), fromBus, format);
    // A trial copy holding the connections as they would be after the change.
    std::vector<Connection> next = connections_;
    std::erase_if(next, [&](const Connection &c) {
        return (c.source == source.get() && c.sourceBus == fromBus) ||
               (c.destination == destination.get() && c.destinationBus == toBus);
    });
    next.push_back({source.get(), fromBus, destination.get(), toBus, chosen});
    requireOwnPaceInputsUnshared(next);
    // This overload gives the source bus a single destination, so its other connections go;
    // addConnection clears the destination bus.
    std::erase_if(connections_, [&](const Connection &c) { return c.source == source.get() && c.sourceBus == fromBus; });
    addConnection(source.get(), fromBus, destination.get(), toBus, chosen);
    graphChanged();
}

void AVAudioEngine::connect(const std::shared_ptr<AVAudioNode> &source, const std::shared_ptr<AVAudioNode> &destination,
                            const std::optional<AVAudioFormat> &format)
{
    AVAudioNodeBus bus = 0;
    // A null destination or a mixer of another engine keeps bus 0 here and is refused by the full
    // overload, which does the checking.
    if (const auto *mixer = dynamic_cast<const AVAudioMixerNode *>(destination.get());
        mixer && destination->engine().get() == this) {
        bus = mixer->nextAvailableInputBus();
    }
    connect(source, destination, 0, bus, format);
}

void AVAudioEngine::connect(const std::shared_ptr<AVAudioNode> &source, const std::vector<AVAudioConnectionPoint> &points,
                            AVAudioNodeBus fromBus, const std::optional<AVAudioFormat> &format)
{
    // Follows the same plan as the single connection: check each point, try the result on a copy,
    // then change connections_.
    requireAttached(source, "source");
    requireOutputBus(source, fromBus);
    std::vector<std::pair<std::shared_ptr<AVAudioNode>, AVAudioNodeBus>> live;
    for (const auto &point : points) {
        // Locking holds the node for the rest of the call, so its raw pointer stays valid while
        // connections are built.
        auto node = point.node.lock();
        if (!node) {
            continue;
        }
        requireAttached(node, "destination");
        requireInputBus(node, point.bus);
        requireNoCycle(source.get(), node.get());
        // A repeated point keeps its first place: A, B, A becomes A, B. Added twice, A would move
        // behind B, because addConnection removes and appends.
        const bool repeated = std::any_of(live.begin(), live.end(), [&](const auto &p) {
            return p.first == node && p.second == point.bus;
        });
        if (!repeated) {
            live.emplace_back(std::move(node), point.bus);
        }
    }
    // Chosen once for the bus, so its destinations all get the same format. It is tested even when
    // no point is left.
    const AVAudioFormat chosen = chooseFormat(source.get(), fromBus, format);
    std::vector<Connection> next = connections_;
    std::erase_if(next, [&](const Connection &c) { return c.source == source.get() && c.sourceBus == fromBus; });
    for (const auto &[node, bus] : live) {
        std::erase_if(next, [&](const Connection &c) { return c.destination == node.get() && c.destinationBus == bus; });
        next.push_back({source.get(), fromBus, node.get(), bus, chosen});
    }
    requireOwnPaceInputsUnshared(next);
    // With no live points, this removal is the whole change.
    std::erase_if(connections_, [&](const Connection &c) { return c.source == source.get() && c.sourceBus == fromBus; });
    for (const auto &[node, bus] : live) {
        addConnection(source.get(), fromBus, node.get(), bus, chosen);
    }
    graphChanged();
}

void AVAudioEngine::disconnectNodeInput(const std::shared_ptr<AVAudioNode> &node)
{
    if (!node) {
        return;
    }
    // A node of another engine matches nothing here. A running engine still publishes a new graph
    // in that case.
    std::erase_if(connections_, [&](const Connection &c) { return c.destination == node.get(); });
    graphChanged();
}

void AVAudioEngine::disconnectNodeInput(const std::shared_ptr<AVAudioNode> &node, AVAudioNodeBus bus)
{
    if (!node) {
        return;
    }
    removeInputConnection(node.get(), bus);
    graphChanged();
}

void AVAudioEngine::disconnectNodeOutput(const std::shared_ptr<AVAudioNode> &node)
{
    if (!node) {
        return;
    }
    std::erase_if(connections_, [&](const Connection &c) { return c.source == node.get(); });
    graphChanged();
}

void AVAudioEngine::disconnectNodeOutput(const std::shared_ptr<AVAudioNode> &node, AVAudioNodeBus bus)
{
    if (!node) {
        return;
    }
    std::erase_if(connections_, [&](const Connection &c) { return c.source == node.get() && c.sourceBus == bus; });
    graphChanged();
}

std::vector<AVAudioConnectionPoint> AVAudioEngine::outputConnectionPoints(const std::shared_ptr<AVAudioNode> &node,
                                                                          AVAudioNodeBus outputBus) const
{
    // Points come in the order the connections were made, which is the order given to the
    // multi-point connect.
    std::vector<AVAudioConnectionPoint> points;
    for (const auto &c : connections_) {
        if (c.source == node.get() && c.sourceBus == outputBus) {
            points.emplace_back(owned(c.destination), c.destinationBus);
        }
    }
    return points;
}

std::optional<AVAudioConnectionPoint> AVAudioEngine::inputConnectionPoint(const std::shared_ptr<AVAudioNode> &node,
                                                                          AVAudioNodeBus inputBus) const
{
    if (const auto *c = connectionInto(node.get(), inputBus)) {
        return AVAudioConnectionPoint(owned(c->source), c->sourceBus);
    }
    return std::nullopt;
}

const std::shared_ptr<AVAudioInputNode> &AVAudioEngine::inputNode()
{
    // The node is attached but not connected; the caller decides what it feeds.
    if (!inputNode_) {
        inputNode_ = std::make_shared<AVAudioInputNode>();
        attach(inputNode_);
    }
    return inputNode_;
}

const std::shared_ptr<AVAudioMixerNode> &AVAudioEngine::mainMixerNode()
{
    if (!mainMixer_) {
        mainMixer_ = AVAudioMixerNode::make();
        attach(mainMixer_);
        // Takes input bus 0 of the output node, so the first read displaces whatever was connected
        // there. Without a given format, the mixer's own output format is used.
        connect(mainMixer_, outputNode_, std::nullopt);
    }
    return mainMixer_;
}

AVAudioFormat AVAudioEngine::outputFormat() const
{
    // In manual rendering the output connection's format plays no part. start(), buildGraph() and
    // the device take their rate or channel count from here, so they agree.
    if (manual_) {
        return manualFormat_;
    }
    if (const auto *c = connectionInto(outputNode_.get(), 0)) {
        return c->format;
    }
    return kDefaultFormat;
}

// Rendering -----------------------------------------------------------------------------------

AVAudioFrameCount AVAudioEngine::maximumFramesToRender() const
{
    // The default device buffer of 512 frames still gives 4096, so units need no new allocation
    // when the device buffer size changes.
    return manual_ ? manualMaximumFrames_ : std::max(kRealtimeMaximumFrames, deviceFrames_);
}

// Covers just the nodes that reach the output node; others get no entry, and an off-cycle pull for
// them finds no connection. For a source P on bus 1 of mixer M, which feeds the output, the order
// is P, M, output, and M's feeds are -1 and P's index.
std::unique_ptr<AVAudioRenderGraph> AVAudioEngine::buildGraph() const
{
    auto graph = std::make_unique<AVAudioRenderGraph>();
    graph->maximumFrames = maximumFramesToRender();
    graph->sampleRate = outputFormat().sampleRate();
    graph->offline = renderingOffline();

    // Depth first from the output node, so that every entry comes after what feeds it.
    std::unordered_map<const AVAudioNode *, int> index;
    // A node being visited and the next of its input buses to look at. An explicit stack replaces
    // recursion.
    struct Frame {
        AVAudioNode *node;
        std::uint32_t bus;
    };
    std::vector<Frame> stack{{outputNode_.get(), 0}};
    while (!stack.empty()) {
        Frame &frame = stack.back();
        const std::uint32_t inputs = frame.node->numberOfInputs();
        if (frame.bus < inputs) {
            // The bus is advanced before the push, which may move the stack's storage and leave
            // `frame` dangling; the loop then fetches the top again.
            const auto *c = connectionInto(frame.node, AVAudioNodeBus(frame.bus++));
            if (c && !index.contains(c->source)) {
                stack.push_back({c->source, 0});
            }
            continue;
        }
        AVAudioNode *node = frame.node;
        stack.pop_back();
        if (index.contains(node)) {
            continue;
        }
        // -1 marks an input bus with nothing connected. The lookup below cannot miss, since the
        // sources were given entries before this node was popped.
        std::vector<int> feeds(inputs, -1);
        for (std::uint32_t bus = 0; bus < inputs; ++bus) {
            if (const auto *c = connectionInto(node, AVAudioNodeBus(bus))) {
                feeds[bus] = index.at(c->source);
            }
        }
        // The output node renders with the channel count the engine delivers, which in manual
        // rendering may differ from its connection's.
        const std::uint32_t channels =
            node == outputNode_.get() ? outputFormat().channelCount() : node->outputFormat(0).channelCount();
        // 0 means that the node needs no scratch buffers.
        const std::uint32_t scratch = node->needsInputScratch() && inputs > 0 ? node->inputFormat(0).channelCount() : 0;
        index[node] = graph->addEntry(owned(node), std::move(feeds), channels, scratch);
    }
    graph->assignTimelines();
    return graph;
}

// Gives resources to attached units that have none. prepare() passes `throwing` and reports the
// first failure; a change to a running graph does not, so one bad unit cannot stop the rest.
void AVAudioEngine::allocateUnits(AVAudioFrameCount maximumFrames, bool throwing)
{
    for (const auto &node : nodes_) {
        auto unit = std::dynamic_pointer_cast<AVAudioUnit>(node);
        // A unit that failed while running may sit silent in the graph being rendered: its
        // render block must not change under the render thread.
        if (!unit || unit->allocated_ || (!throwing && unit->allocationFailed_)) {
            continue;
        }
        // Stays empty for a unit without inputs, such as a pure generator.
        std::optional<AVAudioFormat> input;
        if (unit->numberOfInputs() > 0) {
            input = unit->inputFormat(0);
        }
        // Set before allocation, so the unit knows the mode when it sizes its resources.
        unit->unit_->setRenderingOffline(renderingOffline());
        try {
            unit->unit_->allocateRenderResources(input, unit->outputFormat(0), maximumFrames);
            // Fetched after allocation and dropped again in deallocateUnit. The flag and the list
            // entry follow last, so a unit that throws counts as unallocated.
            unit->renderBlock_ = unit->unit_->renderBlock();
            unit->allocated_ = true;
            allocatedUnits_.push_back(unit);
        } catch (...) {
            // Units allocated earlier in the loop keep their resources and are skipped at the next
            // attempt; the failing one is tried again.
            if (throwing) {
                throw;
            }
            // Connected while running and unable to render so: it stays silent.
            unit->allocationFailed_ = true;
        }
    }
}

// Harmless for a unit without resources. It shrinks allocatedUnits_, which may hold the last
// reference, so a caller needs its own shared pointer and must not be iterating that list.
void AVAudioEngine::deallocateUnit(AVAudioUnit &unit) noexcept
{
    if (unit.allocated_) {
        unit.unit_->deallocateRenderResources();
        unit.renderBlock_ = nullptr;
        unit.allocated_ = false;
    }
    std::erase_if(allocatedUnits_, [&](const auto &u) { return u.get() == &unit; });
}

void AVAudioEngine::deallocateUnits()
{
    // Forgets failures met while running, so the units are tried afresh.
    for (const auto &node : nodes_) {
        if (auto *unit = dynamic_cast<AVAudioUnit *>(node.get())) {
            unit->allocationFailed_ = false;
        }
    }
    // Iterates a copy, because each call erases from the original. The list also reaches units
    // detached while running, which nodes_ no longer holds.
    for (auto &unit : std::vector(allocatedUnits_)) {
        deallocateUnit(*unit);
    }
}

void AVAudioEngine::graphChanged()
{
    // A stopped engine has nothing to update; start() builds the graph from the connections as
    // they are then.
    if (!isRunning()) {
        return;
    }
    // Has to precede publishing, since the render thread may take up the new graph at once.
    allocateUnits(maximumFramesToRender(), false);
    renderer_->publish(buildGraph());
}

namespace {

// A caller's list without memory of its own is pointed at the rendered block; otherwise the
// block is copied into it.
void deliver(const AudioBufferList &block, AudioBufferList &destination, AVAudioFrameCount frames) noexcept
{
    // The first buffer decides for the whole list.
    if (destination.mNumberBuffers > 0 && !destination.mBuffers[0].mData) {
        for (std::uint32_t c = 0; c < destination.mNumberBuffers; ++c) {
            // Extra destination channels repeat the last one rendered: with a mono block, channels
            // 0 and 1 both point at channel 0.
            const std::uint32_t from = std::min(c, block.mNumberBuffers - 1);
            destination.mBuffers[c].mData = block.mBuffers[from].mData;
            destination.mBuffers[c].mDataByteSize = frames * sizeof(float);
        }
        return;
    }
    AVAudioCopyChannels(&block, destination, frames);
}

} // namespace

OSStatus AVAudioEngine::renderInto(AudioBufferList &destination, AVAudioFrameCount frames) noexcept
{
    // Manual rendering runs on the caller's thread: every node renders with denormals flushed,
    // and the caller's mode comes back afterwards.
    const DenormalGuard denormals;
    // Marks the graph as in use, so a publish during this cycle does not free it.
    AVAudioRenderGraph *graph = renderer_->acquire();
    // A refused render still fills the destination with silence, and the sample time stays put.
    if (!graph || frames > graph->maximumFrames) {
        AVAudioSilence(destination, frames);
        return graph ? kAudioUnitErr_TooManyFramesToProcess : kAudioEngineManualRenderingErrorNotRunning;
    }
    const AVAudioFramePosition sampleTime = sampleTime_.load(std::memory_order_relaxed);
    AudioTimeStamp timestamp;
    timestamp.mSampleTime = double(sampleTime);
    // After 44,100 frames at 44,100 Hz, the host time is one second of ticks past the anchor.
    timestamp.mHostTime = renderer_->anchorHostTime + std::uint64_t(double(sampleTime) * renderer_->ticksPerFrame);
    timestamp.mFlags = kAudioTimeStampSampleHostTimeValid;

    // The output node is always the last entry.
    const AudioBufferList *block = graph->render(frames, timestamp);
    // Time advances even if rendering failed, so the next call does not repeat this stretch. The
    // release store pairs with the acquire load in manualRenderingSampleTime().
    sampleTime_.store(sampleTime + frames, std::memory_order_release);
    if (!block) {
        AVAudioSilence(destination, frames);
        return kAudioUnitErr_CannotDoInCurrentContext;
    }
    deliver(*block, destination, frames);
    return noErr;
}

OSStatus AVAudioEngine::pullOffCycle(const AVAudioNode &owner, AVAudioNodeBus bus, AVAudioFrameCount frames,
                                     const AudioTimeStamp &timestamp, AudioBufferList &data) noexcept
{
    // Held through delivery, so a graph change made meanwhile waits instead of freeing the graph
    // being read.
    const std::lock_guard guard(renderer_->offCycle);
    AVAudioRenderGraph *graph = renderer_->current();
    const int entry = graph ? graph->entryOf(&owner) : -1;
    // An entry of 0 or more implies a graph, so the later terms may use it. A bus in range can
    // still be unconnected, marked by -1. On this and the other failures, `data` is left
    // untouched.
    if (entry < 0 || bus < 0 || std::size_t(bus) >= graph->inputsOf(entry).size() ||
        graph->inputsOf(entry)[std::size_t(bus)] < 0) {
        return kAudioUnitErr_NoConnection;
    }
    if (frames > graph->maximumFrames) {
        return kAudioUnitErr_TooManyFramesToProcess;
    }
    const DenormalGuard denormals;
    // Uses the caller's time stamp and leaves sampleTime_ alone, as this pull is no part of the
    // engine's cycle.
    const AudioBufferList *block =
        graph->pullOffCycle(entry, graph->inputsOf(entry)[std::size_t(bus)], frames, timestamp);
    if (!block) {
        return kAudioUnitErr_CannotDoInCurrentContext;
    }
    deliver(*block, data, frames);
    return noErr;
}

// Life cycle ----------------------------------------------------------------------------------

void AVAudioEngine::prepare()
{
    // Units that already have resources are skipped, so calling this ahead of start() just moves
    // the work forward.
    allocateUnits(maximumFramesToRender(), true);
}

void AVAudioEngine::start()
{
    if (isRunning()) {
        return;
    }
    // Runs before anything is allocated or published, so a throw leaves the engine as it was.
    if (startFailure_) {
        startFailure_();
    }
    prepare();
    // Both clock values are plain fields, written before the graph is published; the render thread
    // reads them after acquiring it.
    renderer_->anchorHostTime = HostClock::now();
    renderer_->ticksPerFrame = 1.0 / (outputFormat().sampleRate() * HostClock::secondsPerTick());
    // Published before the device starts, so the first callback finds a graph instead of producing
    // silence.
    renderer_->publish(buildGraph());
    if (!manual_) {
        try {
            device_->start(outputFormat(), deviceFrames_,
                           [this](AudioBufferList &buffers, AVAudioFrameCount frames, const AudioTimeStamp &) {
                               // The status can be dropped, because renderInto has already written
                               // silence on failure. The device's time stamp is unused; the engine
                               // counts its own frames.
                               renderInto(buffers, frames);
                           });
        } catch (...) {
            // running_ is still false here, so the engine stays stopped. The units keep their
            // resources for the next attempt.
            renderer_->clear();
            throw;
        }
    }
    // Set last, once nothing can fail. Device callbacks may render before this, as renderInto does
    // not test it.
    running_.store(true, std::memory_order_release);
}

void AVAudioEngine::stop()
{
    if (!isRunning()) {
        return;
    }
    // Cleared first, so later manual rendering calls are turned away.
    running_.store(false, std::memory_order_release);
    if (!manual_) {
        device_->stop();
        renderer_->clear();
    } else {
        // Rendering happens on a caller's thread here, so the graph is retired, not cleared: the
        // last one rendered stays in memory until a later publish or clear frees it.
        renderer_->publish(nullptr);
    }
    deallocateUnits();
}

void AVAudioEngine::reset()
{
    for (const auto &node : nodes_) {
        node->reset();
    }
    // While running, the render thread reads the time and later stores it advanced, so a 0 written
    // between the two would be lost.
    if (!isRunning()) {
        sampleTime_.store(0, std::memory_order_release);
    }
}

void AVAudioEngine::enableManualRenderingMode(AVAudioEngineManualRenderingMode mode, const AVAudioFormat &pcmFormat,
                                              AVAudioFrameCount maximumFrameCount)
{
    // Everything is tested before any setting changes. An engine already in manual rendering may
    // come through here again to take a new mode, format or maximum.
    if (isRunning()) {
        throw statusError(kAudioEngineManualRenderingErrorInitialized);
    }
    if (!pcmFormat.isStandard()) {
        throw statusError(kAudioUnitErr_FormatNotSupported);
    }
    if (maximumFrameCount == 0) {
        throw statusError(kAudio_ParamError);
    }
    // Units are allocated for the frame count they will be asked for.
    deallocateUnits();
    manual_ = true;
    manualMode_ = mode;
    manualFormat_ = pcmFormat;
    manualMaximumFrames_ = maximumFrameCount;
    sampleTime_.store(0, std::memory_order_release);
}

void AVAudioEngine::disableManualRenderingMode()
{
    // Tested ahead of the running check, so calling this on a running real-time engine does
    // nothing instead of throwing.
    if (!manual_) {
        return;
    }
    if (isRunning()) {
        throw statusError(kAudioEngineManualRenderingErrorInitialized);
    }
    // The units were allocated for the manual frame count and mode, which no longer apply.
    deallocateUnits();
    manual_ = false;
    // Frees graphs that stop() retired without freeing.
    renderer_->clear();
}

AVAudioEngineManualRenderingStatus AVAudioEngine::renderOffline(AVAudioFrameCount numberOfFrames,
                                                                AVAudioPCMBuffer &buffer)
{
    if (!manual_ || manualMode_ != AVAudioEngineManualRenderingMode::offline) {
        throw statusError(kAudioEngineManualRenderingErrorInvalidMode);
    }
    if (!isRunning()) {
        throw statusError(kAudioEngineManualRenderingErrorNotRunning);
    }
    if (!(buffer.format() == manualFormat_)) {
        throw statusError(kAudioUnitErr_FormatNotSupported);
    }
    // Both limits apply: with a maximum of 4096 and a buffer of 1024 frames, a request for 2048 is
    // refused.
    if (numberOfFrames > manualMaximumFrames_ || numberOfFrames > buffer.frameCapacity()) {
        throw statusError(kAudioUnitErr_TooManyFramesToProcess);
    }
    AudioBufferList list = *buffer.audioBufferList();
    const OSStatus status = renderInto(list, numberOfFrames);
    // A failed render leaves the buffer with no valid frames.
    buffer.setFrameLength(status == noErr ? numberOfFrames : 0);
    auto result =
        status == noErr ? AVAudioEngineManualRenderingStatus::success : AVAudioEngineManualRenderingStatus::error;
    // Replaces even an error, as in the manual rendering block; the frame length set above stands.
    if (inputNode_ && inputNode_->takeInputStarved()) {
        result = AVAudioEngineManualRenderingStatus::insufficientDataFromInputNode;
    }
    return offlineStatusFilter_ ? offlineStatusFilter_(result) : result;
}

void AVAudioEngine::setOutputDevice(std::shared_ptr<AVAudioOutputDevice> device)
{
    if (!device) {
        refuse("setOutputDevice: no device");
    }
    // A running engine in manual rendering does not use the device, so it can be replaced then.
    if (isRunning() && !manual_) {
        refuse("setOutputDevice: the engine is running");
    }
    device_ = std::move(device);
}

void AVAudioEngine::setDeviceBufferFrames(AVAudioFrameCount frames)
{
    if (frames == 0 || frames > kRealtimeMaximumFrames) {
        refuse("setDeviceBufferFrames: " + std::to_string(frames) + " frames");
    }
    // Handed to the device in start(), so a change made while running takes effect at the next
    // start.
    deviceFrames_ = frames;
}

void AVAudioEngine::simulateConfigurationChange()
{
    // Observers thus find the engine stopped, and starting it again is up to them. The shared
    // pointer passed along keeps it alive during the call.
    stop();
    NotificationCenter::defaultCenter().post(AVAudioEngineConfigurationChangeNotification, shared_from_this());
}
