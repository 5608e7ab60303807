/*
 * Starts, pauses, resumes and stops playback, and decides what follows when scheduled audio runs
 * out. The play overloads lead to the one taking a region, an AVAudioTime and a host time, which
 * sets the region, schedules the audio, then starts the fader and the node. The node's callbacks
 * hop to the main queue and carry the generation_ they were made under, so those from a replaced
 * scheduling are ignored. A looping segment play keeps chain_ in step with the node's queue; other
 * loops restart from handleComplete() or repeat inside the node.
 */
#include "Platform/AVFoundation/AVAudioEngine.hpp"
#include "Platform/Foundation/DispatchQueue.hpp"
#include "Platform/Foundation/HostClock.hpp"
#include "Platform/Foundation/NumberText.hpp"
#include "Sonorix/Internals/AVAudioTime+Sonorix.hpp"
#include "Sonorix/Internals/SXLog.hpp"
#include "Sonorix/Nodes/Playback/Players/FilePlayer/SXPlayer.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

namespace {
// Seconds of host time from `reference` to `host`: negative when earlier.
double hostSeconds(std::uint64_t host, std::uint64_t reference)
{
    // The ticks are unsigned, so the smaller is taken from the larger and the sign put back; a
    // plain difference would wrap for an earlier host time.
    return host >= reference ? HostClock::secondsForHostTime(host - reference)
                             : -HostClock::secondsForHostTime(reference - host);
}

} // namespace

void SXPlayer::play()
{
    play(startTime(), endTime(), std::nullopt, std::nullopt);
}

void SXPlayer::play(double from, double to, const std::optional<AVAudioTime> &at,
                    const std::optional<std::uint64_t> &hostTime)
{
    const std::uint64_t reference = hostTime ? *hostTime : HostClock::now();
    AVAudioTime time = at ? *at : AVAudioTime(HostClock::now());
    isPlaying_ = true;
    preroll(from, to);
    schedule(time, reference);
    // The fader calls below take a start in output samples counted from the reference: a host time
    // 0.5 s after it becomes sample 24000 at 48000 Hz. schedule() has already been given the time
    // in its first form.
    if (!time.isSampleTimeValid()) {
        // A start earlier than the reference starts at once.
        const double seconds =
            time.isHostTimeValid() ? std::max(0.0, hostSeconds(time.hostTime(), reference)) : 0.0;
        const double rate = playerNode->outputFormat(0).sampleRate();
        time = AVAudioTime(reference, saturatedInt64(seconds * rate), rate);
    }
    scheduleFader(time, 512);
    playerNode->play();
    if (isFaded() && !isBufferFaded()) {
        startFadeAutomation(time, to);
    }
    setPauseTime(std::nullopt);
}

void SXPlayer::play(double from, double to)
{
    if (to == 0) {
        to = endTime();
    }
    play(from, to, std::nullopt, std::nullopt);
}

void SXPlayer::play(const std::optional<AVAudioTime> &at)
{
    std::optional<AVAudioTime> time = at;
    if (time && time->isHostTimeValid() && time->hostTime() < HostClock::now()) {
        log("play(at:)", "Scheduled time is in the past so playing now...");
        time.reset();
    }
    play(startTime(), endTime(), time, std::nullopt);
}

void SXPlayer::play(const std::optional<AVAudioTime> &at, const std::optional<std::uint64_t> &hostTime)
{
    play(startTime(), endTime(), at, hostTime);
}

void SXPlayer::play(double when, const std::optional<std::uint64_t> &hostTime)
{
    play(startTime(), endTime(), when, hostTime);
}

void SXPlayer::play(double from, double to, double when, const std::optional<std::uint64_t> &hostTime)
{
    const std::uint64_t reference = hostTime ? *hostTime : HostClock::now();
    AVAudioTime start(reference);
    // Offline the start is a sample time, as rendering does not follow the host clock: 2 s at
    // 44100 Hz gives 88200. In real time the offset is applied to the reference's host time
    // instead.
    if (renderingMode() == RenderingMode::offline) {
        const double rate = playerNode->outputFormat(0).sampleRate();
        start = AVAudioTime(reference, saturatedInt64(when * rate), rate);
    } else {
        start = offset(AVAudioTime(reference), when);
    }
    play(from, to, start, reference);
}

