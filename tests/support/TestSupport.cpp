/*
 * Measures sample buffers by plain loops over their samples, and gives tests a folder of their own
 * and time limits on waiting. The measurements keep no state between calls and sum in double. The
 * only shared state is the counter that numbers the scratch folders.
 */
#include "support/TestSupport.hpp"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <numbers>
#include <string>
#include <thread>
#include <unistd.h>

namespace sxtest {

double rms(std::span<const float> samples)
{
    if (samples.empty()) {
        return 0.0;
    }
    double sum = 0.0;
    for (float s : samples) {
        sum += double(s) * s;
    }
    return std::sqrt(sum / double(samples.size()));
}

double peak(std::span<const float> samples)
{
    double p = 0.0;
    for (float s : samples) {
        p = std::max(p, std::fabs(double(s)));
    }
    return p;
}

double mean(std::span<const float> samples)
{
    if (samples.empty()) {
        return 0.0;
    }
    double sum = 0.0;
    for (float s : samples) {
        sum += s;
    }
    return sum / double(samples.size());
}

// Takes an amplitude, not a power: 1.0 gives 0 dB, 0.5 about -6.02, and 0 gives minus infinity.
double decibels(double linear) { return 20.0 * std::log10(linear); }

bool allFiniteAndNormal(std::span<const float> samples)
{
    for (float s : samples) {
        // Zero is classed apart from subnormals, so digital silence passes.
        if (!std::isfinite(s) || std::fpclassify(s) == FP_SUBNORMAL) {
            return false;
        }
    }
    return true;
}

double magnitudeAt(std::span<const float> samples, double frequency, double sampleRate)
{
    double re = 0.0, im = 0.0;
    const double w = 2.0 * std::numbers::pi * frequency / sampleRate;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        re += samples[i] * std::cos(w * double(i));
        im += samples[i] * std::sin(w * double(i));
    }
    // A sine of amplitude 0.5 over whole cycles sums to 0.5 * N / 2, so 2 / N brings back 0.5.
    return 2.0 * std::hypot(re, im) / double(samples.size());
}

double zeroCrossingFrequency(std::span<const float> samples, double sampleRate)
{
    double first = -1, last = -1;
    int crossings = 0;
    for (std::size_t i = 1; i < samples.size(); ++i) {
        if (samples[i - 1] < 0 && samples[i] >= 0) {
            // Straight-line crossing between the two samples: -0.25 then 0.75 crosses 0.25 of a
            // sample after the first.
            const double at = double(i - 1) + samples[i - 1] / (samples[i - 1] - samples[i]);
            if (first < 0) {
                first = at;
            }
            last = at;
            ++crossings;
        }
    }
    // N crossings enclose N - 1 periods.
    return crossings > 1 ? (crossings - 1) * sampleRate / (last - first) : 0;
}

bool waitUntil(const std::function<bool()> &done, double seconds)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    // The condition is tested before the deadline, so it runs at least once even with zero
    // seconds.
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    return true;
}

void endIfHung(int seconds)
{
    std::thread([seconds] {
        std::this_thread::sleep_for(std::chrono::seconds(seconds));
        std::fputs("hung", stderr);
        // Skips destructors and exit handlers, which could themselves block on whatever is stuck.
        std::_Exit(2);
    }).detach();
}

ScratchFolder::ScratchFolder()
{
    static std::atomic<int> counter{0};
    // The process id separates concurrent test processes, the counter the folders within one.
    path_ = std::filesystem::temp_directory_path() /
            ("sxtest-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    // Clears what an earlier process with the same id may have left.
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
}

ScratchFolder::~ScratchFolder()
{
    std::error_code ec;
    // The error code overload keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(path_, ec);
}

} // namespace sxtest
