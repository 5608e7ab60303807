#pragma once

// The parameters of a kernel-backed node, described once in a table that its node, its audio
// unit and its kernel all read; the ramped value a kernel keeps for each of them; the factory
// step every kernel kind shares.

#include "Platform/AudioToolbox/AUParameters.hpp"
#include "Sonorix/Core/SXDSPBase.hpp"
#include "Sonorix/Core/SXParameterRamp.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <string_view>
#include <utility>

/// Readable, writable and rampable: the flags of every kernel-backed node's parameters.
inline constexpr AudioUnitParameterOptions SXDefaultParameterFlags =
    kAudioUnitParameterFlag_IsReadable | kAudioUnitParameterFlag_IsWritable | kAudioUnitParameterFlag_CanRamp;

/// One published parameter. Addresses follow the table order: 0, 1, …; a kernel's ramp
/// duration takes the address after the last published one.
struct SXParameterInfo {
    std::string_view identifier;
    std::string_view name;
    AUParameterAddress address;
    double minimum;
    double maximum;
    double defaultValue;
    AudioUnitParameterUnit unit;
    /// What the tree publishes of the parameter; a table that leaves it out gets the default.
    AudioUnitParameterOptions flags = SXDefaultParameterFlags;

    constexpr std::pair<double, double> range() const noexcept { return {minimum, maximum}; }
    /// Raised to the minimum, then lowered to the maximum, as the filter kernels take values.
    constexpr float clamp(float value) const noexcept
    {
        return std::min(std::max(value, float(minimum)), float(maximum));
    }
};

/// A new kernel, initialised at once: what every kind's `create<Kind>DSP` returns.
template <class Kernel>
std::unique_ptr<SXDSPBase> makeInitializedKernel(int32_t channelCount, double sampleRate)
{
    auto kernel = std::make_unique<Kernel>();
    kernel->init(channelCount, sampleRate);
    return kernel;
}

/// The channels a kernel may render this cycle: its own, but never more than the buffer lists
/// carry, so that a stream with fewer buffers is never read or written past its end.
inline uint32_t renderableChannels(const SXDSPBase &kernel) noexcept
{
    return std::min({uint32_t(std::max(kernel.channels, 0)), kernel.inBufferListPtr->mNumberBuffers,
                     kernel.outBufferListPtr->mNumberBuffers});
}

/// The ramp length of a new kernel, until its node sets one.
inline constexpr int64_t SXDefaultRampSamples = 10'000;

/// Seconds as whole samples at the truncated rate; what is not a finite count of at least 0
/// samples becomes 0 (a jump).
inline int64_t rampSamples(double sampleRate, float seconds) noexcept
{
    const float samples = float(int64_t(sampleRate)) * seconds;
    if (!(samples >= 0.0f)) {
        return 0;
    }
    return samples < 9.0e18f ? int64_t(samples) : std::numeric_limits<int64_t>::max();
}

/// A kernel's ramp duration as its node set it. Durations are kept in whole samples, but the
/// read-back gives the seconds that were set, not a count rounded to whole seconds.
class SXRampTime {
  public:
    /// Stores the seconds and returns the samples every ramp of the kernel takes.
    int64_t set(double sampleRate, float seconds) noexcept
    {
        seconds_.store(seconds, std::memory_order_relaxed);
        return rampSamples(sampleRate, seconds);
    }
    bool isSet() const noexcept { return !std::isnan(seconds_.load(std::memory_order_relaxed)); }
    /// The seconds set last; before any set, the length of `samples` at the rate.
    float seconds(double sampleRate, int64_t samples) const noexcept
    {
        const float set = seconds_.load(std::memory_order_relaxed);
        if (!std::isnan(set)) {
            return set;
        }
        const double rate = std::trunc(sampleRate);
        return rate >= 1.0 ? float(double(samples) / rate) : 0.0f;
    }

  private:
    std::atomic<float> seconds_{std::numeric_limits<float>::quiet_NaN()};
};

/// A ramped kernel parameter shared by two threads without a lock. The control side sets a
/// target (a ramp) or jumps; the render side picks both up each time it advances the ramp,
/// and publishes the value the ramp heads for.
template <class Ramp = SXLinearParameterRamp> class SXRampedParameter {
  public:
    explicit SXRampedParameter(float initial = 0.0f) noexcept
        : ramp_(initial), target_(initial), jumpValue_(initial), goal_(initial)
    {
        ramp_.setDuration(SXDefaultRampSamples);
    }

    // Control side.

    void set(float value, bool immediate) noexcept
    {
        // The target is written first, so that a render that sees the jump sees it too.
        target_.store(value, std::memory_order_relaxed);
        if (immediate) {
            jumpValue_.store(value, std::memory_order_relaxed);
            jumps_.fetch_add(1, std::memory_order_release);
            goal_.store(value, std::memory_order_relaxed);
        }
    }
    /// Where the current or last ramp heads; a ramped set shows after the next advance.
    float rampTarget() const noexcept { return goal_.load(std::memory_order_relaxed); }
    void setDuration(int64_t samples) noexcept { duration_.store(samples, std::memory_order_relaxed); }
    int64_t duration() const noexcept { return duration_.load(std::memory_order_relaxed); }
    void setRampType(int32_t type) noexcept { rampType_.store(type, std::memory_order_relaxed); }
    int32_t rampType() const noexcept { return rampType_.load(std::memory_order_relaxed); }

    // Render side.

    float advanceTo(int64_t sampleTime) noexcept
    {
        const uint32_t jumps = jumps_.load(std::memory_order_acquire);
        if (jumps != seenJumps_) {
            seenJumps_ = jumps;
            ramp_.setImmediate(jumpValue_.load(std::memory_order_relaxed));
        }
        ramp_.setTarget(target_.load(std::memory_order_relaxed));
        ramp_.setDuration(duration_.load(std::memory_order_relaxed));
        if constexpr (requires { ramp_.rampType; }) {
            ramp_.rampType = rampType_.load(std::memory_order_relaxed);
        }
        const float value = ramp_.advanceTo(sampleTime);
        goal_.store(ramp_.goal, std::memory_order_relaxed);
        return value;
    }
    float value() const noexcept { return ramp_.value; }
    /// Render thread, after an advance: nothing pending or ramping, so until another thread
    /// sets a value further advances change nothing.
    bool atRest() const noexcept
    {
        return jumps_.load(std::memory_order_acquire) == seenJumps_ && ramp_.value == ramp_.goal &&
               ramp_.target == ramp_.goal && target_.load(std::memory_order_relaxed) == ramp_.goal;
    }

  private:
    Ramp ramp_;
    std::atomic<float> target_;
    std::atomic<float> jumpValue_;
    std::atomic<uint32_t> jumps_{0};
    uint32_t seenJumps_ = 0;
    std::atomic<float> goal_;
    std::atomic<int64_t> duration_{SXDefaultRampSamples};
    std::atomic<int32_t> rampType_{0};
};