void SXPlayer::pause()
{
    // currentTime() reads the player node's running time, and the chain while isPlaying() holds,
    // so it has to be taken before stop().
    setPauseTime(currentTime());
    stop();
}

void SXPlayer::resume()
{
    // play() moves the start time to the resume point and clears the pause time. The region's own
    // start is therefore saved here and put back below, and the pause time set again, since
    // currentTime() adds its distance from the start. setPauseTime() also marks the player paused,
    // which the last line undoes.
    const double kept = startTime();
    double time = pauseTime_.value_or(0.0);
    if (audioFile_) {
        if (time >= double(audioFile_->length()) / audioFile_->fileFormat().sampleRate()) {
            time = 0;
        }
    } else if (time >= 0) {
        time = 0;
    }
    playerNode->stop();
    play(time, 0);
    setStartTime(kept);
    setPauseTime(time);
    isPaused_ = false;
}

void SXPlayer::stop()
{
    stopCompletion();
}

void SXPlayer::stopCompletion()
{
    if (!isPlaying()) {
        return;
    }
    playerNode->stop();
    if (isFaded()) {
        stopFadeAutomation();
    }
    isPlaying_ = false;
}

void SXPlayer::autoFadeOutCompletion()
{
    playerNode->stop();
    stopFadeAutomation();
    isPlaying_ = false;
}

void SXPlayer::fadeOutAndStop(double time)
{
    if (!isPlaying()) {
        return;
    }
    startFader();
    // Without a fade time, or when rendering offline, the player stops at once; the timer below
    // runs on wall-clock time, which offline rendering does not keep to.
    if (time > 0 && renderingMode() != RenderingMode::offline) {
        log("fadeOutAndStop(time:)", "starting stopEnvelopeTime fade of " + Foundation::describe(time));
        fadeOut(time);
        if (stopEnvelopeTimer) {
            stopEnvelopeTimer->invalidate();
        }
        std::weak_ptr<SXPlayer> weak = std::dynamic_pointer_cast<SXPlayer>(shared_from_this());
        stopEnvelopeTimer = Timer::scheduledTimer(time, false, [weak](Timer &) {
            if (const auto self = weak.lock()) {
                self->autoFadeOutCompletion();
            }
        });
        return;
    }
    stopCompletion();
}

void SXPlayer::schedule(std::optional<AVAudioTime> at, const std::optional<std::uint64_t> &hostTime)
{
    // At a rate other than 1 the start is rescaled into sample time: at rate 2, sample 44100
    // becomes 88200, and a host time 0.5 s after the reference becomes 48000 at 48000 Hz. A time
    // with neither part valid passes through unchanged.
    if (rate() != 1.0 && at) {
        const std::uint64_t reference = hostTime ? *hostTime : HostClock::now();
        const double r = playerNode->outputFormat(0).sampleRate();
        std::optional<double> s;
        if (at->isSampleTimeValid()) {
            s = rate() * double(at->sampleTime());
        } else if (at->isHostTimeValid()) {
            // A host time before the reference starts at once.
            s = std::max(0.0, hostSeconds(at->hostTime(), reference)) * rate() * r;
        }
        if (s) {
            at = AVAudioTime(reference, saturatedInt64(*s), r);
        }
    }
    if (isBuffered()) {
        scheduleBuffer(at);
    } else {
        scheduleSegment(at);
    }
}

// Each new scheduling starts with an empty chain and no ended passes, under a number that makes
// older callbacks fail their comparison.
std::uint64_t SXPlayer::newScheduling()
{
    loopPassOffset_ = 0.0;
    chain_.clear();
    return ++generation_;
}

