/*
 * Builds the player, wires its nodes into the engine, loads files, and turns the player node's
 * running time into a position in the file. The make functions set up a stopped fader first;
 * adopting a file then settles whether a mixer is needed before initialize() connects the nodes.
 * preroll() fixes the region for the next play and refreshes the buffer. currentTime() depends on
 * loopPassOffset_, chain_ and endedPart_, which the playback callbacks keep up to date as looped
 * passes end.
 */
#include "Sonorix/Nodes/Playback/Players/FilePlayer/SXPlayer.hpp"

#include "Platform/AVFoundation/AVAudioEngine.hpp"
#include "Platform/Foundation/HostClock.hpp"
#include "Platform/Foundation/NSError.hpp"
#include "Sonorix/Internals/AVAudioTime+Sonorix.hpp"
#include "Sonorix/Internals/SXLog.hpp"
#include "Sonorix/Internals/SXManager.hpp"

#include <cmath>
#include <filesystem>

SXPlayer::SXPlayer(Key) : playerNode(AVAudioPlayerNode::make()) {}

SXPlayer::~SXPlayer()
{
    log("deinit", "* { SXPlayer }");
}

void SXPlayer::log(std::string_view operation, const std::string &message, OSLogType type,
                   const std::source_location &place)
{
    SXLog({message}, SXLogCategory::general(), type, place.file_name(), operation, int(place.line()));
}

std::shared_ptr<SXPlayer> SXPlayer::make()
{
    return makeBare<SXPlayer>();
}

void SXPlayer::setUpFader()
{
    faderNode = SXFader::make(nullptr, 1.0, 1.0, 0.0, 0.0);
    setAvAudioNode(faderNode->avAudioUnitOrNode());
    faderNode->stop();
}

std::shared_ptr<AVAudioFile> SXPlayer::openFile(const AVAudioFile::URL &url)
{
    std::error_code error;
    // Given an error code, exists() returns false instead of throwing, so a path that cannot be
    // checked counts as absent.
    if (!std::filesystem::exists(url, error)) {
        return nullptr;
    }
    try {
        return std::make_shared<AVAudioFile>(forReading, url);
    } catch (const std::exception &failure) {
        log("init(url:)", "ERROR loading " + url.string() + " " + failure.what());
        return nullptr;
    }
}

std::shared_ptr<SXPlayer> SXPlayer::make(const AVAudioFile::URL &url)
{
    return makeAt<SXPlayer>(url);
}

std::shared_ptr<SXPlayer> SXPlayer::make(std::shared_ptr<AVAudioFile> audioFile, bool reopenFile)
{
    return makeWith<SXPlayer>(std::move(audioFile), reopenFile);
}

void SXPlayer::adopt(std::shared_ptr<AVAudioFile> audioFile, bool reopenFile)
{
    const auto player = this;
    player->audioFile_ = std::move(audioFile);
    // A second file object has a read position of its own, so the reads in updateBuffer() do not
    // move the caller's.
    if (reopenFile && player->audioFile_) {
        try {
            player->audioFile_ = std::make_shared<AVAudioFile>(forReading, player->audioFile_->url());
        } catch (const std::exception &) {
            // the given file stays
        }
    }
    const auto format = player->processingFormat();
    // Without a file there is no format, which also counts as different and puts a mixer in. This
    // has to be settled before initialize(), as connectSource() picks its route by mixerNode.
    if (!player->mixerNode && (!format || *format != SXSettings::audioFormat())) {
        log("init(audioFile:reopenFile:)", "⚠️ Warning: This file is a different format than SXSettings. A "
                                           "mixer is being placed in line.");
        const std::string shown = format ? format->description() : "nil";
        log("init(audioFile:reopenFile:)", "processingFormat: " + shown + " SXSettings.audioFormat: " +
                                               SXSettings::audioFormat().description());
        player->mixerNode = AVAudioMixerNode::make();
    }
    player->initialize(false);
}

std::optional<AVAudioFormat> SXPlayer::processingFormat() const
{
    if (!audioFile_) {
        return std::nullopt;
    }
    return audioFile_->processingFormat();
}

double SXPlayer::duration() const
{
    if (!audioFile_) {
        return 0.0;
    }
    return double(audioFile_->length()) / audioFile_->fileFormat().sampleRate();
}

double SXPlayer::sampleRate() const
{
    return playerNode->outputFormat(0).sampleRate();
}

