/*
 * Measures the level of the first two channels while copying input to output, then reports when
 * their mean crosses the threshold. init builds one RMS follower per side; process runs them or
 * takes the sample peak, publishes the results through relaxed atomics and compares them. init and
 * destroy replace the followers that process uses, so neither may overlap a render call. The
 * callback goes through a separate hand-over and can change while rendering goes on.
 */
#include "Sonorix/Nodes/Analysis/SXAmplitudeTrackerDSPKernel.hpp"

#include "Platform/AudioToolbox/DenormalGuard.hpp"
#include "Sonorix/DSP/Base.hpp"
#include "Sonorix/DSP/Dynamics.hpp"
#include "Sonorix/DSP/Filters.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

/// sp_rms_init fixes the follower at 10 Hz: the tracker's own half-power point is set after it,
/// with the same coefficients at that frequency.
void setHalfPower(const sp_data &sp, sp_rms &rms, float hertz) noexcept
{
    rms.half_power = hertz;
    const auto angle = static_cast<float>(2.0 * std::numbers::pi * hertz / sp.sample_rate);
    // The two coefficients sum to 1, which gives a one-pole smoother unity gain for a steady
    // input. At 10 Hz and 44,100 Hz the angle is about 0.00142.
    rms.c2 = sp::detail::tonePole(angle);
    rms.c1 = 1.0f - rms.c2;
}

} // namespace

SXAmplitudeTrackerDSPKernel::~SXAmplitudeTrackerDSPKernel()
{
    destroy();
}

void SXAmplitudeTrackerDSPKernel::init(int32_t channelCount, double rate)
{
    SXModuleKernel::init(channelCount, rate);
    // A repeated init would otherwise leak the earlier followers.
    destroy();
    const float hertz = halfPowerPoint();
    for (sp_rms **rms : {&leftRMS_, &rightRMS_}) {
        sp_rms_create(rms);
        sp_rms_init(sp, *rms);
        setHalfPower(*sp, **rms, hertz);
    }
}

void SXAmplitudeTrackerDSPKernel::destroy() noexcept
{
    // The null checks let the destructor run on a kernel that never went through init.
    if (leftRMS_) {
        sp_rms_destroy(&leftRMS_);
    }
    if (rightRMS_) {
        sp_rms_destroy(&rightRMS_);
    }
}

void SXAmplitudeTrackerDSPKernel::setThresholdCallback(ThresholdCallback callback)
{
    // An empty function is published as a null pointer, so process needs only a pointer test;
    // calling an empty std::function would throw out of a noexcept method and end the program.
    callback_.publish(callback ? std::make_unique<ThresholdCallback>(std::move(callback)) : nullptr);
}

SXAmplitudeTrackerDSPKernel::ThresholdCallback SXAmplitudeTrackerDSPKernel::thresholdCallback()
{
    ThresholdCallback copy;
    callback_.withCurrent([&](ThresholdCallback *callback) {
        if (callback) {
            // The copy is made inside the visit and the pointer never leaves it, because a later
            // publish may free the object.
            copy = *callback;
        }
    });
    return copy;
}

void SXAmplitudeTrackerDSPKernel::process(uint32_t frameCount, uint32_t bufferOffset) noexcept
{
    if (inBufferListPtr == nullptr || outBufferListPtr == nullptr || leftRMS_ == nullptr) {
        return;
    }
    // The followers decay into denormals on silence.
    const DenormalGuard denormals;
    // The smallest count wins, so neither buffer list is indexed past its end. The inner max stops
    // a negative channel count from wrapping: -1 would become 4,294,967,295.
    const uint32_t count = std::min(
        {uint32_t(std::max(channels, 0)), inBufferListPtr->mNumberBuffers, outBufferListPtr->mNumberBuffers});
    const bool isStarted = started.load(std::memory_order_relaxed);
    const int32_t m = mode();
    for (uint32_t c = 0; c < count; ++c) {
        const auto *in = static_cast<const float *>(inBufferListPtr->mBuffers[c].mData) + bufferOffset;
        auto *out = static_cast<float *>(outBufferListPtr->mBuffers[c].mData) + bufferOffset;
        // Channels from the third on have no follower; they are copied through and their level is
        // not published.
        sp_rms *follower = c == 0 ? leftRMS_ : c == 1 ? rightRMS_ : nullptr;
        // Starts at 0 for each channel and call, so a stopped tracker or an unknown mode publishes
        // 0.
        float v = 0.0f;
        for (uint32_t i = 0; i < frameCount; ++i) {
            float s = in[i];
            if (isStarted) {
                if ((m == 0 || m == 1) && follower != nullptr) {
                    float level = 0.0f;
                    sp_rms_compute(sp, follower, &s, &level);
                    // Mode 0 ends with the follower's last level, mode 1 with the highest in this
                    // call: levels 0.2, 0.5, 0.3 give 0.3 and 0.5.
                    v = m == 0 ? level : std::max(v, level);
                } else if (m == 2) {
                    v = std::max(v, std::fabs(s));
                }
            }
            out[i] = s;
        }
        if (c == 0) {
            leftAmplitude_.store(v, std::memory_order_relaxed);
        } else if (c == 1) {
            rightAmplitude_.store(v, std::memory_order_relaxed);
        }
    }

    const double meanLevel = (double(leftAmplitude()) + double(rightAmplitude())) * 0.5;
    const double t = threshold();
    const bool above = isAboveThreshold();
    // With a threshold of 1 the state turns on above 1.05 and off below 0.95; a mean between them
    // changes nothing, so a level hovering at the threshold does not fire the callback repeatedly.
    if (!above && meanLevel > t * 1.05) {
        // Stored before the callback runs, so a callback that asks for the state sees the new one.
        isAboveThreshold_.store(true, std::memory_order_relaxed);
        if (ThresholdCallback *callback = callback_.current()) {
            (*callback)(true);
        }
    } else if (above && meanLevel < t * 0.95) {
        isAboveThreshold_.store(false, std::memory_order_relaxed);
        if (ThresholdCallback *callback = callback_.current()) {
            (*callback)(false);
        }
    }
}
