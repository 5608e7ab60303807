/*
 * Puts a time-pitch node into the file player's chain on demand and takes it out again. setRate()
 * and setPitch() both go through adjust(), which decides whether to create, remove or only set the
 * node. Creating and removing each end in initialize(), and connectNodes() wires the chain
 * according to whether timePitchNode_ is set. That pointer must therefore be up to date before
 * initialize() runs.
 */
#include "Sonorix/Nodes/Playback/Players/DynamicPlayer/SXDynamicPlayer.hpp"

#include "Platform/AVFoundation/AVAudioEngine.hpp"
#include "Sonorix/Internals/SXManager.hpp"

std::shared_ptr<SXDynamicPlayer> SXDynamicPlayer::make()
{
    return makeBare<SXDynamicPlayer>();
}

std::shared_ptr<SXDynamicPlayer> SXDynamicPlayer::make(const AVAudioFile::URL &url)
{
    return makeAt<SXDynamicPlayer>(url);
}

std::shared_ptr<SXDynamicPlayer> SXDynamicPlayer::make(std::shared_ptr<AVAudioFile> audioFile,
                                                       bool reopenFile)
{
    return makeWith<SXDynamicPlayer>(std::move(audioFile), reopenFile);
}

void SXDynamicPlayer::setRate(double rate)
{
    // The node may leave only if the pitch is neutral as well. With pitch 300, a rate of 1 is just
    // set on the node, which stays in the chain.
    adjust(rate, 1.0, &SXTimePitch::rate, &SXTimePitch::setRate,
           [this] { return timePitchNode_->pitch() == 0.0; });
}

void SXDynamicPlayer::setPitch(double pitch)
{
    // While playing the node stays: taking it out would break the play for nothing audible.
    adjust(pitch, 0.0, &SXTimePitch::pitch, &SXTimePitch::setPitch,
           [this] { return timePitchNode_->rate() == 1.0 && !isPlaying(); });
}

// Without a node, a neutral value needs no work and any other creates one first. With a node, an
// equal value returns early, so repeated calls neither rewire nor restart anything.
void SXDynamicPlayer::adjust(double value, double neutral, double (SXTimePitch::*get)() const,
                             void (SXTimePitch::*set)(double), const std::function<bool()> &removable)
{
    if (timePitchNode_) {
        if (((*timePitchNode_).*get)() == value) {
            return;
        }
        if (value == neutral && removable()) {
            removeTimePitch();
            return;
        }
    } else {
        if (value == neutral) {
            return;
        }
        createTimePitch();
    }
    ((*timePitchNode_).*set)(value);
    // A node may be bypassed here, since connectNodes() and stop() leave it so; a value off
    // neutral would then not be heard.
    if (!timePitchNode_->isStarted() && ((*timePitchNode_).*get)() != neutral) {
        timePitchNode_->start();
    }
}

void SXDynamicPlayer::createTimePitch()
{
    if (timePitchNode_) {
        return;
    }
    log("createTimePitch()", "👉 Creating SXTimePitch");
    // The pointer is set before initialize(), which passes the node to the engine only when it
    // finds one here.
    timePitchNode_ = SXTimePitch::make(nullptr, 1.0, 0.0, 8.0);
    initialize(true);
}

void SXDynamicPlayer::removeTimePitch()
{
    if (!timePitchNode_) {
        return;
    }
    // The same pause and resume as creation: the play goes on from where it was.
    pausedAround([this] {
        // The node is disconnected and detached while the pointer still holds it. Only after the
        // reset does initialize() run, so that connectNodes() joins source and fader directly. It
        // gets false because the resume belongs to pausedAround.
        timePitchNode_->stop();
        SXManager::engine()->disconnectNodeOutput(timePitchNode_->avAudioUnitOrNode());
        timePitchNode_->detach();
        timePitchNode_.reset();
        initialize(false);
    });
}

void SXDynamicPlayer::initialize(bool restartIfPlaying)
{
    if (timePitchNode_) {
        attachOrDisconnect(timePitchNode_->avAudioUnitOrNode());
    }
    SXPlayer::initialize(restartIfPlaying);
}

void SXDynamicPlayer::connectNodes()
{
    const auto source = connectSource();
    // Without a source or a fader there is nothing to join, and existing connections are left
    // alone.
    if (!source || !faderNode) {
        return;
    }
    const auto fader = faderNode->avAudioUnitOrNode();
    if (timePitchNode_) {
        log("connectNodes()", "👉 Player → Time Pitch → Fader using " + source->format.description());
        const auto timePitch = timePitchNode_->avAudioUnitOrNode();
        SXManager::connect(source->node, timePitch, 0, 0, source->format);
        SXManager::connect(timePitch, fader, 0, 0, source->format);
        // Bypassed until a play or a rate or pitch off neutral starts it.
        timePitchNode_->stop();
    } else {
        log("connectNodes()", "👉 Player → Fader using " + source->format.description());
        SXManager::connect(source->node, fader, 0, 0, source->format);
    }
}

void SXDynamicPlayer::play(double from, double to, const std::optional<AVAudioTime> &at,
                           const std::optional<std::uint64_t> &hostTime)
{
    // The node is started even at neutral values, undoing the bypass left by connectNodes() or
    // stop().
    if (timePitchNode_) {
        timePitchNode_->start();
    }
    SXPlayer::play(from, to, at, hostTime);
}

void SXDynamicPlayer::stop()
{
    stopCompletion();
    if (timePitchNode_) {
        timePitchNode_->stop();
    }
}

void SXDynamicPlayer::detach()
{
    SXPlayer::detach();
    if (timePitchNode_) {
        // The pointer is kept, unlike in removeTimePitch(), so rate() and pitch() still answer
        // from the node.
        timePitchNode_->detach();
    }
}