SXAbstractPlayer::RenderingMode SXPlayer::renderingMode() const
{
    const auto engine = playerNode->engine();
    return engine && engine->isInManualRenderingMode() &&
                   engine->manualRenderingMode() == AVAudioEngineManualRenderingMode::offline
               ? RenderingMode::offline
               : RenderingMode::realtime;
}

std::int64_t SXPlayer::currentFrame() const
{
    if (playerNode->engine()) {
        if (const auto last = playerNode->lastRenderTime()) {
            if (const auto time = playerNode->playerTimeForNodeTime(*last)) {
                return time->sampleTime();
            }
        }
    }
    log("currentFrame", "Error getting currentFrame, player may have been detached", OSLogType::error);
    return 0;
}

double SXPlayer::currentTime() const
{
    double played = 0.0;
    if (const auto last = playerNode->lastRenderTime()) {
        if (const auto time = playerNode->playerTimeForNodeTime(*last); time && time->sampleRate() > 0) {
            played = double(time->sampleTime()) / time->sampleRate() - loopPassOffset_;
        }
    }
    if (isPlaying() && !chain_.empty()) {
        // A pass may end within the last render, after the time it began; and passes may end
        // before their ends are told.
        const double rate = audioFile_->fileFormat().sampleRate();
        // After a 4 s pass from 0 the offset is 4; a last render at 3.9 s gives -0.1, which counts
        // back from the ended part's end to 3.9 s.
        if (played < 0) {
            return endedPart_.start + double(endedPart_.frames) / rate + played;
        }
        // Parts are walked in the order they are queued. With a 3 s region from 2 s, then a loop
        // of 4 s from 1 s, 5 s played leaves 2 s in the loop and gives 3 s; 12 s played leaves 9,
        // wraps to 1 and gives 2 s.
        for (const ChainPart &part : chain_) {
            const double span = double(part.frames) / rate;
            if (span > 0 && (played < span || (part.loops && !part.ending))) {
                return part.start + std::fmod(played, span);
            }
            played -= span;
        }
        return chain_.back().start + double(chain_.back().frames) / rate;
    }
    double span = endTime() - startTime();
    if (span == 0) {
        span = duration();
    }
    if (span == 0) {
        return startTime(); // nothing to wrap by: no file
    }
    // After resume() the start time is the region's again and the pause time is still set, so the
    // distance between them is added: start 2, paused at 5, 1 s played gives 3 + 2 + 1 = 6.
    const double paused = pauseTime_ && *pauseTime_ > startTime() ? *pauseTime_ - startTime() : 0.0;
    double within = std::fmod(played, span);
    // fmod keeps the sign of its first argument, so -1 s in a 4 s span becomes 3.
    if (within < 0) {
        within += span;
    }
    return paused + startTime() + within;
}

void SXPlayer::setPauseTime(std::optional<double> time)
{
    pauseTime_ = time;
    isPaused_ = time.has_value();
}

void SXPlayer::setIsNormalized(bool normalized)
{
    isNormalized_ = normalized;
    updateBuffer(true);
}

void SXPlayer::setIsReversed(bool reversed)
{
    isReversed_ = reversed;
    if (isPlaying()) {
        stop();
    }
    if (isFaded()) {
        fade.needsUpdate = true;
    }
    updateBuffer(true);
}

// A node already in an engine loses its output connections so that it can be wired anew; a new one
// is attached, which connecting requires.
void SXPlayer::attachOrDisconnect(const std::shared_ptr<AVAudioNode> &node)
{
    const auto engine = SXManager::engine();
    if (node->engine()) {
        engine->disconnectNodeOutput(node);
    } else {
        engine->attach(node);
    }
}

void SXPlayer::pausedAround(const std::function<void()> &change)
{
    const bool paused = isPlaying();
    if (paused) {
        pause();
    }
    change();
    if (paused) {
        resume();
    }
}

void SXPlayer::initialize(bool restartIfPlaying)
{
    const auto rewire = [this] {
        attachOrDisconnect(playerNode);
        if (mixerNode) {
            attachOrDisconnect(mixerNode);
        }
        // The fader is attached if needed but not disconnected, so what is connected after it
        // stays in place.
        if (faderNode && !faderNode->avAudioUnitOrNode()->engine()) {
            SXManager::engine()->attach(faderNode->avAudioUnitOrNode());
        }
        // The loop is reset to the whole file and the buffer dropped, so the next updateBuffer()
        // on a buffered player has to read anew.
        loop.setStart(0);
        loop.setEnd(duration());
        buffer.reset();
        connectNodes();
    };
    if (restartIfPlaying) {
        pausedAround(rewire);
    } else {
        rewire();
    }
}

