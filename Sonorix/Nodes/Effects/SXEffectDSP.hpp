#pragma once

// The shape every module-based effect kernel shares. An effect states its parameters once, in
// a table of SXParameterInfo (identifier, display name, address, range, default, unit); the
// tree, the kernel's bounds and defaults and the node's ranges are all read from that table.
//
// Parameters 0 … N−1 are ramped; address N is the ramp duration in seconds. Control threads
// hand values over through atomics, and the render thread takes them up on its next frame
// (immediate values) or its next ramp step (ramped values), so no plain state is shared.

#include "Platform/AudioToolbox/AUParameters.hpp"
#include "Platform/AudioToolbox/DenormalGuard.hpp"
#include "Sonorix/Core/SXKernelParameter.hpp"
#include "Sonorix/Core/SXModuleDSPBase.hpp"
#include "Sonorix/Core/SXParameterRamp.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <utility>

template <std::size_t N> class SXRampedParameters {
  public:
    /// With `clamped`, every value is kept within its parameter's range before it ramps.
    SXRampedParameters(const std::array<SXParameterInfo, N> &table, bool clamped) noexcept
        : table_(table), clamped_(clamped)
    {
        for (std::size_t i = 0; i < N; ++i) {
            const float initial = float(table[i].defaultValue);
            ramps_[i] = SXLinearParameterRamp(initial);
            ramps_[i].setDuration(SXDefaultRampSamples);
            target_[i].store(initial, std::memory_order_relaxed);
            goal_[i].store(initial, std::memory_order_relaxed);
        }
    }

    static constexpr uint64_t rampDurationAddress = N;

    /// Any thread. An immediate value is in force from the next rendered frame and reads back
    /// at once; a ramped one ramps from the next ramp step, and reads back after it.
    void set(uint64_t address, float value, bool immediate, double sampleRate) noexcept
    {
        if (address == rampDurationAddress) {
            duration_.store(rampSamples(sampleRate, value), std::memory_order_relaxed);
            durationChanges_.fetch_add(1, std::memory_order_release);
            anyChanges_.fetch_add(1, std::memory_order_release);
            return;
        }
        if (address >= N) {
            return;
        }
        if (clamped_) {
            value = table_[address].clamp(value);
        }
        target_[address].store(value, std::memory_order_relaxed);
        if (immediate) {
            immediate_[address].store(value, std::memory_order_relaxed);
            goal_[address].store(value, std::memory_order_relaxed);
            immediateChanges_[address].fetch_add(1, std::memory_order_release);
            anyChanges_.fetch_add(1, std::memory_order_release);
        }
    }

    /// Any thread: the goal of a ramped parameter, the ramp duration in seconds, else 0.
    float get(uint64_t address, double sampleRate) const noexcept
    {
        if (address == rampDurationAddress) {
            // A kernel not yet given a rate has no seconds to give.
            return sampleRate > 0.0 ? float(double(duration_.load(std::memory_order_relaxed)) / sampleRate)
                                    : 0.0f;
        }
        return address < N ? goal_[address].load(std::memory_order_relaxed) : 0.0f;
    }

    /// Render thread, every frame: takes up immediate values and a new ramp duration.
    void takeUpChanges() noexcept
    {
        // One load a frame when nothing changed, which is nearly always.
        const uint32_t any = anyChanges_.load(std::memory_order_acquire);
        if (any == anySeen_) {
            return;
        }
        anySeen_ = any;
        const uint32_t durations = durationChanges_.load(std::memory_order_acquire);
        if (durations != durationsSeen_) {
            durationsSeen_ = durations;
            const int64_t samples = duration_.load(std::memory_order_relaxed);
            for (auto &ramp : ramps_) {
                ramp.setDuration(samples);
            }
        }
        for (std::size_t i = 0; i < N; ++i) {
            const uint32_t changes = immediateChanges_[i].load(std::memory_order_acquire);
            if (changes != immediatesSeen_[i]) {
                immediatesSeen_[i] = changes;
                ramps_[i].setImmediate(immediate_[i].load(std::memory_order_relaxed));
            }
        }
    }

    /// Render thread: every ramp, in address order, to the sample time.
    void advanceTo(int64_t sampleTime) noexcept
    {
        for (std::size_t i = 0; i < N; ++i) {
            ramps_[i].setTarget(target_[i].load(std::memory_order_relaxed));
            ramps_[i].advanceTo(sampleTime);
            goal_[i].store(ramps_[i].goal, std::memory_order_relaxed);
        }
    }

    /// Render thread, every frame: takes up changes, and steps the ramps on frames whose
    /// offset in the cycle is a multiple of 8.
    void step(uint32_t frame, int64_t cycleStart) noexcept
    {
        takeUpChanges();
        if ((frame & 7) == 0) {
            advanceTo(cycleStart + frame);
        }
    }

    /// Render thread: the value the modules use now.
    float operator[](std::size_t index) const noexcept { return ramps_[index].value; }

    /// Render thread, after a step: no value is pending or on its way, so until another
    /// thread sets one the steps change nothing.
    bool atRest() const noexcept
    {
        if (anyChanges_.load(std::memory_order_acquire) != anySeen_) {
            return false;
        }
        for (std::size_t i = 0; i < N; ++i) {
            const SXLinearParameterRamp &ramp = ramps_[i];
            if (ramp.value != ramp.goal || ramp.target != ramp.goal ||
                target_[i].load(std::memory_order_relaxed) != ramp.goal) {
                return false;
            }
        }
        return true;
    }

  private:
    const std::array<SXParameterInfo, N> &table_;
    bool clamped_;
    std::array<SXLinearParameterRamp, N> ramps_{};
    std::array<std::atomic<float>, N> target_{};
    std::array<std::atomic<float>, N> goal_{};
    std::array<std::atomic<float>, N> immediate_{};
    std::array<std::atomic<uint32_t>, N> immediateChanges_{};
    std::array<uint32_t, N> immediatesSeen_{};
    std::atomic<int64_t> duration_{SXDefaultRampSamples};
    std::atomic<uint32_t> durationChanges_{0};
    uint32_t durationsSeen_ = 0;
    std::atomic<uint32_t> anyChanges_{0};
    uint32_t anySeen_ = 0;
};

