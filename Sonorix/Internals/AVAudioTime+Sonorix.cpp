/*
 * Does arithmetic on audio timestamps, which may carry a host time, a sample time, both or
 * neither. Shifts by seconds go through offset, which moves whichever times are valid; intervals
 * compare host times first and sample times second. A missing half can be filled in from an anchor
 * that holds both. The helpers do the 64-bit sums and throw std::out_of_range where a result would
 * not fit, instead of wrapping.
 */
#include "Sonorix/Internals/AVAudioTime+Sonorix.hpp"

#include "Platform/Foundation/HostClock.hpp"

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

namespace {

// Powers of two are exact as doubles, while the largest 64-bit integers would round up to them.
// That is why the range tests refuse equality with these limits.
constexpr double twoTo63 = 9223372036854775808.0;
constexpr double twoTo64 = 18446744073709551616.0;

// Host ticks plus a tick count, the count truncated toward zero.
std::uint64_t addTicks(std::uint64_t hostTime, double ticks)
{
    if (!std::isfinite(ticks)) {
        throw std::out_of_range("host tick count is not finite");
    }
    // A count of -0.7 becomes -0.0, which takes the first branch and adds nothing.
    const double whole = std::trunc(ticks);
    if (whole >= 0.0) {
        if (whole >= twoTo64) {
            throw std::out_of_range("host tick count does not fit 64 bits");
        }
        const auto add = static_cast<std::uint64_t>(whole);
        // Compares with the room that is left, so the test itself cannot overflow.
        if (hostTime > std::numeric_limits<std::uint64_t>::max() - add) {
            throw std::out_of_range("host time above 2^64 - 1");
        }
        return hostTime + add;
    }
    if (-whole >= twoTo64) {
        throw std::out_of_range("host tick count does not fit 64 bits");
    }
    const auto sub = static_cast<std::uint64_t>(-whole);
    if (sub > hostTime) {
        throw std::out_of_range("host time below 0");
    }
    return hostTime - sub;
}

// A sample time plus a frame count, the count truncated toward zero.
AVAudioFramePosition addFrames(AVAudioFramePosition sampleTime, double frames)
{
    if (!std::isfinite(frames)) {
        throw std::out_of_range("frame count is not finite");
    }
    const double whole = std::trunc(frames);
    // Lopsided on purpose: -2^63 fits a signed 64-bit integer, 2^63 does not.
    if (whole >= twoTo63 || whole < -twoTo63) {
        throw std::out_of_range("frame count does not fit 64 bits");
    }
    AVAudioFramePosition sum = 0;
    if (__builtin_add_overflow(sampleTime, static_cast<std::int64_t>(whole), &sum)) {
        throw std::out_of_range("sample time does not fit 64 bits");
    }
    return sum;
}

// The signed difference of two host times.
std::int64_t hostDifference(std::uint64_t a, std::uint64_t b)
{
    // Subtracts the smaller from the larger, as the unsigned result would otherwise wrap: 5 and 8
    // give a magnitude of 3 and a result of -3.
    const std::uint64_t magnitude = a >= b ? a - b : b - a;
    if (magnitude >= (std::uint64_t(1) << 63)) {
        throw std::out_of_range("host time difference reaches 2^63");
    }
    return a >= b ? static_cast<std::int64_t>(magnitude) : -static_cast<std::int64_t>(magnitude);
}

double sampleInterval(const AVAudioTime &time, const AVAudioTime &other, double sampleRate)
{
    // Converted before subtracting, so the difference cannot overflow; sample times beyond 2^53
    // may be rounded.
    return (static_cast<double>(time.sampleTime()) - static_cast<double>(other.sampleTime())) / sampleRate;
}

bool hasBoth(const AVAudioTime &time)
{
    return time.isHostTimeValid() && time.isSampleTimeValid();
}

} // namespace

AVAudioTime audioTimeNow()
{
    return AVAudioTime(mach_absolute_time());
}

double toSeconds(const AVAudioTime &time, std::uint64_t hostTime)
{
    if (!time.isHostTimeValid()) {
        return 0.0;
    }
    // The subtraction below is unsigned and would wrap to a huge interval.
    if (hostTime > time.hostTime()) {
        throw std::out_of_range("host time is later than the timestamp");
    }
    return HostClock::secondsForHostTime(time.hostTime() - hostTime);
}

