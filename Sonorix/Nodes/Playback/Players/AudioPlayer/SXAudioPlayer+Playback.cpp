/*
 * Drives playback of the prepared buffer on the player node. Calls with a segment go through
 * schedule(), which stops, sets the bounds and stores the start time, then through start() to
 * play(at), which queues the buffer unless a pause left one queued. playing_ and paused_ track
 * what was asked for, while isStarted() asks the node itself. A single pass ends in
 * handlePlaybackFinished(), a loop in the action made by stopAtNextLoopEnd(); both stop first and
 * then call the completion handler. reloadFile() and replace() swap the file underneath.
 */
#include "Platform/AVFoundation/AVAudioEngine.hpp"
#include "Platform/Foundation/DispatchQueue.hpp"
#include "Platform/Foundation/HostClock.hpp"
#include "Platform/Foundation/NSError.hpp"
#include "Sonorix/Internals/AVAudioTime+Sonorix.hpp"
#include "Sonorix/Internals/AudioFile/AVAudioFile+Sonorix.hpp"
#include "Sonorix/Nodes/Playback/Players/AudioPlayer/SXAudioPlayer.hpp"

#include <cmath>

void SXAudioPlayer::schedulePCMBuffer(const std::optional<AVAudioTime> &at,
                                      AVAudioPlayerNodeBufferOptions options)
{
    // Drops a stop still pending from looping being switched off, so switching it on again before
    // the pass ends keeps the loop going.
    scheduledStopAction_.reset();
    const auto buffer = audioFileBuffer();
    if (!buffer) {
        return;
    }
    const std::uint64_t generation = ++generation_;
    AVAudioPlayerNodeCompletionHandler completion;
    // A looping buffer has no end of its own to report, so only a single pass gets a completion.
    // The handler owns the player, which therefore lives until the node lets go of it, and hops to
    // the main queue because a player node must not be stopped from inside its own completion
    // callback.
    if (!looping_) {
        std::shared_ptr<SXAudioPlayer> self = std::dynamic_pointer_cast<SXAudioPlayer>(shared_from_this());
        completion = [self, generation](AVAudioPlayerNodeCompletionCallbackType) {
            DispatchQueue::main().async([self, generation] { self->handlePlaybackFinished(generation); });
        };
    }
    internalPlayer_->scheduleBuffer(
        buffer, at, options, AVAudioPlayerNodeCompletionCallbackType::dataConsumed, std::move(completion));
    if (at) {
        internalPlayer_->prepare(framesToPlayCount_);
    }
}

void SXAudioPlayer::play(const std::optional<AVAudioTime> &at)
{
    if (playing_) {
        log("play(at:)", "SXAudioPlayer Warning: already playing");
        return;
    }
    if (!audioFileBuffer()) {
        log("play(at:)", "SXAudioPlayer Warning: cannot play an empty buffer");
        return;
    }
    // After a pause the node still has its buffer queued, and scheduling again would start it
    // over. Otherwise the buffer goes in at scheduledAVTime, while the argument of this method
    // only says when the node starts; interrupts drops whatever was queued before.
    if (!paused_) {
        schedulePCMBuffer(scheduledAVTime, looping_ ? AVAudioPlayerNodeBufferOptions::loops |
                                                          AVAudioPlayerNodeBufferOptions::interrupts
                                                    : AVAudioPlayerNodeBufferOptions::interrupts);
    }
    internalPlayer_->play(at);
    playing_ = true;
    paused_ = false;
}

void SXAudioPlayer::play(double from, double to, double when)
{
    play(from, to, secondsToAVAudioTime(HostClock::now(), when));
}

void SXAudioPlayer::play(double from, double to, const std::optional<AVAudioTime> &avTime)
{
    schedule(from, to, avTime);
    // Compares the frames the setters accepted, not the arguments. A segment under one frame long
    // fails here: 0 to 0.00001 s at 44100 Hz is 0.44 of a frame, so both bounds are 0.
    if (startingFrame_ < endingFrame_) {
        start();
    } else {
        log("play(from:to:avTime:)", "ERROR SXaudioPlayer: cannot play, " +
                                         fileNamePlusExtension(*internalAudioFile_) +
                                         " is empty or segment is too short");
    }
}

void SXAudioPlayer::schedule(double from, double to, const std::optional<AVAudioTime> &avTime)
{
    stop();
    if (to > 0) {
        setEndTime(to);
    }
    setStartTime(from);
    scheduledAVTime = avTime;
}

void SXAudioPlayer::stop()
{
    scheduledStopAction_.reset();
    if (!playing_) {
        return;
    }
    lastCurrentTime_ = 0.0; // a stop starts the node's timeline over
    playing_ = false;
    paused_ = false;
    internalPlayer_->stop();
}

void SXAudioPlayer::pause()
{
    if (!playing_) {
        log("pause()", "SXAudioPlayer Warning: Cannot pause when not playing");
        return;
    }
    // Read before playing_ is cleared, since currentTime() asks the node only while it is set.
    lastCurrentTime_ = currentTime();
    playing_ = false;
    paused_ = true;
    internalPlayer_->pause();
}

void SXAudioPlayer::resume()
{
    if (paused_) {
        // The stop() inside schedule() returns early while paused, so paused_ survives and
        // play(at) continues the queued buffer.
        play();
    }
}

