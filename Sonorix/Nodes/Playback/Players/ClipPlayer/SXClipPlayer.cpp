/*
 * Turns a sorted clip list into segments on one player node and maps between timeline seconds and
 * the node's own time. Scheduling is lazy: prepare() and play() build the segments from the
 * current position unless isScheduled_ says they are waiting. Player time 0 stands for
 * timeAtStart, so position() adds it and audioTime() subtracts it. stop() stores the position
 * reached there, which is how a later play picks up from the same place.
 */
#include "Sonorix/Nodes/Playback/Players/ClipPlayer/SXClipPlayer.hpp"

#include "Platform/AVFoundation/AVAudioEngine.hpp"
#include "Platform/Foundation/HostClock.hpp"
#include "Sonorix/Internals/AVAudioTime+Sonorix.hpp"
#include "Sonorix/Internals/AudioFile/SXAudioFile.hpp"
#include "Sonorix/Internals/SXLog.hpp"
#include "Sonorix/Internals/SXManager.hpp"
#include "Sonorix/Internals/SXSettings.hpp"
#include "Sonorix/Nodes/Playback/Players/ClipPlayer/SXClipMerger.hpp"

#include <cmath>

SXClipPlayer::SXClipPlayer(Key) : playerNode(AVAudioPlayerNode::make()), mixer(AVAudioMixerNode::make()) {}

std::shared_ptr<SXClipPlayer> SXClipPlayer::make()
{
    auto player = std::make_shared<SXClipPlayer>(Key{});
    const auto engine = SXManager::engine();
    // Both nodes must be attached to the engine before they can be connected.
    engine->attach(player->playerNode);
    engine->attach(player->mixer);
    engine->connect(player->playerNode, player->mixer, SXSettings::audioFormat());
    player->setAvAudioNode(player->mixer);
    return player;
}

std::shared_ptr<SXClipPlayer> SXClipPlayer::make(Clips clips)
{
    try {
        // Validation comes before make(), so a refused list leaves no nodes attached to the
        // engine.
        clips = SXClipMerger::validateClips(std::move(clips));
    } catch (const ClipMergeFailure &failure) {
        SXLog({std::string(failure.what())});
        return nullptr;
    }
    auto player = make();
    player->clips_ = std::move(clips);
    return player;
}

void SXClipPlayer::setClips(Clips clips)
{
    // This throws before anything is touched, so a refused list leaves both the old clips and a
    // running play alone.
    clips_ = SXClipMerger::validateClips(std::move(clips));
    stop();
    isScheduled_ = false;
}

void SXClipPlayer::assignClips(Clips clips)
{
    try {
        setClips(std::move(clips));
    } catch (const ClipMergeFailure &failure) {
        SXLog({std::string(failure.what())});
    }
}

void SXClipPlayer::scheduleClips(double position)
{
    // Stopping clears segments queued earlier and sets the player's time back to 0, from which the
    // start times below are counted.
    stop();
    for (const auto &clip : clips_) {
        const auto file = clip->audioFile();
        if (!file) {
            continue;
        }
        // From position 5, a clip at time 8 starts 3 seconds in. A clip at time 3 with offset 1
        // and duration 4 has 2 seconds behind it, so it starts at once from offset 3 for 2
        // seconds. A clip that ends at or before the position is skipped.
        if (clip->time() >= position) {
            scheduleSegment(*file, clip->time() - position, clip->offset(), clip->duration());
        } else if (position < clip->endTime()) {
            const double passed = position - clip->time();
            scheduleSegment(*file, 0.0, clip->offset() + passed, clip->duration() - passed);
        }
    }
    isScheduled_ = true;
}

// Offset and duration count frames of the file, while the start counts frames of the node's
// output, so two rates are needed. With a 44100 file and a 48000 output, time 3, offset 1.5 and
// duration 2 become start 144000, first frame 66150 and 88200 frames.
void SXClipPlayer::scheduleSegment(SXAudioFile &audioFile, double time, double offset, double duration)
{
    const double outputRate = playerNode->outputFormat(0).sampleRate();
    const double fileRate = audioFile.processingFormat().sampleRate();
    // Validation keeps these within their ranges; std::llround rounds halves away from zero.
    const auto startingFrame = AVAudioFramePosition(std::llround(offset * fileRate));
    const auto frameCount = AVAudioFrameCount(std::llround(duration * fileRate));
    const auto start = AVAudioFramePosition(std::llround(time * outputRate));
    playerNode->scheduleSegment(audioFile, startingFrame, frameCount, AVAudioTime(start, outputRate),
                                AVAudioPlayerNodeCompletionCallbackType::dataConsumed, {});
}

void SXClipPlayer::prepare(AVAudioFrameCount frameCount)
{
    if (!isScheduled_) {
        scheduleClips(currentTime());
    }
    playerNode->prepare(frameCount);
}

void SXClipPlayer::play(const std::optional<AVAudioTime> &at)
{
    if (!isScheduled_) {
        scheduleClips(currentTime());
    }
    playerNode->play(at);
    // The queue is now in use, so the next play() or prepare() schedules afresh from the position
    // reached by then. isScheduled() therefore reads false during play.
    isScheduled_ = false;
}

void SXClipPlayer::stop()
{
    // The position must be read before the node stops, because a stopped node gives no player
    // time.
    timeAtStart = position(std::nullopt);
    playerNode->stop();
    isScheduled_ = false;
}

void SXClipPlayer::setPosition(double position)
{
    playerNode->stop();
    timeAtStart = position;
}

double SXClipPlayer::position(const std::optional<AVAudioTime> &time) const
{
    std::optional<AVAudioTime> nodeTime = time ? *time : AVAudioTime(mach_absolute_time());
    const auto engine = playerNode->engine();
    if (!time && engine && engine->isInManualRenderingMode() &&
        engine->manualRenderingMode() == AVAudioEngineManualRenderingMode::offline) {
        // Offline rendering runs ahead of the clock: now is the last render.
        nodeTime = playerNode->lastRenderTime();
    } else if (!nodeTime->isSampleTimeValid()) {
        // A host time reads through the last render's stamp.
        const auto last = playerNode->lastRenderTime();
        nodeTime = last && nodeTime->isHostTimeValid()
                       ? std::optional(extrapolateTimeShimmed(*nodeTime, *last))
                       : std::nullopt;
    }
    // With timeAtStart 10 and player sample 96000 at 48000, the result is 12. When no usable time
    // comes back, as before the first render or while stopped, timeAtStart alone is the answer.
    if (nodeTime && nodeTime->isSampleTimeValid()) {
        if (const auto playerTime = playerNode->playerTimeForNodeTime(*nodeTime);
            playerTime && playerTime->sampleRate() > 0) {
            return timeAtStart + double(playerTime->sampleTime()) / playerTime->sampleRate();
        }
    }
    return timeAtStart;
}

std::optional<AVAudioTime> SXClipPlayer::audioTime(double position) const
{
    const double rate = playerNode->outputFormat(0).sampleRate();
    const double frames = (position - timeAtStart) * rate;
    // Casting a double beyond the signed 64-bit range is undefined, so such positions, and NaN or
    // infinite ones, give none.
    if (!std::isfinite(frames) || std::fabs(frames) >= 9.2e18) {
        return std::nullopt;
    }
    return playerNode->nodeTimeForPlayerTime(AVAudioTime(std::int64_t(frames), rate));
}
