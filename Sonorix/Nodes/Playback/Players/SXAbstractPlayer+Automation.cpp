#include "Sonorix/Nodes/Playback/Players/SXAbstractPlayer.hpp"

// The fades as gain points on the fader.

void SXAbstractPlayer::fadeOut(double time, std::optional<double> taper)
{
    (void)fadeOutPoint(time, taper);
}

void SXAbstractPlayer::scheduleFader(const std::optional<AVAudioTime> &at, std::int64_t frameOffset)
{
    if (!at || !faderNode) {
        return;
    }
    const auto points = fadePoints(at->sampleTime(), frameOffset);
    if (points.size() > 1 && points[0].at == 0 && points[1].at == frameOffset) {
        faderNode->setGain(Fade::minimumGain); // playback begins inside the fade-in
    }
}

void SXAbstractPlayer::startFadeAutomation(const AVAudioTime &, double) {}

void SXAbstractPlayer::stopFadeAutomation() {}
