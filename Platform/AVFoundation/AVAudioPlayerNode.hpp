#pragma once

#include "Platform/AVFoundation/AVAudioFile.hpp"
#include "Platform/AVFoundation/AVAudioMixerNode.hpp"
#include "Platform/AVFoundation/AVAudioNode.hpp"
#include "Platform/AVFoundation/AVAudioPCMBuffer.hpp"
#include "Platform/AVFoundation/AVAudioTime.hpp"
#include "Platform/AudioToolbox/RenderHandover.hpp"

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

class DispatchQueue;

enum class AVAudioPlayerNodeBufferOptions : std::uint32_t {
    none = 0,
    loops = 1,
    interrupts = 2,
    interruptsAtLoop = 4,
};
constexpr AVAudioPlayerNodeBufferOptions operator|(AVAudioPlayerNodeBufferOptions a,
                                                   AVAudioPlayerNodeBufferOptions b)
{
    return AVAudioPlayerNodeBufferOptions(std::uint32_t(a) | std::uint32_t(b));
}
constexpr bool hasOption(AVAudioPlayerNodeBufferOptions set, AVAudioPlayerNodeBufferOptions option)
{
    return (std::uint32_t(set) & std::uint32_t(option)) != 0;
}

enum class AVAudioPlayerNodeCompletionCallbackType : std::int64_t {
    dataConsumed = 0,
    dataRendered = 1,
    dataPlayedBack = 2,
};

using AVAudioPlayerNodeCompletionHandler = std::function<void(AVAudioPlayerNodeCompletionCallbackType)>;
/// The end of one pass of an item, rendered; `last` for the pass that ends the item.
using AVAudioPlayerNodePassHandler = std::function<void(bool last)>;

// A source node that plays what is scheduled on it: buffers and file segments, one after the
// other, each at its own time or right after the one before. The render never touches a file
// and never allocates: a segment is read and converted to the engine's rate when it is
// scheduled. Player time counts at the rate of the node's output format, as if a mixer after
// it converted. Completions run on the node's serial queue, never on the render thread: after an
// item's last frame rendered, or at once when the item is dropped (stop, an interrupting
// buffer). Its volume and pan are applied by the mixer it feeds.
class AVAudioPlayerNode : public AVAudioNode, public AVAudioMixing {
  public:
    static std::shared_ptr<AVAudioPlayerNode> make() { return std::make_shared<AVAudioPlayerNode>(); }
    AVAudioPlayerNode();
    ~AVAudioPlayerNode() override;

    std::uint32_t numberOfInputs() const override { return 0; }
    const char *className() const override { return "AVAudioPlayerNode"; }
    bool rendersEveryCycle() const override { return true; }

    /// Times: none plays right after the item before; a sample time is on the player's
    /// timeline (0 = where playback started); a host time alone goes through the engine's render
    /// stamps, except in offline manual rendering, which runs ahead of the clock: there it
    /// means now.
    void scheduleBuffer(std::shared_ptr<AVAudioPCMBuffer> buffer, const std::optional<AVAudioTime> &when,
                        AVAudioPlayerNodeBufferOptions options,
                        AVAudioPlayerNodeCompletionCallbackType callbackType,
                        AVAudioPlayerNodeCompletionHandler completion);
    void scheduleBuffer(std::shared_ptr<AVAudioPCMBuffer> buffer,
                        AVAudioPlayerNodeCompletionHandler completion = {})
    {
        scheduleBuffer(std::move(buffer), std::nullopt, AVAudioPlayerNodeBufferOptions::none,
                       AVAudioPlayerNodeCompletionCallbackType::dataConsumed, std::move(completion));
    }
    /// Reads the frames now; a segment past the file's end is cut there. Throws what reading throws.
    void scheduleSegment(AVAudioFile &file, AVAudioFramePosition startingFrame, AVAudioFrameCount frameCount,
                         const std::optional<AVAudioTime> &when,
                         AVAudioPlayerNodeCompletionCallbackType callbackType,
                         AVAudioPlayerNodeCompletionHandler completion);
    /// As above; the options hold as for a buffer, and `passCompletion` runs on the completion
    /// queue after each pass rendered to its end, in order with the completions, never for a
    /// pass dropped before its end.
    void scheduleSegment(AVAudioFile &file, AVAudioFramePosition startingFrame, AVAudioFrameCount frameCount,
                         const std::optional<AVAudioTime> &when, AVAudioPlayerNodeBufferOptions options,
                         AVAudioPlayerNodeCompletionCallbackType callbackType,
                         AVAudioPlayerNodeCompletionHandler completion,
                         AVAudioPlayerNodePassHandler passCompletion);
    /// Plays the segment (looping, or once) after the item playing instead of what is queued
    /// behind it: the items that have not begun behind the one playing (or the next to begin)
    /// are dropped, completing them, and a looping one ends after its pass under way. No
    /// frames: only that. Returns how many items were dropped. Throws what reading throws,
    /// before anything changes.
    std::size_t scheduleSegmentInstead(AVAudioFile &file, AVAudioFramePosition startingFrame,
                                       AVAudioFrameCount frameCount, bool loops,
                                       AVAudioPlayerNodeCompletionCallbackType callbackType,
                                       AVAudioPlayerNodeCompletionHandler completion,
                                       AVAudioPlayerNodePassHandler passCompletion);
    /// A hint only: everything is made ready when scheduled.
    void prepare(AVAudioFrameCount frameCount) { preparedFrames_ = frameCount; }
    AVAudioFrameCount preparedFrameCount() const { return preparedFrames_; }

