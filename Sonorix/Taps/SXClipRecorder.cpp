#include "Sonorix/Taps/SXClipRecorder.hpp"

#include "Platform/AVFoundation/AVAudioSettings.hpp"
#include "Platform/Foundation/DispatchGroup.hpp"
#include "Platform/Foundation/FileManager.hpp"
#include "Platform/Foundation/UUID.hpp"
#include "Sonorix/Internals/AVAudioPCMBuffer+Sonorix.hpp"
#include "Sonorix/Internals/AudioFile/AVAudioFile+Sonorix.hpp"
#include "Sonorix/Internals/SXConnection.hpp"
#include "Sonorix/Internals/SXLog.hpp"
#include "Sonorix/Internals/SXTry.hpp"

#include <cmath>

std::string describe(ClipRecordingError error)
{
    switch (error) {
    case ClipRecordingError::timingError:
        return "Timing Error";
    case ClipRecordingError::invalidParameters:
        return "Invalid Parameters";
    case ClipRecordingError::clipIsEmpty:
        return "Clip is empty";
    case ClipRecordingError::formatError:
        return "Invalid format";
    }
    return {};
}

NSError makeError(ClipRecordingError error)
{
    return NSError("ClipRecordingError", int(error),
                   {{NSLocalizedDescriptionKey, PropertyList(describe(error))}});
}

void SXClipRecording::write(const AVAudioPCMBuffer &buffer, const AVAudioTime &audioTime)
{
    if (!audioFile) {
        const auto url = (FileManager::defaultManager().temporaryDirectory() / (UUID().uuidString() + ".caf"))
                             .lexically_normal();
        const auto format =
            AVAudioFormat::make(AVAudioCommonFormat::pcmFormatInt16, buffer.format().sampleRate(),
                                buffer.format().channelCount(), true);
        if (!format) {
            throw makeError(ClipRecordingError::formatError);
        }
        audioFile =
            std::make_shared<SXAudioFile>(forWriting, url, audioSettings(*format),
                                          buffer.format().commonFormat(), buffer.format().isInterleaved());
    }
    if (tap) {
        tap(buffer, audioTime);
    }
    audioFile->write(buffer);
}

namespace {
// The recorder whose tap block this thread runs, while it runs, and whether its last owner let
// go meanwhile. A thread's id would not do: an ended tap thread's id may be given to another.
struct BlockRun {
    const SXClipRecorder *recorder;
    bool letGo = false;
};
thread_local BlockRun *blockRun = nullptr;

bool inBlockOf(const SXClipRecorder *recorder)
{
    return blockRun && blockRun->recorder == recorder;
}
} // namespace

// The tap's block, of a type of its own so that a removal can tell its tap from one installed
// since on the bus. It owns nothing: the last owner letting go elsewhere removes the tap, which
// waits for the block, before anything of the recorder goes.
struct SXClipRecorder::Tap {
    std::weak_ptr<SXClipRecorder> recorder; // names the recorder
    SXClipRecorder *me;

    void operator()(const std::shared_ptr<AVAudioPCMBuffer> &buffer, const AVAudioTime &when) const
    {
        if (recorder.expired()) {
            return; // let go: its removal is waiting for this block, or queued
        }
        struct Run : BlockRun {
            explicit Run(SXClipRecorder *r) : BlockRun{r} { blockRun = this; }
            ~Run()
            {
                if (letGo) {
                    delete recorder; // let go inside this block, which is over now
                }
                blockRun = nullptr;
            }
        } run(me);
        me->audioTap(*buffer, when);
    }
    /// Whether the block is the tap of `owner` (alive or not).
    static bool of(const AVAudioNodeTapBlock &block, const std::weak_ptr<SXClipRecorder> &owner)
    {
        const auto *tap = block.target<Tap>();
        return tap && !tap->recorder.owner_before(owner) && !owner.owner_before(tap->recorder);
    }
    /// Whether the block is the tap of a recorder let go, whose removal is queued or waits, and
    /// not the one this thread runs, which a removal here would wait for.
    static bool ofGone(const AVAudioNodeTapBlock &block)
    {
        const auto *tap = block.target<Tap>();
        return tap && tap->recorder.expired() && !inBlockOf(tap->me);
    }
};

