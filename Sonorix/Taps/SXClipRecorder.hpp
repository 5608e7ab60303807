#pragma once

// Records clips of a node's output at places of its own timeline: a permanent tap hands each
// buffer to every requested clip it reaches, trimmed to the clip's span, and each clip goes to
// a temporary 16-bit CAF file of its own. A clip's completion gets the file or an error, once;
// the file is deleted when the completion returns unless the completion moved it.

#include "Platform/AVFoundation/AVAudioNode.hpp"
#include "Sonorix/Internals/AudioFile/SXAudioFile.hpp"
#include "Sonorix/Internals/SXNodeTiming.hpp"

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <variant>
#include <vector>

struct ClipRecording {
    std::filesystem::path url;
    double startTime = 0.0; // after any move up to the first buffer received
    double duration = 0.0;  // of the written file
};

enum class ClipRecordingError : int {
    timingError = 0,
    invalidParameters = 1,
    clipIsEmpty = 2,
    formatError = 3
};
/// "Timing Error", "Invalid Parameters", "Clip is empty", "Invalid format".
std::string describe(ClipRecordingError error);
/// As an error value: domain "ClipRecordingError", the case as its code, its description.
NSError makeError(ClipRecordingError error);

using ClipRecordingResult = std::variant<ClipRecording, NSError>;
using ClipRecordingCompletion = std::function<void(const ClipRecordingResult &)>;
using ClipRecordingTap = std::function<void(const AVAudioPCMBuffer &, const AVAudioTime &)>;

/// One requested clip, compared by identity.
class SXClipRecording {
  public:
    SXClipRecording(double startTime, double endTime, ClipRecordingCompletion completion,
                    ClipRecordingTap tap)
        : startTime(startTime), endTime(endTime), completion(std::move(completion)), tap(std::move(tap))
    {
    }
    /// Makes the file with the first buffer, shows the buffer to the tap, then writes it.
    void write(const AVAudioPCMBuffer &buffer, const AVAudioTime &audioTime);

    double startTime;
    double endTime;
    std::optional<AVAudioTime> audioTimeStart;
    std::shared_ptr<SXAudioFile> audioFile;
    ClipRecordingCompletion completion;
    ClipRecordingTap tap;
    AVAudioFrameCount startFrame = 0; // where the first buffer was trimmed, for that buffer only
    bool finished = false;            // the first finalization claims the clip
};

class SXClipRecorder : public SXTiming, public std::enable_shared_from_this<SXClipRecorder> {
  public:
    /// Installs the tap (256 frames, the bus's format) on bus 0 of the node's output node for
    /// the recorder's whole life; throws the platform's refusal as an error. The tap of a
    /// recorder let go inside its own block goes first, unless called from that very block.
    static std::shared_ptr<SXClipRecorder> make(const std::shared_ptr<SXOutput> &node);
    ~SXClipRecorder() override;
    SXClipRecorder(const SXClipRecorder &) = delete;
    SXClipRecorder &operator=(const SXClipRecorder &) = delete;

    /// The tap and the timing stay with the node given at construction.
    std::shared_ptr<SXOutput> node() const { return node_; }
    void setNode(std::shared_ptr<SXOutput> node) { node_ = std::move(node); }
    const std::shared_ptr<SXNodeTiming> &timing() const { return timing_; }

    /// Throws `invalidParameters` for a negative time, a duration that is not positive, or a
    /// span already over.
    void recordClip(double time, double duration, ClipRecordingTap tap, ClipRecordingCompletion completion);

    /// Clips whose span is over finish with `timingError`; then the timeline starts.
    void start(const std::optional<AVAudioTime> &time) override;
    void start() { start(std::nullopt); }
    void stop() override { stop(nullptr); }
    /// Stops the timeline and finishes every clip; `completion` runs after each clip's own.
    void stop(const std::function<void()> &completion);
    /// Moves every clip's end to `endTime` (none: now); the clips finish as the tap passes it.
    /// `completion` runs at once without clips, else once on the main queue after all of them.
    void stopRecording(std::optional<double> endTime, std::function<void()> completion);

    bool isRecording() const;
    bool isStarted() const override { return timing_->isStarted(); }
    double currentTime() const { return timing_->currentTime(); }
    void setCurrentTime(double seconds) { timing_->setPosition(seconds); }
    void setPosition(double position) override { timing_->setPosition(position); }
    double position(const std::optional<AVAudioTime> &time) const override { return timing_->position(time); }
    std::optional<AVAudioTime> audioTime(double position) const override
    {
        return timing_->audioTime(position);
    }

    /// The tap's block: every buffer of the node's output with the time of its first frame.
    void audioTap(const AVAudioPCMBuffer &buffer, const AVAudioTime &audioTime);

  private:
    struct Tap;
    explicit SXClipRecorder(const std::shared_ptr<SXOutput> &node);
    /// Called with `lock_` held: takes the clip off the list and claims it; the returned work
    /// (run after unlocking) runs the completions and deletes the file.
    std::function<void()> finalize(const std::shared_ptr<SXClipRecording> &clip, std::optional<NSError> error,
                                   std::function<void()> completion);
    std::vector<std::shared_ptr<SXClipRecording>> snapshot() const;

    std::shared_ptr<SXOutput> node_;
    std::shared_ptr<AVAudioNode> tappedNode_;
    std::shared_ptr<SXNodeTiming> timing_;
    mutable std::mutex lock_; // the list and the clips' fields; never held while a completion runs
    std::vector<std::shared_ptr<SXClipRecording>> clips_;
};
