/*
 * Converts between beats, samples and seconds with the tempo and sample rate stored in each value.
 * Seconds and minutes go through the whole-sample count, so they share its truncation and its
 * limits.
 */
#include "Sonorix/Sequencing/SXDuration.hpp"

#include "Platform/Foundation/NumberText.hpp"
#include "Sonorix/Internals/SXLog.hpp"
#include "Sonorix/Internals/SXSettings.hpp"

#include <cmath>
#include <limits>

// The sample rate is read once, here; a later change of the setting does not reach existing
// values.
SXDuration::SXDuration(double beats, double tempo) : beats(beats), sampleRate(SXSettings::sampleRate()), tempo(tempo)
{
}

SXDuration SXDuration::fromSamples(std::int64_t samples, double sampleRate, double tempo)
{
    return SXDuration(double(samples) / sampleRate * tempo / 60.0, sampleRate, tempo);
}

SXDuration SXDuration::fromSeconds(double seconds, double sampleRate, double tempo)
{
    return SXDuration(seconds / 60.0 * tempo, sampleRate, tempo);
}

std::int64_t SXDuration::samples() const
{
    const double s = sampleRate * (beats / tempo * 60.0);
    // 2^63 is the first value a 64-bit integer cannot hold.
    if (std::isnan(s) || s >= 9223372036854775808.0) {
        SXLog({"Warning: Samples exceeds the maximum number."});
        return std::numeric_limits<std::int64_t>::max();
    }
    if (s <= -9223372036854775808.0) {
        return std::numeric_limits<std::int64_t>::min();
    }
    return std::int64_t(s);
}

void SXDuration::setSamples(std::int64_t samples)
{
    beats = tempo * (double(samples) / sampleRate / 60.0);
}

double SXDuration::seconds() const
{
    // For example, 1.00001 beats at tempo 60 and 44100 Hz make 44100.441 samples, truncated to
    // 44100, so exactly 1 second.
    return double(samples()) / sampleRate;
}

double SXDuration::minutes() const
{
    return double(samples()) / sampleRate / 60.0;
}

std::string SXDuration::description() const
{
    const std::int64_t s = samples();
    return std::to_string(s) + " samples at " + Foundation::describe(sampleRate) + " = " +
           Foundation::describe(beats) + " Beats at " + Foundation::describe(tempo) +
           " BPM = " + Foundation::describe(double(s) / sampleRate) + "s";
}

SXDuration operator%(const SXDuration &left, const SXDuration &right)
{
    SXDuration result = left;
    // The result keeps the left operand's tempo and sample rate; a divisor of 0 beats gives
    // not-a-number.
    result.beats = std::fmod(left.beats, right.beats);
    return result;
}

SXDuration ceil(const SXDuration &duration)
{
    SXDuration result = duration;
    result.beats = std::ceil(duration.beats);
    return result;
}