void SXAudioPlayer::setLooping(bool looping)
{
    if (looping == looping_) {
        return;
    }
    looping_ = looping;
    if (!playing_) {
        return;
    }
    if (looping) {
        // The new scheduling moves generation_ on, so the end of the single pass in progress no
        // longer stops the player and the loop takes over from it.
        schedulePCMBuffer(std::nullopt, AVAudioPlayerNodeBufferOptions::loops |
                                            AVAudioPlayerNodeBufferOptions::interruptsAtLoop);
    } else {
        stopAtNextLoopEnd();
    }
}

void SXAudioPlayer::stopAtNextLoopEnd()
{
    if (!playing_) {
        return;
    }
    // The rest of the pass in progress, however many passes have played.
    const double span = endTime() - startTime();
    // With a segment from 2 to 5 s and 7 s played, the span is 3, the pass is 1 s in and the wait
    // is 2 s. An empty span stops at once.
    const double wait = span > 0 ? span - std::fmod(currentTime(), span) : 0.0;
    std::weak_ptr<SXAudioPlayer> weak = std::dynamic_pointer_cast<SXAudioPlayer>(shared_from_this());
    scheduledStopAction_ = SXScheduledAction::make(wait, [weak] {
        if (const auto self = weak.lock()) {
            self->stop();
            if (self->completionHandler) {
                self->completionHandler();
            }
        }
    });
}

void SXAudioPlayer::handlePlaybackFinished(std::uint64_t generation)
{
    if (generation != generation_ || !isStarted()) {
        return; // a dropped scheduling's late word, or already stopped
    }
    stop();
    if (completionHandler) {
        completionHandler();
    }
}

void SXAudioPlayer::setScheduledTime(double time)
{
    scheduledTime_ = time;
    // Fixed against the clock at this call, not at play. start() and play(at) use it; schedule()
    // overwrites it.
    scheduledAVTime = secondsToAVAudioTime(HostClock::now(), time);
}

double SXAudioPlayer::currentTime() const
{
    if (playing_) {
        if (const auto last = internalPlayer_->lastRenderTime()) {
            if (const auto time = internalPlayer_->playerTimeForNodeTime(*last);
                time && time->sampleRate() > 0) {
                // Sample time on the player's own timeline: 88200 at 44100 Hz is 2 s. Before the
                // node has rendered there is no such time, and the last stored value answers.
                return double(time->sampleTime()) / time->sampleRate();
            }
        }
    }
    return lastCurrentTime_;
}

double SXAudioPlayer::playhead() const
{
    const double s = startTime();
    const double e = endTime();
    const double c = currentTime();
    if (!(e > s)) {
        return 0.0;
    }
    if (looping_) {
        return s + std::fmod(c, e - s);
    }
    return c > e ? std::fmod(s + c, e - s) : s + c;
}

AVAudioTime SXAudioPlayer::secondsToAVAudioTime(std::uint64_t hostTime, double time)
{
    return secondsToAudioTime(hostTime, time);
}

void SXAudioPlayer::reloadFile()
{
    const bool wasPlaying = playing_;
    if (wasPlaying) {
        stop();
    }
    std::shared_ptr<SXAudioFile> file;
    try {
        // Opened before any member is replaced, so a throw leaves file, buffer and segment as they
        // were, with playback stopped.
        file = std::make_shared<SXAudioFile>(forReading, internalAudioFile_->url());
    } catch (const std::exception &error) {
        log("reloadFile()", "SXAudioPlayer Error: Couldn't reLoadFile");
        log("reloadFile()", std::string("Error: ") + error.what()); // an NSError's what() is its description
        throw;
    }
    internalAudioFile_ = std::move(file);
    internalPlayer_->reset();
    // The new file may differ in rate or channel count, which the connection's format has to
    // follow.
    connect();
    // updatePCMBuffer() keeps the old buffer when the file is empty or unreadable; clearing it
    // first keeps the previous file's audio from playing on.
    buffer_.reset();
    totalFrameCount_ = std::uint32_t(std::clamp<std::int64_t>(internalAudioFile_->length(), 0, UINT32_MAX));
    startingFrame_ = 0;
    endingFrame_ = totalFrameCount_;
    // Must match the whole-file segment, or setEndTime() would take the old file's end for already
    // set and ignore it.
    internalEndTime_ = 0;
    updatePCMBuffer();
    if (wasPlaying) {
        start();
    }
}

void SXAudioPlayer::replace(std::shared_ptr<SXAudioFile> file)
{
    // A failed reload keeps the file there was and is reported to the caller.
    const auto previous = internalAudioFile_;
    // Swapped in first because reloadFile() reopens whatever internalAudioFile_ points at. The
    // catch logs the new file's name before putting the previous one back.
    internalAudioFile_ = std::move(file);
    try {
        reloadFile();
    } catch (const std::exception &error) {
        log("replace(file:)", "SXAudioPlayer Error: Couldn't reload replaced File: \"" +
                                  fileNamePlusExtension(*internalAudioFile_) + "\"");
        log("replace(file:)", std::string("Error: ") + error.what());
        internalAudioFile_ = previous;
        throw;
    }
    log("replace(file:)",
        "SXAudioPlayer -> File with \"" + fileNamePlusExtension(*internalAudioFile_) + "\" Reloaded");
}
