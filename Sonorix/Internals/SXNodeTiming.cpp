/*
 * Turns audio clock times into a play position and back, using one stored base time at which
 * position 0 plays. While that base is set the position is measured from it; stopping converts it
 * back into a held number of seconds.
 */
#include "Sonorix/Internals/SXNodeTiming.hpp"

#include "Platform/AVFoundation/AVAudioNode.hpp"
#include "Platform/AVFoundation/AVAudioSession.hpp"
#include "Sonorix/Internals/AVAudioTime+Sonorix.hpp"
#include "Sonorix/Internals/SXConnection.hpp"

std::shared_ptr<SXNodeTiming> SXNodeTiming::make(const std::shared_ptr<SXOutput> &node)
{
    return std::shared_ptr<SXNodeTiming>(new SXNodeTiming(node));
}

void SXNodeTiming::start(const std::optional<AVAudioTime> &time)
{
    if (isStarted()) {
        return;
    }
    const auto node = node_.lock();
    if (!node) {
        return;
    }
    const auto outputNode = node->outputNode();
    const auto lastRender = outputNode ? outputNode->lastRenderTime() : std::nullopt;
    if (!lastRender) {
        return; // its engine has not rendered yet
    }
    // With a held position of 2 s and a start time T, the base becomes T minus 2 s, so the
    // position reads 2 at T.
    if (time) {
        baseTime_ = extrapolateTimeShimmed(offset(*time, -idleTime_), *lastRender);
    } else {
        // The held position is not applied here: counting starts from 0.
        baseTime_ = offset(*lastRender, AVAudioSession::sharedInstance().ioBufferDuration());
    }
}

void SXNodeTiming::stop()
{
    if (!baseTime_) {
        return;
    }
    if (const auto interval = timeIntervalSince(audioTimeNow(), *baseTime_)) {
        idleTime_ = *interval;
    }
    baseTime_.reset();
}

void SXNodeTiming::setPosition(double position)
{
    // stop() stores the measured position in idleTime_, so it has to run before the new value is
    // written.
    stop();
    idleTime_ = position;
}

double SXNodeTiming::position(const std::optional<AVAudioTime> &time) const
{
    if (baseTime_) {
        if (const auto interval = timeIntervalSince(time ? *time : audioTimeNow(), *baseTime_)) {
            return *interval;
        }
    }
    return idleTime_;
}

std::optional<AVAudioTime> SXNodeTiming::audioTime(double position) const
{
    if (!baseTime_) {
        return std::nullopt;
    }
    return offset(*baseTime_, position);
}