std::shared_ptr<SXClipRecorder> SXClipRecorder::make(const std::shared_ptr<SXOutput> &node)
{
    // Let go inside its own block, a recorder ends when the block returns.
    std::shared_ptr<SXClipRecorder> recorder(new SXClipRecorder(node), [](SXClipRecorder *r) {
        if (inBlockOf(r)) {
            blockRun->letGo = true;
        } else {
            delete r;
        }
    });
    const auto &tapped = recorder->tappedNode_;
    // A recorder let go inside its own block left its tap to a queued removal: it goes now.
    tapped->removeTapOnBus(0, &Tap::ofGone);
    SXTry([&] { tapped->installTapOnBus(0, 256, std::nullopt, Tap{recorder, recorder.get()}); });
    return recorder;
}

SXClipRecorder::SXClipRecorder(const std::shared_ptr<SXOutput> &node)
    : node_(node), tappedNode_(node->outputNode()), timing_(SXNodeTiming::make(node))
{
}

SXClipRecorder::~SXClipRecorder()
{
    // Only its own tap: another may have taken its place on the bus (an amplitude tap's start
    // removes whatever is there), before this or before the queued removal runs.
    const auto remove = [node = tappedNode_, self = weak_from_this()] {
        node->removeTapOnBus(0, [&self](const AVAudioNodeTapBlock &block) { return Tap::of(block, self); });
    };
    if (inBlockOf(this)) {
        // The last owner let go inside the tap's block, which the removal would wait for.
        DispatchQueue::global().async(remove);
    } else {
        remove();
    }
}

void SXClipRecorder::recordClip(double time, double duration, ClipRecordingTap tap,
                                ClipRecordingCompletion completion)
{
    if (!(time >= 0.0 && duration > 0.0 && timing_->currentTime() < time + duration)) {
        throw makeError(ClipRecordingError::invalidParameters);
    }
    const std::lock_guard guard(lock_);
    clips_.push_back(
        std::make_shared<SXClipRecording>(time, time + duration, std::move(completion), std::move(tap)));
}

std::vector<std::shared_ptr<SXClipRecording>> SXClipRecorder::snapshot() const
{
    const std::lock_guard guard(lock_);
    return clips_;
}

bool SXClipRecorder::isRecording() const
{
    const std::lock_guard guard(lock_);
    return !clips_.empty();
}

void SXClipRecorder::start(const std::optional<AVAudioTime> &time)
{
    if (timing_->isStarted()) {
        return;
    }
    const double now = timing_->currentTime();
    std::vector<std::function<void()>> finished;
    {
        const std::lock_guard guard(lock_);
        for (const auto &clip : std::vector(clips_)) {
            if (clip->endTime <= now) {
                finished.push_back(finalize(clip, makeError(ClipRecordingError::timingError), nullptr));
            }
        }
    }
    for (auto &work : finished) {
        work();
    }
    timing_->start(time);
}

void SXClipRecorder::stop(const std::function<void()> &completion)
{
    if (!timing_->isStarted()) {
        return;
    }
    timing_->stop();
    std::vector<std::function<void()>> finished;
    {
        const std::lock_guard guard(lock_);
        for (const auto &clip : std::vector(clips_)) {
            finished.push_back(finalize(clip, std::nullopt, completion));
        }
    }
    for (auto &work : finished) {
        work();
    }
}

void SXClipRecorder::stopRecording(std::optional<double> endTime, std::function<void()> completion)
{
    const double end = endTime.value_or(currentTime());
    std::unique_lock guard(lock_);
    if (completion && clips_.empty()) {
        guard.unlock();
        completion();
        return;
    }
    std::shared_ptr<DispatchGroup> group;
    if (completion) {
        group = std::make_shared<DispatchGroup>();
    }
    for (const auto &clip : clips_) {
        clip->endTime = end;
        if (group) {
            group->enter();
            clip->completion = [previous = std::move(clip->completion),
                                group](const ClipRecordingResult &result) {
                if (previous) {
                    previous(result);
                }
                group->leave();
            };
        }
    }
    guard.unlock();
    if (group) {
        group->notify(DispatchQueue::main(), std::move(completion));
    }
}