/// A module-based effect kernel. `Derived` provides
///   void applyParameters() noexcept;          // copy parameters[i] into its modules (no other effect)
///   void processFrame(uint32_t frame) noexcept; // one started frame, every channel of the cycle
/// and may provide
///   void processFrames(uint32_t first, uint32_t count) noexcept; // as processFrame on each
/// and owns its modules; this base walks the frames, steps the ramps on frames whose index is
/// a multiple of 8 passes the input through while stopped and flushes denormals. Once the
/// parameters are at rest, the frames left in the cycle go as one block: their steps and
/// applies would change nothing.
template <class Derived, std::size_t N> class SXEffectDSP : public SXModuleDSPBase {
  public:
    SXEffectDSP(const std::array<SXParameterInfo, N> &table, bool clamped) noexcept
        : parameters(table, clamped)
    {
    }

    void setParameter(uint64_t address, float value, bool immediate) override
    {
        parameters.set(address, value, immediate, sampleRate);
    }
    float getParameter(uint64_t address) override { return parameters.get(address, sampleRate); }

    void process(uint32_t frameCount, uint32_t bufferOffset) noexcept override
    {
        // Feedback tails decay into denormals, whichever thread renders (offline too).
        const DenormalGuard denormals;
        cycleChannels = channelsInCycle();
        const bool started = isStarted.load(std::memory_order_relaxed);
        auto &self = static_cast<Derived &>(*this);
        for (uint32_t i = 0; i < frameCount; ++i) {
            const uint32_t frame = bufferOffset + i;
            parameters.step(frame, now);
            self.applyParameters();
            const uint32_t count = parameters.atRest() ? frameCount - i : 1;
            if (!started) {
                for (uint32_t c = 0; c < cycleChannels; ++c) {
                    std::copy_n(input(c, frame), count, output(c, frame));
                }
            } else if constexpr (requires { self.processFrames(frame, count); }) {
                self.processFrames(frame, count);
            } else {
                for (uint32_t f = frame; f < frame + count; ++f) {
                    self.processFrame(f);
                }
            }
            i += count - 1;
        }
    }

  protected:
    /// The channels this cycle can touch: the kernel's, and no more than both lists hold.
    uint32_t channelsInCycle() const noexcept
    {
        if (inBufferListPtr == nullptr || outBufferListPtr == nullptr || channels <= 0) {
            return 0;
        }
        return std::min(
            {uint32_t(channels), inBufferListPtr->mNumberBuffers, outBufferListPtr->mNumberBuffers});
    }
    float *input(uint32_t channel, uint32_t frame) const noexcept
    {
        return static_cast<float *>(inBufferListPtr->mBuffers[channel].mData) + frame;
    }
    float *output(uint32_t channel, uint32_t frame) const noexcept
    {
        return static_cast<float *>(outBufferListPtr->mBuffers[channel].mData) + frame;
    }

    SXRampedParameters<N> parameters;
    uint32_t cycleChannels = 0;
};

/// A new kernel on which init has run; throws std::bad_alloc when its state cannot be made.
template <class Kernel> std::unique_ptr<Kernel> createEffectDSP(int32_t channelCount, double sampleRate)
{
    auto kernel = std::make_unique<Kernel>();
    kernel->init(channelCount, sampleRate);
    return kernel;
}