// Calling this begins a new scheduling by itself, so it belongs only in the call that hands audio
// to the node. The handler holds a shared pointer, which keeps the player alive until the node
// lets the handler go.
AVAudioPlayerNodeCompletionHandler SXPlayer::completion()
{
    std::shared_ptr<SXPlayer> self = std::dynamic_pointer_cast<SXPlayer>(shared_from_this());
    return [self, generation = newScheduling()](AVAudioPlayerNodeCompletionCallbackType) {
        DispatchQueue::main().async([self, generation] {
            // What was dropped for a newer scheduling (a pause and resume, a restart) ends nothing.
            if (generation != self->generation_) {
                return;
            }
            if (self->isLooping && self->buffering == BufferingType::always) {
                self->setStartTime(self->loop.start());
                self->setEndTime(self->loop.end());
                self->setPauseTime(std::nullopt);
                return;
            }
            if (self->currentFrame() >= 1) {
                self->handleComplete();
            }
        });
    };
}

AVAudioPlayerNodePassHandler SXPlayer::chainPassEnd(std::uint64_t generation, ChainPart part)
{
    std::shared_ptr<SXPlayer> self = std::dynamic_pointer_cast<SXPlayer>(shared_from_this());
    return [self, generation, part](bool last) {
        DispatchQueue::main().async([self, generation, part, last] {
            // A pass of a dropped scheduling, or one ended before a stop, ends nothing.
            if (generation != self->generation_ || !self->isPlaying() || self->chain_.empty()) {
                return;
            }
            // The node's time runs on across passes, so the ended pass is added to the offset that
            // currentTime() subtracts. After two passes of 4 s the offset is 8.
            self->loopPassOffset_ += double(part.frames) / self->audioFile_->fileFormat().sampleRate();
            self->endedPart_ = part;
            if (last) {
                self->chain_.pop_front();
            }
            self->handleComplete();
        });
    };
}

void SXPlayer::scheduleBuffer(const std::optional<AVAudioTime> &at)
{
    if (!buffer) {
        return;
    }
    if (playerNode->outputFormat(0) != buffer->format()) {
        initialize(true);
    }
    auto options = AVAudioPlayerNodeBufferOptions::interrupts;
    if (isLooping && buffering == BufferingType::always) {
        options = AVAudioPlayerNodeBufferOptions::loops | AVAudioPlayerNodeBufferOptions::interrupts;
    }
    playerNode->scheduleBuffer(buffer, at, options, AVAudioPlayerNodeCompletionCallbackType::dataRendered,
                               completion());
    playerNode->prepare(buffer->frameLength());
}

SXPlayer::Segment SXPlayer::segmentOf(const AVAudioFile &file, double from, double to)
{
    const double r = file.fileFormat().sampleRate();
    const std::int64_t length = file.length();
    Segment s;
    s.start = saturatedInt64(from * r);
    std::int64_t end = saturatedInt64(to * r);
    // An end that comes to frame 0 means the file's end: 2 s to 0 in a 10 s file at 44100 Hz gives
    // start 88200 and 352800 frames. The count can be zero or negative, which callers check.
    if (end == 0) {
        end = length;
    }
    s.frames = end - s.start;
    return s;
}

void SXPlayer::scheduleSegment(const std::optional<AVAudioTime> &at)
{
    if (!audioFile_) {
        return;
    }
    const Segment region = segmentOf(*audioFile_, startTime(), endTime());
    if (region.frames < 1) {
        log("scheduleSegment(at:)", "Unable to schedule file. totalFrames to play is " +
                                        std::to_string(region.frames) + ". audioFile.length is " +
                                        std::to_string(audioFile_->length()));
        return;
    }
    frameCount_ = region.frames > std::int64_t(UINT32_MAX) ? UINT32_MAX : std::uint32_t(region.frames);
    if (!chainsLoop()) {
        playerNode->scheduleSegment(*audioFile_, region.start, frameCount_, at,
                                    AVAudioPlayerNodeCompletionCallbackType::dataRendered, completion());
        playerNode->prepare(frameCount_);
        return;
    }
    // The node plays the region as far as the file goes.
    const ChainPart first{
        startTime(), std::clamp<std::int64_t>(audioFile_->length() - region.start, 0, frameCount_), false};
    // newScheduling() empties chain_, so the first part is pushed after this call and not before.
    // The part counts what the file holds, not what was asked: 5 s to 12 s of a 10 s file lasts 5
    // s.
    playerNode->scheduleSegment(
        *audioFile_, region.start, frameCount_, at, AVAudioPlayerNodeBufferOptions::none,
        AVAudioPlayerNodeCompletionCallbackType::dataRendered, {}, chainPassEnd(newScheduling(), first));
    chain_.push_back(first);
    playerNode->prepare(frameCount_);
    queueLoopRange(false);
}

