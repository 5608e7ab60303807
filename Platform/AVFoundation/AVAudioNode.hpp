#pragma once

#include "Platform/AVFoundation/AVAudioFormat.hpp"
#include "Platform/AVFoundation/AVAudioNodeTap.hpp"
#include "Platform/AVFoundation/AVAudioTime.hpp"
#include "Platform/AVFoundation/AVAudioTypes.hpp"
#include "Platform/AudioToolbox/AudioBufferList.hpp"
#include "Platform/AudioToolbox/AudioTimeStamp.hpp"
#include "Platform/AudioToolbox/OSStatus.hpp"
#include "Platform/AudioToolbox/RenderHandover.hpp"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

class AVAudioEngine;
class AVAudioRenderGraph;
class AVAudioNode;

// What a node reads while it renders one cycle: the frames asked for, the cycle's time and
// its inputs, each rendered at most once per cycle whatever the number of its readers.
class AVAudioNodeRenderContext {
  public:
    AVAudioFrameCount frames = 0;
    const AudioTimeStamp *timestamp = nullptr;

    /// The rendered block feeding an input bus, or null when nothing feeds it. A failed
    /// upstream render gives null and makes the whole cycle fail.
    const AudioBufferList *pullInput(AVAudioNodeBus bus) noexcept;
    /// For a node that pulls at its own pace: renders the nodes upstream of the bus anew, on
    /// their own timeline, for `frames` (at most maximumFrames()); callable several times a
    /// cycle. For any other node the same as pullInput(bus), `frames` being the cycle's.
    const AudioBufferList *pullInput(AVAudioNodeBus bus, AVAudioFrameCount frames) noexcept;
    /// The most frames one pull may ask for.
    AVAudioFrameCount maximumFrames() const noexcept;
    bool pullsAtOwnPace() const noexcept { return ownPace_; }
    /// Buffers of the node's own for one copy of its input, shaped like its input format.
    AudioBufferList *inputScratch() noexcept { return scratch_; }
    int inputCount() const noexcept { return inputCount_; }
    /// The node feeding an input bus, or null.
    const AVAudioNode *inputSource(AVAudioNodeBus bus) const noexcept;
    /// Whether the block pulled from the bus this cycle is silence: nothing feeds the bus, or
    /// its node marked its output silent. False for a bus not pulled yet.
    bool inputIsSilence(AVAudioNodeBus bus) const noexcept;
    /// True on the first cycle the node renders after one or more cycles in which nobody
    /// pulled it (only nodes that do not render every cycle are ever left out).
    bool resumesAfterSkippedCycles() const noexcept { return resumed_; }

    /// Set by the node when every sample of its output is 0: readers may skip it.
    bool outputIsSilence = false;

  private:
    friend class AVAudioRenderGraph;
    AVAudioRenderGraph *graph_ = nullptr;
    void *pass_ = nullptr; // the graph's pass this render belongs to
    const int *inputs_ = nullptr;
    int inputCount_ = 0;
    AudioBufferList *scratch_ = nullptr;
    int self_ = -1;
    bool resumed_ = false;
    bool ownPace_ = false;
};

// A node of an engine's graph. Nodes are shared: make them with std::make_shared (or the
// factories of the node kinds) and attach them to one engine at a time.
class AVAudioNode : public std::enable_shared_from_this<AVAudioNode> {
  public:
    /// A plain node: one input, one output, passing its input through.
    static std::shared_ptr<AVAudioNode> make() { return std::make_shared<AVAudioNode>(); }
    AVAudioNode() = default;
    virtual ~AVAudioNode() = default;
    AVAudioNode(const AVAudioNode &) = delete;
    AVAudioNode &operator=(const AVAudioNode &) = delete;

    /// The engine the node is attached to, or none.
    std::shared_ptr<AVAudioEngine> engine() const { return engine_.lock(); }

    virtual std::uint32_t numberOfInputs() const { return 1; }
    virtual std::uint32_t numberOfOutputs() const { return 1; }
    /// The format of a bus's connection; for an unconnected bus, what the engine would choose.
    virtual AVAudioFormat outputFormat(AVAudioNodeBus bus) const;
    virtual AVAudioFormat inputFormat(AVAudioNodeBus bus) const;

    /// The time of the last cycle this node rendered, absent while its engine does not run.
    std::optional<AVAudioTime> lastRenderTime() const;

    /// The name of the node's audio unit, when it is one.
    virtual std::optional<std::string> audioUnitName() const { return std::nullopt; }
    /// "<AVAudioMixerNode: 0x…>"
    std::string description() const;
    virtual const char *className() const { return "AVAudioNode"; }

    /// Clears rendering state; the engine calls it on every node when it is reset.
    virtual void reset() {}
    /// Whether the engine renders the node on every cycle even when no reader pulls it (a
    /// reader may leave out an input it does not hear: a mixer at volume 0). Nodes whose
    /// state follows time (generators, players) must; a node that answers false copes with
    /// the gap itself when it resumes (see AVAudioNodeRenderContext::resumesAfterSkippedCycles).
    virtual bool rendersEveryCycle() const { return false; }
    /// Whether the node takes its input at its own pace (a time effect): it may pull several
    /// times a cycle, or not at all, each pull rendering the nodes upstream anew on their own
    /// timeline (sample time from 0, advancing by the frames pulled). Those nodes must feed
    /// nothing outside what leads to this node: the engine refuses such a connection.
    virtual bool pullsInputAtOwnPace() const { return false; }

