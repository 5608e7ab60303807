#pragma once

#include "Platform/AVFoundation/AVAudioConnectionPoint.hpp"
#include "Platform/AVFoundation/AVAudioFormat.hpp"
#include "Platform/AVFoundation/AVAudioIONode.hpp"
#include "Platform/AVFoundation/AVAudioMixerNode.hpp"
#include "Platform/AVFoundation/AVAudioNode.hpp"
#include "Platform/AVFoundation/AVAudioOutputDevice.hpp"
#include "Platform/AVFoundation/AVAudioPCMBuffer.hpp"
#include "Platform/AVFoundation/AVAudioUnit.hpp"
#include "Platform/AVFoundation/AVAudioRenderGraph.hpp"

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

enum class AVAudioEngineManualRenderingMode : std::int64_t { offline = 0, realtime = 1 };

enum class AVAudioEngineManualRenderingStatus : std::int64_t {
    error = -1,
    success = 0,
    insufficientDataFromInputNode = 1,
    cannotDoInCurrentContext = 2,
};

/// Renders the next frames of a started engine in manual rendering mode into the list; when
/// its buffers have no data they are pointed at the engine's own. Safe on a render thread.
using AVAudioEngineManualRenderingBlock = std::function<AVAudioEngineManualRenderingStatus(
    AVAudioFrameCount numberOfFrames, AudioBufferList *outBuffer, OSStatus *outError)>;

/// Posted on the default notification center, with the engine as object, when its
/// configuration changed; the engine has stopped by then.
inline const std::string AVAudioEngineConfigurationChangeNotification = "AVAudioEngineConfigurationChangeNotification";

// A graph of nodes that the output node pulls, one cycle per buffer: each node renders at
// most once per cycle. Graph changes are made from one thread; rendering runs on its own.
class AVAudioEngine : public std::enable_shared_from_this<AVAudioEngine> {
    struct Key {};

  public:
    static std::shared_ptr<AVAudioEngine> make();
    explicit AVAudioEngine(Key);
    ~AVAudioEngine();
    AVAudioEngine(const AVAudioEngine &) = delete;
    AVAudioEngine &operator=(const AVAudioEngine &) = delete;

    /// A pull from outside the render cycle by a node that pulls its input at its own pace:
    /// renders what feeds its input bus on the caller's thread, at the caller's time stamp,
    /// into `data` (buffers without memory are pointed at the engine's). -10876 when the
    /// engine does not render the node, -10874 beyond the engine's maximum frames, -10863 when
    /// a node fails. The caller keeps the node from pulling in the render thread meanwhile.
    OSStatus pullOffCycle(const AVAudioNode &owner, AVAudioNodeBus bus, AVAudioFrameCount frames,
                          const AudioTimeStamp &timestamp, AudioBufferList &data) noexcept;

    // Graph. Misuse (a node of another engine, a bus a node does not have, a cycle, a node
    // upstream of one that pulls at its own pace feeding anything else) raises NSException
    // with NSInvalidArgumentException.
    void attach(const std::shared_ptr<AVAudioNode> &node);
    /// Removes the node and all its connections.
    void detach(const std::shared_ptr<AVAudioNode> &node);
    const std::vector<std::shared_ptr<AVAudioNode>> &attachedNodes() const { return nodes_; }

    /// Replaces whatever the source bus fed and whatever fed the destination bus.
    void connect(const std::shared_ptr<AVAudioNode> &source, const std::shared_ptr<AVAudioNode> &destination,
                 AVAudioNodeBus fromBus, AVAudioNodeBus toBus, const std::optional<AVAudioFormat> &format);
    /// Bus 0 to bus 0, or to a mixer's next available input bus.
    void connect(const std::shared_ptr<AVAudioNode> &source, const std::shared_ptr<AVAudioNode> &destination,
                 const std::optional<AVAudioFormat> &format);
    /// The points become the complete, ordered destinations of the source bus; points whose
    /// node is gone are skipped; an empty list leaves the bus unconnected.
    void connect(const std::shared_ptr<AVAudioNode> &source, const std::vector<AVAudioConnectionPoint> &points,
                 AVAudioNodeBus fromBus, const std::optional<AVAudioFormat> &format);
    void disconnectNodeInput(const std::shared_ptr<AVAudioNode> &node);
    void disconnectNodeInput(const std::shared_ptr<AVAudioNode> &node, AVAudioNodeBus bus);
    void disconnectNodeOutput(const std::shared_ptr<AVAudioNode> &node);
    void disconnectNodeOutput(const std::shared_ptr<AVAudioNode> &node, AVAudioNodeBus bus);
    std::vector<AVAudioConnectionPoint> outputConnectionPoints(const std::shared_ptr<AVAudioNode> &node,
                                                               AVAudioNodeBus outputBus) const;
    std::optional<AVAudioConnectionPoint> inputConnectionPoint(const std::shared_ptr<AVAudioNode> &node,
                                                               AVAudioNodeBus inputBus) const;

    const std::shared_ptr<AVAudioOutputNode> &outputNode() const { return outputNode_; }
    /// Created and attached on first read.
    const std::shared_ptr<AVAudioInputNode> &inputNode();
    /// A mixer connected to the output node, created on first read.
    const std::shared_ptr<AVAudioMixerNode> &mainMixerNode();

    // Life cycle.
    /// Allocates what rendering needs; throws what the units' allocation throws.
    void prepare();
    /// Starts rendering: into the output device, or, in manual rendering mode, when asked.
    /// Throws an NSError (or raises) when it cannot.
    void start();
    void pause() { stop(); }
    void stop();
    /// Resets every node; a stopped engine also restarts its manual rendering time at 0.
    void reset();
    bool isRunning() const { return running_.load(std::memory_order_acquire); }

