#pragma once

// Measurements for testing DSP by its sound, a scratch folder per test, and waits for tests
// that run a scenario in a child.

#include <cmath>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <span>

namespace sxtest {

double rms(std::span<const float> samples);
double peak(std::span<const float> samples);
double mean(std::span<const float> samples);
/// Level in decibels relative to full scale of an RMS value.
double decibels(double linear);
/// True when every sample is finite and none is a denormal.
bool allFiniteAndNormal(std::span<const float> samples);
/// Magnitude of one frequency in a signal, by correlation (no FFT needed for a test).
double magnitudeAt(std::span<const float> samples, double frequency, double sampleRate);
/// Frequency of a steady tone from its rising zero crossings, interpolated between samples;
/// 0 with fewer than two.
double zeroCrossingFrequency(std::span<const float> samples, double sampleRate);

/// A fresh, empty folder under the system's temporary directory, removed on destruction.
class ScratchFolder {
  public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder &) = delete;
    ScratchFolder &operator=(const ScratchFolder &) = delete;
    const std::filesystem::path &path() const { return path_; }

  private:
    std::filesystem::path path_;
};

/// Waits (up to `seconds`) until `done()` holds; whether it did.
bool waitUntil(const std::function<bool()> &done, double seconds = 5.0);
/// In a child of a death test: ends it with status 2 and "hung" on stderr should it still run
/// after `seconds`, so that a wait that never ends fails the test instead of hanging it.
void endIfHung(int seconds = 30);

} // namespace sxtest
