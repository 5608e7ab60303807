/*
 * Starts several timings at one shared moment, or one timing in step with another that is running;
 * both paths stop first, set the position, then start at a common audio time.
 */
#include "Sonorix/Internals/SXTiming.hpp"

#include "Platform/AVFoundation/AVAudioEngine.hpp"
#include "Platform/AVFoundation/AVAudioIONode.hpp"
#include "Platform/AVFoundation/AVAudioSession.hpp"
#include "Sonorix/Internals/AVAudioTime+Sonorix.hpp"
#include "Sonorix/Internals/SXManager.hpp"

namespace {

// The engine's last render, or now, moved on by one IO buffer.
AVAudioTime nextStartTime()
{
    // A render at 10.000 s with a 0.005 s buffer gives 10.005 s.
    const double ioBuffer = AVAudioSession::sharedInstance().ioBufferDuration();
    const auto rendered = SXManager::engine()->outputNode()->lastRenderTime();
    return offset(rendered ? *rendered : audioTimeNow(), ioBuffer);
}

} // namespace

AVAudioTime SXTiming::syncStart(const std::vector<std::shared_ptr<SXTiming>> &timings, double position)
{
    for (const auto &timing : timings) {
        timing->stop();
        timing->setPosition(position);
        timing->prepare();
    }
    // Taken after every prepare(), so slow preparation cannot use up the one-buffer lead.
    const AVAudioTime startTime = nextStartTime();
    for (const auto &timing : timings) {
        timing->start(startTime);
    }
    return startTime;
}

void SXTiming::synchronizeWith(SXTiming &other, const std::optional<AVAudioTime> &time)
{
    stop();
    if (!other.isStarted()) {
        return;
    }
    const AVAudioTime at = time ? *time : nextStartTime();
    // Position and start use the same time, so both timings agree at that moment.
    setPosition(other.position(at));
    start(at);
}