    // Manual rendering. Enabling and disabling need a stopped engine.
    void enableManualRenderingMode(AVAudioEngineManualRenderingMode mode, const AVAudioFormat &pcmFormat,
                                   AVAudioFrameCount maximumFrameCount);
    void disableManualRenderingMode();
    bool isInManualRenderingMode() const { return manual_; }
    AVAudioEngineManualRenderingMode manualRenderingMode() const { return manualMode_; }
    AVAudioFormat manualRenderingFormat() const { return manualFormat_; }
    AVAudioFrameCount manualRenderingMaximumFrameCount() const { return manualMaximumFrames_; }
    AVAudioFramePosition manualRenderingSampleTime() const { return sampleTime_.load(std::memory_order_acquire); }
    /// Offline mode only. Throws an NSError (status domain) for a stopped engine, a wrong mode,
    /// a buffer of another format or more frames than the maximum or the buffer holds.
    AVAudioEngineManualRenderingStatus renderOffline(AVAudioFrameCount numberOfFrames, AVAudioPCMBuffer &buffer);
    const AVAudioEngineManualRenderingBlock &manualRenderingBlock() const { return manualBlock_; }

    // Devices and faults, for hosts and tests.
    void setOutputDevice(std::shared_ptr<AVAudioOutputDevice> device);
    const std::shared_ptr<AVAudioOutputDevice> &outputDevice() const { return device_; }
    /// Frames per buffer of real-time rendering.
    AVAudioFrameCount deviceBufferFrames() const { return deviceFrames_; }
    void setDeviceBufferFrames(AVAudioFrameCount frames);
    /// Called at the start of every `start()`; what it throws or raises is what start reports.
    void setStartFailure(std::function<void()> failure) { startFailure_ = std::move(failure); }
    /// Sees the status of every offline render and may report another in its place: the
    /// statuses a graph of our own nodes never produces (busy, input starved) for tests.
    void setOfflineRenderStatusFilter(
        std::function<AVAudioEngineManualRenderingStatus(AVAudioEngineManualRenderingStatus)> filter)
    {
        offlineStatusFilter_ = std::move(filter);
    }
    /// What the platform does when the audio hardware changes: stop, then post the
    /// configuration-change notification.
    void simulateConfigurationChange();

    /// The format the engine delivers: the manual rendering format, else the format of the
    /// output node's connection, else 44,100 Hz stereo.
    AVAudioFormat outputFormat() const;

  private:
    friend class AVAudioNode;
    friend class AVAudioMixerNode;
    struct Connection {
        AVAudioNode *source;
        AVAudioNodeBus sourceBus;
        AVAudioNode *destination;
        AVAudioNodeBus destinationBus;
        AVAudioFormat format;
    };
    class Renderer;

    std::shared_ptr<AVAudioNode> owned(AVAudioNode *node) const;
    void requireAttached(const std::shared_ptr<AVAudioNode> &node, const char *role) const;
    void requireOutputBus(const std::shared_ptr<AVAudioNode> &node, AVAudioNodeBus bus) const;
    void requireInputBus(const std::shared_ptr<AVAudioNode> &node, AVAudioNodeBus bus) const;
    void requireNoCycle(AVAudioNode *source, AVAudioNode *destination) const;
    void requireOwnPaceInputsUnshared(const std::vector<Connection> &connections) const;
    AVAudioFormat chooseFormat(AVAudioNode *source, AVAudioNodeBus bus,
                               const std::optional<AVAudioFormat> &format) const;
    void removeInputConnection(AVAudioNode *destination, AVAudioNodeBus bus);
    void addConnection(AVAudioNode *source, AVAudioNodeBus sourceBus, AVAudioNode *destination,
                       AVAudioNodeBus destinationBus, const AVAudioFormat &format);
    const Connection *connectionInto(const AVAudioNode *node, AVAudioNodeBus bus) const;
    const Connection *connectionFrom(const AVAudioNode *node, AVAudioNodeBus bus) const;
    void graphChanged();
    std::unique_ptr<AVAudioRenderGraph> buildGraph() const;
    OSStatus renderInto(AudioBufferList &destination, AVAudioFrameCount frames) noexcept;
    void deallocateUnit(AVAudioUnit &unit) noexcept;
    void allocateUnits(AVAudioFrameCount maximumFrames, bool throwing);
    void deallocateUnits();
    AVAudioFrameCount maximumFramesToRender() const;
    /// In offline manual rendering: renders come when asked, never against a clock.
    bool renderingOffline() const
    {
        return manual_ && manualMode_ == AVAudioEngineManualRenderingMode::offline;
    }

    std::vector<std::shared_ptr<AVAudioNode>> nodes_;
    std::vector<std::shared_ptr<AVAudioUnit>> allocatedUnits_;
    std::vector<Connection> connections_;
    std::shared_ptr<AVAudioOutputNode> outputNode_;
    std::shared_ptr<AVAudioInputNode> inputNode_;
    std::shared_ptr<AVAudioMixerNode> mainMixer_;

    std::atomic<bool> running_{false};
    bool manual_ = false;
    AVAudioEngineManualRenderingMode manualMode_ = AVAudioEngineManualRenderingMode::offline;
    AVAudioFormat manualFormat_{44100.0, 2};
    AVAudioFrameCount manualMaximumFrames_ = 0;
    std::atomic<AVAudioFramePosition> sampleTime_{0};
    AVAudioFrameCount deviceFrames_ = 512;
    std::shared_ptr<AVAudioOutputDevice> device_;
    std::function<void()> startFailure_;
    std::function<AVAudioEngineManualRenderingStatus(AVAudioEngineManualRenderingStatus)> offlineStatusFilter_;
    std::unique_ptr<Renderer> renderer_;
    AVAudioEngineManualRenderingBlock manualBlock_;
};
