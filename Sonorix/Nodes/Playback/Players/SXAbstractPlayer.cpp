/*
 * Holds a player's region, gain and fader state, and works out the gain points of its fades. The
 * value given to setGain is kept as the fade's maximum, so the fade-in rises to it and resetFader
 * returns the fader to it. fadePoints only computes, from the region, the rate and offsetTime, so
 * these must be set before it is called.
 */
#include "Sonorix/Nodes/Playback/Players/SXAbstractPlayer.hpp"

#include "Platform/AVFoundation/AVAudioEngine.hpp"
#include "Platform/AudioToolbox/AURenderEvent.hpp"
#include "Sonorix/Internals/SXManager.hpp"

#include <cmath>
#include <limits>

SXAbstractPlayer::~SXAbstractPlayer()
{
    if (stopEnvelopeTimer) {
        stopEnvelopeTimer->invalidate();
    }
}

SXAbstractPlayer::RenderingMode SXAbstractPlayer::renderingMode() const
{
    const auto node = outputNode();
    const auto engine = node ? node->engine() : nullptr;
    return engine && engine->isInManualRenderingMode() &&
                   engine->manualRenderingMode() == AVAudioEngineManualRenderingMode::offline
               ? RenderingMode::offline
               : RenderingMode::realtime;
}

void SXAbstractPlayer::setStopEnvelopeTime(double time)
{
    stopEnvelopeTime_ = time;
    if (time > 0) {
        startFader();
    }
}

void SXAbstractPlayer::setGain(double gain)
{
    if (gain != 1.0) {
        startFader();
    } else {
        bypassFader();
    }
    fade.maximumGain = gain;
    if (faderNode) {
        faderNode->setGain(gain);
    }
}

void SXAbstractPlayer::setStartTime(double time)
{
    startTime_ = std::isnan(time) || time < 0 ? 0.0 : time;
}

void SXAbstractPlayer::setEndTime(double time)
{
    // The duration is read at the time of the call, so a later change of the material's length
    // does not move an end already stored.
    const double wanted = time == 0 ? duration() : time;
    endTime_ = duration() < wanted ? duration() : wanted;
}

void SXAbstractPlayer::startFader()
{
    if (faderNode && !faderNode->isStarted()) {
        faderNode->start();
    }
}

void SXAbstractPlayer::bypassFader()
{
    if (faderNode && faderNode->isStarted()) {
        faderNode->stop();
    }
}

void SXAbstractPlayer::resetFader()
{
    if (faderNode) {
        faderNode->setGain(fade.maximumGain);
    }
}

void SXAbstractPlayer::detach()
{
    const auto own = avAudioUnitOrNode();
    if (own && own->engine()) {
        SXManager::detach({own});
    }
    if (faderNode) {
        faderNode->detach();
        faderNode.reset();
    }
}

std::uint32_t SXAbstractPlayer::frames(double seconds) const
{
    const double value = seconds * sampleRate();
    // Written as a negation so that NaN, which fails every comparison, also ends up here and never
    // reaches the integer conversion.
    if (!(value > 0)) {
        return 0;
    }
    return value >= 4294967295.0 ? UINT32_MAX : std::uint32_t(value);
}

std::int64_t SXAbstractPlayer::saturatedInt64(double value)
{
    if (std::isnan(value)) {
        return 0;
    }
    // As a double this literal rounds up to 2^63, one past the largest signed value, so equality
    // has to saturate too.
    if (value >= 9223372036854775807.0) {
        return std::numeric_limits<std::int64_t>::max();
    }
    if (value <= -9223372036854775808.0) {
        return std::numeric_limits<std::int64_t>::min();
    }
    return std::int64_t(value);
}

namespace {
std::int64_t saturatingAdd(std::int64_t a, std::int64_t b)
{
    std::int64_t sum = 0;
    // A sum can only overflow when both operands have the same sign, so the sign of b alone picks
    // the limit.
    if (__builtin_add_overflow(a, b, &sum)) {
        return b > 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
    }
    return sum;
}
} // namespace

SXAbstractPlayer::FadePoint SXAbstractPlayer::fadeOutPoint(double time, std::optional<double> taper) const
{
    return {Fade::minimumGain, AUEventSampleTimeImmediate,      0,
            frames(time),      taper ? taper : fade.outTaper(), std::nullopt,
            std::nullopt};
}

std::vector<SXAbstractPlayer::FadePoint> SXAbstractPlayer::fadePoints(std::int64_t startSampleTime,
                                                                      std::int64_t frameOffset) const
{
    std::vector<FadePoint> points;
    const double inTime = std::max(0.0, std::isnan(fade.inTime()) ? 0.0 : fade.inTime());
    const double outTime = std::max(0.0, std::isnan(fade.outTime()) ? 0.0 : fade.outTime());
    if (inTime > 0 && offsetTime < inTime) {
        // The first point drops to the minimum and the second ramps up. At 44100 Hz, a 2 s fade-in
        // entered at offsetTime 0.5 gives a ramp of 88200 frames with offset 22050.
        points.push_back({Fade::minimumGain, 0, 0, 0, fade.inTaper(), fade.inSkew, 0u});
        points.push_back({fade.maximumGain, frameOffset, startSampleTime, frames(inTime), fade.inTaper(),
                          fade.inSkew, frames(offsetTime)});
    } else {
        points.push_back({fade.maximumGain, AUEventSampleTimeImmediate, startSampleTime, 0, fade.inTaper(),
                          fade.inSkew, 0u});
    }
    if (outTime > 0) {
        // The durations cancel out: with start 2, end 10 and a 3 s fade-out, s is 5. At rate 2 the
        // fade begins after 2.5 s and lasts 1.5 s.
        double s = (duration() - startTime()) - (duration() - endTime()) - outTime;
        if (rate() != 1.0) {
            s /= rate();
        }
        std::int64_t at = saturatingAdd(frameOffset, signedFrames(s));
        std::uint32_t offset = 0;
        // A negative s means the fade-out would begin before the region does. With s at -2 and
        // 44100 Hz, the point moves to 0 and carries offset 88200.
        if (offsetTime > 0 && s < 0) {
            offset = frames(std::fabs(s));
            at = 0;
        }
        points.push_back({Fade::minimumGain, at, startSampleTime, frames(outTime / rate()), fade.outTaper(),
                          fade.outSkew, offset});
    }
    return points;
}
