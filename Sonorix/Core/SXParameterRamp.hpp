#pragma once

// Parameter smoothers of the SXDSPBase kernel family: a setter stores a target, the render
// loop asks for the value at a sample time.

#include <cstdint>

class SXParameterRampBase {
  public:
    explicit SXParameterRampBase(float initialValue = 0.0f) noexcept
        : target(initialValue), goal(initialValue), value(initialValue), startValue(initialValue)
    {
    }
    virtual ~SXParameterRampBase() = default;

    /// Advances the ramp to a sample time and returns the current value.
    float advanceTo(int64_t sampleTime) noexcept
    {
        if (target != goal) {
            goal = target;
            startTime = sampleTime;
            startValue = value;
        }
        if (value == goal) {
            return value;
        }
        const int64_t elapsed = sampleTime - startTime;
        if (elapsed >= 0 && elapsed < duration) {
            update(sampleTime);
            return value;
        }
        value = goal;
        startTime = 0;
        return goal;
    }

    /// A ramped set: the ramp starts at the next advanceTo.
    void setTarget(float newTarget) noexcept { target = newTarget; }
    /// An immediate set: no ramp.
    void setImmediate(float newValue) noexcept { target = goal = value = startValue = newValue; }
    void set(float newValue, bool immediate) noexcept
    {
        if (immediate) {
            setImmediate(newValue);
        } else {
            setTarget(newValue);
        }
    }
    void setDuration(int64_t samples) noexcept { duration = samples; }

    float target;
    float goal;
    float value;
    float startValue;
    int64_t duration = 0;
    int64_t startTime = 0;

  protected:
    /// Sets value for a sample time inside the running ramp.
    virtual void update(int64_t sampleTime) noexcept = 0;
};

class SXLinearParameterRamp : public SXParameterRampBase {
  public:
    using SXParameterRampBase::SXParameterRampBase;

  protected:
    void update(int64_t sampleTime) noexcept override;
};

/// Ramp of one of four curves, chosen by rampType and by the direction of the change.
class SXParameterRamp : public SXParameterRampBase {
  public:
    using SXParameterRampBase::SXParameterRampBase;
    int32_t rampType = 0;

  protected:
    void update(int64_t sampleTime) noexcept override;
};
