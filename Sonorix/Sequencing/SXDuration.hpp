#pragma once

// A length or position in beats, with the tempo and sample rate that turn it into samples
// and seconds. Arithmetic and comparison look at the beats only.

#include <cstdint>
#include <string>

struct SXDuration {
    double beats = 0;
    double sampleRate = 44100;
    double tempo = 60;

    /// At the framework's sample rate of the moment.
    SXDuration(double beats, double tempo);
    static SXDuration fromSamples(std::int64_t samples, double sampleRate, double tempo);
    static SXDuration fromSeconds(double seconds, double sampleRate, double tempo);

    /// Truncated toward zero; at 2^63 or more (or not a number) the largest 64-bit integer,
    /// with a logged warning.
    std::int64_t samples() const;
    void setSamples(std::int64_t samples);
    /// Whole samples only.
    double seconds() const;
    double minutes() const;
    double musicTimeStamp() const { return beats; }
    /// "44100 samples at 44100.0 = 2.0 Beats at 120.0 BPM = 1.0s"
    std::string description() const;

    SXDuration &operator+=(const SXDuration &other)
    {
        beats += other.beats;
        return *this;
    }
    SXDuration &operator-=(const SXDuration &other)
    {
        beats -= other.beats;
        return *this;
    }
    friend SXDuration operator+(SXDuration left, const SXDuration &right) { return left += right; }
    friend SXDuration operator-(SXDuration left, const SXDuration &right) { return left -= right; }
    /// The remainder with the dividend's sign, as `fmod` gives it.
    friend SXDuration operator%(const SXDuration &left, const SXDuration &right);
    friend bool operator==(const SXDuration &left, const SXDuration &right) { return left.beats == right.beats; }
    friend auto operator<=>(const SXDuration &left, const SXDuration &right) { return left.beats <=> right.beats; }

  private:
    SXDuration(double beats, double sampleRate, double tempo) : beats(beats), sampleRate(sampleRate), tempo(tempo) {}
};

/// Beats rounded up to a whole number.
SXDuration ceil(const SXDuration &duration);