std::optional<SXPlayer::Segment> SXPlayer::loopPass() const
{
    const double from = std::isnan(loop.start()) ? 0.0 : std::max(loop.start(), 0.0);
    Segment pass = segmentOf(*audioFile_, from, loop.end());
    pass.frames = std::min(pass.frames, audioFile_->length() - pass.start);
    if (pass.frames < 1 || pass.frames > std::int64_t(UINT32_MAX)) {
        return std::nullopt;
    }
    return pass;
}

void SXPlayer::queueLoopRange(bool instead)
{
    const auto pass = loopPass();
    const double rate = audioFile_->fileFormat().sampleRate();
    const ChainPart part{pass ? double(pass->start) / rate : 0.0, pass ? pass->frames : 0, true};
    if (!instead) {
        if (pass) { // otherwise the region ends the play, through handleComplete
            playerNode->scheduleSegment(*audioFile_, pass->start, AVAudioFrameCount(pass->frames),
                                        std::nullopt, AVAudioPlayerNodeBufferOptions::loops,
                                        AVAudioPlayerNodeCompletionCallbackType::dataRendered, {},
                                        chainPassEnd(generation_, part));
            chain_.push_back(part);
        }
        return;
    }
    // The node reports how many queued segments it dropped, and as many parts go from the back of
    // chain_. With no usable loop range the frame count is 0 and no part is added, so the chain
    // ends with the pass under way.
    const std::size_t dropped = playerNode->scheduleSegmentInstead(
        *audioFile_, pass ? pass->start : 0, AVAudioFrameCount(part.frames), true,
        AVAudioPlayerNodeCompletionCallbackType::dataRendered, {},
        pass ? chainPassEnd(generation_, part) : AVAudioPlayerNodePassHandler{});
    chain_.erase(chain_.end() - std::ptrdiff_t(std::min(dropped, chain_.size())), chain_.end());
    // currentTime() wraps within a looping part unless it is marked as ending; then it moves on to
    // the next part once the pass is over.
    for (ChainPart &kept : chain_) {
        kept.ending = true;
    }
    if (pass) {
        chain_.push_back(part);
    }
}

void SXPlayer::loopDidChange()
{
    if (chainRuns()) {
        queueLoopRange(true);
    }
}

// Ends a pass in one of three ways: a running chain just takes over the loop's region, another
// loop stops and plays again from the loop's start, and a play that does not loop stops and calls
// completionHandler. Both loop cases call loopCompletionHandler last, with the new region set.
void SXPlayer::handleComplete()
{
    if (isLooping && chainRuns()) {
        // The next pass is already playing.
        setStartTime(loop.start());
        setEndTime(loop.end());
        setPauseTime(std::nullopt);
        if (loopCompletionHandler) {
            loopCompletionHandler();
        }
        return;
    }
    stop();
    stopFadeAutomation();
    if (isLooping) {
        setStartTime(loop.start());
        setEndTime(loop.end());
        play(startTime(), endTime(), std::nullopt, std::nullopt);
        if (loopCompletionHandler) {
            loopCompletionHandler();
        }
        return;
    }
    if (pauseTime_) {
        setStartTime(0);
        setPauseTime(std::nullopt);
    }
    if (completionHandler) {
        completionHandler();
    }
}