    /// Hands the block, on a thread of the tap's own, each `bufferSize` frames the bus renders
    /// with the time of their first frame. A null format is the bus's; another channel count
    /// is converted as a mixer converts. Raises NSInvalidArgumentException for a tap already
    /// on the bus, a negative bus, a format that is not standard float or of another rate.
    void installTapOnBus(AVAudioNodeBus bus, AVAudioFrameCount bufferSize, const std::optional<AVAudioFormat> &format,
                         AVAudioNodeTapBlock block);
    /// Removes the bus's tap, if any, once its block has had every frame rendered so far: what
    /// was queued, then the part of a buffer left (shorter than the tap's size). Returns once
    /// every block of the bus being removed is done, an earlier tap's that another removal
    /// still hands on too: none is called after. From the main thread, a block that waits for
    /// the main queue has its work run meanwhile (see AVAudioNodeTap::finish); one that waits
    /// for it through another thread or queue (a `global().sync` whose work waits for the main
    /// queue, an `async` onto it and a wait for its result) cannot be told, and hangs the
    /// removal. Not to be called from a block of a tap on the bus.
    void removeTapOnBus(AVAudioNodeBus bus);
    /// The same, when `isTap` says the bus's tap is the caller's by its block (run under the
    /// node's lock: it only looks): a removal made late may find another's tap there. Its own
    /// tap taken off by another removal still handing it on is waited for all the same.
    void removeTapOnBus(AVAudioNodeBus bus, const std::function<bool(const AVAudioNodeTapBlock &)> &isTap);
    /// Frames a real-time render could not queue for the bus's tap because its block was too
    /// far behind (0 without a tap); each drop is also logged from the tap's thread.
    std::uint64_t tapDroppedFrames(AVAudioNodeBus bus) const;

    // For tests.
    /// Waits until every tap has handed on what was rendered so far (up to a whole buffer it
    /// still waits for); false when that took more than two seconds.
    bool waitForTapDeliveries() const;
    /// The block of the bus's tap, or none.
    AVAudioNodeTapBlock tapBlock(AVAudioNodeBus bus) const;

  protected:
    /// One cycle into `output`, whose buffers hold the channels of output bus 0.
    virtual OSStatus render(AVAudioNodeRenderContext &context, AudioBufferList &output) noexcept;
    /// Whether rendering needs a copy of the input (see AVAudioNodeRenderContext::inputScratch).
    virtual bool needsInputScratch() const { return false; }

  private:
    friend class AVAudioEngine;
    friend class AVAudioRenderGraph;

    void noteRendered(const AudioTimeStamp &timestamp, double sampleRate) noexcept;
    /// Render thread: the block of output bus 0 just rendered. Faster than real time, a tap
    /// whose queue is full is waited for (see AVAudioNodeTap::push); false when a tap could
    /// not take the block, which fails the render.
    bool feedTaps(const AudioBufferList &output, AVAudioFrameCount frames, const AudioTimeStamp &timestamp,
                  bool offline) noexcept;
    using TapList = std::vector<std::shared_ptr<AVAudioNodeTap>>;
    void publishTaps();

    std::weak_ptr<AVAudioEngine> engine_;
    // Written by the render thread under a sequence count, read by anyone.
    std::atomic<std::uint64_t> timeSequence_{0};
    std::atomic<std::uint64_t> lastHostTime_{0};
    std::atomic<std::int64_t> lastSampleTime_{0};
    std::atomic<double> lastSampleRate_{0.0};
    std::atomic<bool> hasRendered_{false};
    mutable std::mutex tapsLock_;
    TapList taps_;                     // under tapsLock_
    TapList removing_;                 // under tapsLock_: removed, still handing on
    RenderHandover<TapList> renderTaps_; // what the render thread feeds
};

/// Copies a block into buffers of another channel count: a mono source feeds every channel,
/// extra source channels are dropped and missing ones are silent.
void AVAudioCopyChannels(const AudioBufferList *source, AudioBufferList &destination,
                         AVAudioFrameCount frames) noexcept;
/// Adds gain × a block into buffers, with the channel rule of AVAudioCopyChannels.
void AVAudioMixChannels(const AudioBufferList &source, AudioBufferList &destination, AVAudioFrameCount frames,
                        float gain) noexcept;
/// Zeroes the first frames of every buffer.
/// As silence followed by AVAudioMixChannels, in one pass: gain × the block into the buffers
/// (equal to the sum, but for the sign of a zero); a buffer with no source is silenced.
void AVAudioScaleChannels(const AudioBufferList &source, AudioBufferList &destination, AVAudioFrameCount frames,
                          float gain) noexcept;
void AVAudioSilence(AudioBufferList &buffers, AVAudioFrameCount frames) noexcept;