std::optional<SXPlayer::Source> SXPlayer::connectSource()
{
    const auto format = processingFormat();
    if (!format) {
        log("connectNodes()", "Error: the audioFile processingFormat is nil, so nothing can be connected.");
        return std::nullopt;
    }
    if (!mixerNode) {
        return Source{playerNode, *format};
    }
    SXManager::connect(playerNode, mixerNode, 0, 0, *format);
    return Source{mixerNode, SXSettings::audioFormat()};
}

void SXPlayer::connectNodes()
{
    const auto source = connectSource();
    if (source && faderNode) {
        SXManager::connect(source->node, faderNode->avAudioUnitOrNode(), 0, 0, source->format);
        faderNode->stop();
    }
}

void SXPlayer::load(std::shared_ptr<AVAudioFile> audioFile)
{
    if (const auto current = processingFormat();
        current && audioFile && *current != audioFile->processingFormat()) {
        log("load(audioFile:)",
            "⚠️ Warning: This file is a different format than the previously loaded one. You should make a "
            "new "
            "SXPlayer instance and reconnect. load() is only available for files that are the same format.");
        throw NSError("Processing format doesn't match", 0);
    }
    audioFile_ = std::move(audioFile);
    initialize(false);
    preroll(0, 0);
}

void SXPlayer::load(const AVAudioFile::URL &url)
{
    load(std::make_shared<AVAudioFile>(forReading, url));
}

void SXPlayer::preroll(double from, double to)
{
    if (to == 0) {
        to = duration();
    }
    // An end before the start keeps the end and moves the start: 5 to 3 plays 0 to 3.
    setStartTime(to < from ? 0.0 : from);
    setEndTime(to);
    // The region has to be set first, since updateBuffer() reads the start and end times.
    if (isBuffered()) {
        updateBuffer(false);
    }
    // Fades written into the buffer need no automation, so the fader is reset for them as for a
    // play without fades.
    if (isFaded() && !isBufferFaded()) {
        startFader();
    } else {
        resetFader();
    }
}

void SXPlayer::detach()
{
    // stop() works on the player node and the fades, so it runs before the nodes leave the engine.
    stop();
    SXAbstractPlayer::detach();
    audioFile_.reset();
    buffer.reset();
    if (playerNode->engine()) {
        SXManager::detach({playerNode});
    }
    if (mixerNode) {
        if (mixerNode->engine()) {
            SXManager::detach({mixerNode});
        }
        mixerNode.reset();
    }
}

void SXPlayer::setPosition(double position)
{
    setStartTime(position);
    // A running play does not follow a new start time, so it is stopped and scheduled again from
    // there; otherwise the value waits for the next play().
    if (isPlaying()) {
        stop();
        play(startTime(), endTime(), std::nullopt, std::nullopt);
    }
}

double SXPlayer::position(const std::optional<AVAudioTime> &time) const
{
    const AVAudioTime at = time ? *time : audioTimeNow();
    std::optional<AVAudioTime> nodeTime = at;
    if (!at.isSampleTimeValid()) {
        // A host time reads through the last render's stamp.
        nodeTime.reset();
        if (const auto last = playerNode->lastRenderTime(); last && at.isHostTimeValid()) {
            nodeTime = extrapolateTimeShimmed(at, *last);
        }
    }
    if (nodeTime && nodeTime->isSampleTimeValid()) {
        if (const auto playerTime = playerNode->playerTimeForNodeTime(*nodeTime);
            playerTime && playerTime->sampleRate() > 0) {
            return startTime() + double(playerTime->sampleTime()) / playerTime->sampleRate();
        }
    }
    return startTime();
}

std::optional<AVAudioTime> SXPlayer::audioTime(double position) const
{
    const double rate = sampleRate();
    // The inverse of position(): with start time 1 and 48000 Hz, position 3 is player sample
    // 96000.
    const double frames = (position - startTime()) * rate;
    // The limit lies a little under 2^63, so the cast below cannot overflow.
    if (!std::isfinite(frames) || std::fabs(frames) >= 9.2e18) {
        return std::nullopt;
    }
    return playerNode->nodeTimeForPlayerTime(AVAudioTime(std::int64_t(frames), rate));
}