    void play();
    /// Playback starts at the time (node time; a host time through the render stamps).
    void play(const std::optional<AVAudioTime> &when);
    /// Holds the schedule and the place; play() goes on from there.
    void pause();
    /// Drops everything scheduled (completing it) and the player's time.
    void stop();
    void reset() override;
    bool isPlaying() const { return playing_.load(std::memory_order_acquire); }

    /// Frames since playback started, at the output rate; none when not playing or before the
    /// node rendered.
    std::optional<AVAudioTime> playerTimeForNodeTime(const AVAudioTime &nodeTime) const;
    std::optional<AVAudioTime> nodeTimeForPlayerTime(const AVAudioTime &playerTime) const;

    /// The serial queue the completions run on.
    DispatchQueue &completionQueue() const { return *queue_; }
    /// For tests: waits until the completions (and pass ends) of what rendered so far are
    /// queued; false after two seconds.
    bool waitForCompletions() const;

  protected:
    OSStatus render(AVAudioNodeRenderContext &context, AudioBufferList &output) noexcept override;

  private:
    // Shared by the control side and the render: whether an item began or was dropped before,
    // and its passes rendered (the top bit set by the pass that ends it).
    struct ItemState {
        static constexpr int queued = 0, begun = 1, dropped = 2;
        static constexpr std::uint64_t ended = 1ULL << 63;
        std::atomic<int> phase{queued};
        std::atomic<std::uint64_t> passes{0};
    };
    struct Item {
        std::uint64_t id = 0;
        std::shared_ptr<ItemState> state;
        std::shared_ptr<AVAudioPCMBuffer> buffer; // at the output rate
        std::optional<AVAudioFramePosition> sampleTime;
        std::optional<std::uint64_t> hostTime;
        bool loops = false;
        bool tellsPasses = false;
    };
    struct Schedule {
        std::vector<Item> items;
        std::uint64_t epoch = 0;       // moves on at each stop: the render starts afresh
        std::uint64_t interruptId = 0; // a loop ends after its pass once an item past it exists
        std::optional<AVAudioTime> playAt;
        bool playing = false;
    };
    struct Pending {
        std::uint64_t id;
        AVAudioPlayerNodeCompletionCallbackType type;
        AVAudioPlayerNodeCompletionHandler completion;
        AVAudioPlayerNodePassHandler passCompletion;
        std::shared_ptr<ItemState> state;
        std::uint64_t passesDelivered = 0;
    };

    std::shared_ptr<AVAudioPCMBuffer> converted(const std::shared_ptr<AVAudioPCMBuffer> &buffer) const;
    /// The frames of the file at the output rate; cut at its end.
    std::shared_ptr<AVAudioPCMBuffer> readSegment(AVAudioFile &file, AVAudioFramePosition startingFrame,
                                                  AVAudioFrameCount frameCount) const;
    void addItem(std::shared_ptr<AVAudioPCMBuffer> buffer, const std::optional<AVAudioTime> &when, bool loops,
                 bool interrupts, bool interruptsAtLoop, AVAudioPlayerNodeCompletionCallbackType type,
                 AVAudioPlayerNodeCompletionHandler completion,
                 AVAudioPlayerNodePassHandler passCompletion = {});
    void addItemLocked(std::shared_ptr<AVAudioPCMBuffer> buffer, const std::optional<AVAudioTime> &when,
                       bool loops, bool interrupts, bool interruptsAtLoop,
                       AVAudioPlayerNodeCompletionCallbackType type,
                       AVAudioPlayerNodeCompletionHandler completion,
                       AVAudioPlayerNodePassHandler passCompletion);
    /// Queues the pass ends rendered so far of a pending item, then (`finished`) its completion.
    void deliverLocked(Pending &pending, bool finished);
    /// Control side, under lock_.
    void publishLocked();
    bool hostTimesAreNominal() const;
    void dropAllLocked();
    void deliverUpTo(std::uint64_t finished);
    bool passesDeliveredLocked() const;
    void watch();

    std::unique_ptr<DispatchQueue> queue_;
    mutable std::mutex lock_;
    Schedule schedule_;            // under lock_
    std::vector<Pending> pending_; // under lock_
    std::uint64_t nextId_ = 1;     // under lock_
    std::uint64_t delivered_ = 0;  // under lock_
    AVAudioFrameCount preparedFrames_ = 0;
    RenderHandover<Schedule> handover_;
    std::atomic<bool> playing_{false};

    // Render side.
    std::uint64_t epochSeen_ = ~0ULL;
    std::uint64_t currentId_ = 0; // the item in progress, or 0 before the first
    AVAudioFrameCount position_ = 0;
    std::int64_t playerSample_ = 0;
    bool started_ = false;
    std::atomic<std::uint64_t> finished_{0}; // every item up to this id has rendered
    std::atomic<std::int64_t> startNodeSample_{0};
    std::atomic<bool> timelineValid_{false};
    std::atomic<double> outputRate_{44100.0}; // the player's timeline: its output format's rate
    std::atomic<double> engineRate_{44100.0}; // what it renders at

    std::condition_variable wake_;
    mutable std::condition_variable idle_;
    bool quit_ = false; // under lock_
    std::thread watcher_;
};