AVAudioTime offset(const AVAudioTime &time, double seconds)
{
    const bool host = time.isHostTimeValid();
    const bool sample = time.isSampleTimeValid();
    // Both times move by the same seconds, so they go on naming the same moment: at 48000 Hz, half
    // a second adds 24000 frames.
    if (host && sample) {
        return AVAudioTime(addTicks(time.hostTime(), seconds / HostClock::secondsPerTick()),
                           addFrames(time.sampleTime(), time.sampleRate() * seconds), time.sampleRate());
    }
    if (host) {
        return AVAudioTime(addTicks(time.hostTime(), seconds / HostClock::secondsPerTick()));
    }
    if (sample) {
        return AVAudioTime(addFrames(time.sampleTime(), time.sampleRate() * seconds), time.sampleRate());
    }
    return time;
}

AVAudioTime extrapolateTimeShimmed(const AVAudioTime &time, const AVAudioTime &anchor)
{
    // Equal flags mean the timestamp has both times, with nothing to fill in, or neither, with
    // nothing to start from.
    if (!hasBoth(anchor) || time.isHostTimeValid() == time.isSampleTimeValid()) {
        return time;
    }
    if (time.isHostTimeValid()) {
        const auto difference = static_cast<double>(hostDifference(time.hostTime(), anchor.hostTime()));
        // Ticks become seconds, then frames: 10 ms after the anchor at 44100 Hz is 441 frames.
        // Rounded here because addFrames truncates, which would turn 440.9999 into 440.
        const double frames = std::round(difference * HostClock::secondsPerTick() * anchor.sampleRate());
        return AVAudioTime(time.hostTime(), addFrames(anchor.sampleTime(), frames), anchor.sampleRate());
    }
    // Frame counts at different rates cannot be subtracted, so the timestamp comes back without a
    // host time.
    if (time.sampleRate() != anchor.sampleRate()) {
        return time;
    }
    const double frames = static_cast<double>(time.sampleTime()) - static_cast<double>(anchor.sampleTime());
    // The way back, from frames to seconds to ticks: 4800 frames at 48000 Hz are 0.1 s.
    const double ticks = frames / anchor.sampleRate() / HostClock::secondsPerTick();
    return AVAudioTime(addTicks(anchor.hostTime(), ticks), time.sampleTime(), anchor.sampleRate());
}

std::optional<double> timeIntervalSince(const AVAudioTime &time, const AVAudioTime &other)
{
    // Host times come first because they need no sample rate.
    if (time.isHostTimeValid() && other.isHostTimeValid()) {
        return static_cast<double>(hostDifference(time.hostTime(), other.hostTime())) * HostClock::secondsPerTick();
    }
    if (time.isSampleTimeValid() && other.isSampleTimeValid()) {
        return sampleInterval(time, other, time.sampleRate());
    }
    if (hasBoth(time)) {
        const AVAudioTime extrapolated = extrapolateTimeShimmed(other, time);
        if (!extrapolated.isSampleTimeValid()) {
            return std::nullopt;
        }
        return sampleInterval(time, extrapolated, time.sampleRate());
    }
    if (hasBoth(other)) {
        const AVAudioTime extrapolated = extrapolateTimeShimmed(time, other);
        if (!extrapolated.isSampleTimeValid()) {
            return std::nullopt;
        }
        return sampleInterval(extrapolated, other, time.sampleRate());
    }
    return std::nullopt;
}

AVAudioTime secondsToAudioTime(std::uint64_t hostTime, double seconds)
{
    const auto base = HostClock::timebase();
    // The timebase gives nanoseconds per tick as a fraction: 125/3 means about 41.67 ns, so one
    // second is about 24,000,000 ticks.
    const double secondsPerTick = static_cast<double>(base.numer) / static_cast<double>(base.denom) / 1'000'000'000.0;
    const double ticks = seconds / secondsPerTick;
    // A count, not a signed offset: anything from -1 down is out of range.
    if (!(ticks > -1.0)) {
        // A count of -0.5 gets past the test, as addTicks truncates it to 0. The negated
        // comparison also catches NaN.
        throw std::out_of_range("host tick count is negative or not a number");
    }
    return AVAudioTime(addTicks(hostTime, ticks));
}

AVAudioTime operator+(const AVAudioTime &time, double seconds)
{
    return offset(time, seconds);
}

AVAudioTime operator-(const AVAudioTime &time, double seconds)
{
    return offset(time, -seconds);
}

AVAudioTime addSeconds(const AVAudioTime &time, std::int64_t seconds)
{
    return offset(time, static_cast<double>(seconds));
}

AVAudioTime subtractSeconds(const AVAudioTime &time, std::int64_t seconds)
{
    // Checked before the negation below, which would overflow for this one value.
    if (seconds == std::numeric_limits<std::int64_t>::min()) {
        throw std::out_of_range("the most negative integer has no negation");
    }
    return offset(time, static_cast<double>(-seconds));
}
