/*
 * Queues the gain points from fadePoints and fadeOutPoint on the fader's automation. scheduleFader
 * only queues them, so startFadeAutomation has to follow before they run, whereas fadeOut queues
 * its single point and starts at once from the current host time. Without a fader these methods do
 * nothing.
 */
#include "Platform/Foundation/HostClock.hpp"
#include "Sonorix/Internals/AVAudioTime+Sonorix.hpp"
#include "Sonorix/Nodes/Playback/Players/SXAbstractPlayer.hpp"

// The fades as gain points on the fader's automation.

namespace {
void add(SXFader &fader, const SXAbstractPlayer::FadePoint &point)
{
    fader.addAutomationPoint(point.value, point.at, point.anchorTime, point.rampDuration, point.taper,
                             point.skew, point.offset);
}
} // namespace

void SXAbstractPlayer::fadeOut(double time, std::optional<double> taper)
{
    if (!faderNode) {
        return;
    }
    // Stopping first drops the points still pending from the playback's own schedule, which could
    // otherwise move the gain again during or after this fade-out.
    faderNode->stopAutomation();
    add(*faderNode, fadeOutPoint(time, taper));
    faderNode->startAutomation(AVAudioTime(HostClock::now(), 0, sampleRate()), std::nullopt);
}

void SXAbstractPlayer::scheduleFader(const std::optional<AVAudioTime> &at, std::int64_t frameOffset)
{
    if (!at || !faderNode) {
        return;
    }
    faderNode->stopAutomation();
    const auto points = fadePoints(at->sampleTime(), frameOffset);
    if (fade.inTime() > 0 && offsetTime < fade.inTime()) {
        faderNode->setGain(Fade::minimumGain); // playback begins inside the fade-in
    }
    for (const FadePoint &point : points) {
        add(*faderNode, point);
    }
}

void SXAbstractPlayer::startFadeAutomation(const AVAudioTime &at, double to)
{
    if (faderNode) {
        faderNode->startAutomation(at, offset(at, to));
    }
}

void SXAbstractPlayer::stopFadeAutomation()
{
    if (faderNode) {
        faderNode->stopAutomation();
    }
}
