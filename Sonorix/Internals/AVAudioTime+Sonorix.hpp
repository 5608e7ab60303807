#pragma once

#include "Platform/AVFoundation/AVAudioTime.hpp"

#include <concepts>
#include <cstdint>
#include <optional>

// Arithmetic on audio timestamps. Host ticks turn into seconds by the host clock's timebase,
// read on every call. Results that the timestamp types cannot hold (tick sums outside
// 0...2^64-1, non-finite or 64-bit-overflowing counts, host differences of 2^63 or more)
// throw std::out_of_range instead of wrapping.

/// A host-time-only timestamp at the host clock's current tick.
AVAudioTime audioTimeNow();
/// Seconds from `hostTime` to the timestamp's host time; 0 when that is not valid. A
/// `hostTime` later than the timestamp throws.
double toSeconds(const AVAudioTime &time, std::uint64_t hostTime);
/// The timestamp moved by the seconds, keeping exactly its validity; with neither half
/// valid it comes back unchanged.
AVAudioTime offset(const AVAudioTime &time, double seconds);
/// Fills in the missing half from an anchor that has both; otherwise the time unchanged.
AVAudioTime extrapolateTimeShimmed(const AVAudioTime &time, const AVAudioTime &anchor);
/// Seconds from `other` to `time`, when the two can be compared.
std::optional<double> timeIntervalSince(const AVAudioTime &time, const AVAudioTime &other);
/// A host-time-only timestamp `seconds` after `hostTime`.
AVAudioTime secondsToAudioTime(std::uint64_t hostTime, double seconds);

AVAudioTime operator+(const AVAudioTime &time, double seconds);
AVAudioTime operator-(const AVAudioTime &time, double seconds);
AVAudioTime addSeconds(const AVAudioTime &time, std::int64_t seconds);
/// Throws for the most negative integer, which has no negation.
AVAudioTime subtractSeconds(const AVAudioTime &time, std::int64_t seconds);

// Whole seconds: an exact match, so `time + 1` is not ambiguous between the two kinds.
template <std::signed_integral I> AVAudioTime operator+(const AVAudioTime &time, I seconds)
{
    return addSeconds(time, static_cast<std::int64_t>(seconds));
}
template <std::signed_integral I> AVAudioTime operator-(const AVAudioTime &time, I seconds)
{
    return subtractSeconds(time, static_cast<std::int64_t>(seconds));
}