void SXClipRecorder::audioTap(const AVAudioPCMBuffer &buffer, const AVAudioTime &audioTime)
{
    if (!timing_->isStarted()) {
        return;
    }
    const double timeIn = timing_->position(audioTime);
    const double rate = buffer.format().sampleRate();
    // Offsets in frames; times that miss a frame boundary by rounding alone (host-time ticks
    // are coarser than a double) count as on it, so that a clip ending on a buffer's end
    // finishes with that buffer and keeps its last frame.
    constexpr double kFrameSlack = 1e-3;
    const auto frameAt = [&](double time) { return (time - timeIn) * rate + kFrameSlack; };
    std::vector<std::function<void()>> finished;
    {
        const std::lock_guard guard(lock_);
        for (const auto &clip : std::vector(clips_)) {
            if (!(frameAt(clip->startTime) < buffer.frameLength() && timeIn < clip->endTime)) {
                continue;
            }
            std::shared_ptr<const AVAudioPCMBuffer> data(std::shared_ptr<const AVAudioPCMBuffer>{}, &buffer);
            AVAudioTime dataTime = audioTime;
            clip->startFrame = 0;
            if (!clip->audioTimeStart) {
                SXLog(
                    {"clip.startTime " + SXDescription(clip->startTime), "timeIn " + SXDescription(timeIn)});
                clip->startTime = std::max(clip->startTime, timeIn);
                SXLog({"= ip.startTime " + SXDescription(clip->startTime)});
                clip->audioTimeStart = timing_->audioTime(clip->startTime);
                if (!clip->audioTimeStart) {
                    finished.push_back(finalize(clip, makeError(ClipRecordingError::timingError), nullptr));
                    continue;
                }
                clip->startFrame = AVAudioFrameCount(std::uint32_t(frameAt(clip->startTime)));
                if (auto trimmed = copyFrom(buffer, clip->startFrame)) {
                    data = std::move(trimmed);
                } else {
                    clip->startFrame = 0;
                }
                dataTime = *clip->audioTimeStart;
            }
            const bool last = frameAt(clip->endTime) <= buffer.frameLength() + 2 * kFrameSlack;
            if (last) {
                const auto endFrame =
                    std::min(buffer.frameLength(), AVAudioFrameCount(std::uint32_t(frameAt(clip->endTime))));
                if (endFrame <= clip->startFrame) {
                    // The end fell on this buffer's first frame: nothing of it belongs to the clip.
                    finished.push_back(finalize(clip, std::nullopt, nullptr));
                    continue;
                }
                {
                    if (auto cut = AVAudioPCMBuffer::make(buffer.format(), endFrame)) {
                        if (copy(*cut, buffer, clip->startFrame, endFrame - clip->startFrame) > 0) {
                            data = std::move(cut);
                        }
                    }
                }
            }
            try {
                clip->write(*data, dataTime);
            } catch (const NSError &error) {
                finished.push_back(finalize(clip, error, nullptr));
                continue;
            }
            if (last) {
                finished.push_back(finalize(clip, std::nullopt, nullptr));
            }
        }
    }
    for (auto &work : finished) {
        work();
    }
}

std::function<void()> SXClipRecorder::finalize(const std::shared_ptr<SXClipRecording> &clip,
                                               std::optional<NSError> error, std::function<void()> completion)
{
    std::erase(clips_, clip);
    if (clip->finished) {
        return [] {};
    }
    clip->finished = true;
    std::optional<std::filesystem::path> url;
    if (clip->audioFile) {
        url = clip->audioFile->url();
    }
    const bool hasFrames = clip->audioFile && clip->audioFile->length() > 0;
    ClipRecordingResult result = makeError(ClipRecordingError::timingError);
    if (error) {
        // A write that failed part way leaves a cut file: the clip fails with the error.
        result = *error;
    } else if (!hasFrames) {
        result = makeError(ClipRecordingError::clipIsEmpty);
    } else if (clip->audioTimeStart) {
        result = ClipRecording{*url, clip->startTime, duration(*clip->audioFile)};
    }
    clip->audioFile.reset(); // closes the file
    return [clipCompletion = clip->completion, completion = std::move(completion), result = std::move(result),
            url] {
        if (clipCompletion) {
            clipCompletion(result);
        }
        if (completion) {
            completion();
        }
        std::error_code failure;
        if (url && std::filesystem::exists(*url, failure)) {
            std::filesystem::remove(*url, failure);
            if (failure) {
                SXLog({"Error: cannot delete a clip's file: " + failure.message()});
            }
        }
    };
}
