#pragma once

#include "Platform/Foundation/DispatchQueue.hpp"
#include "SonorixUI/Controls/SXStepper.hpp"

#include <cstdint>

/// A stepper whose buttons push the value away from its resting value while held and let it
/// glide back once released, one step per tick of a repeating timer.
class SXNudger : public SXStepper {
  public:
    static std::shared_ptr<SXNudger> make(const std::string &text, double value, double minimum,
                                          double maximum, double increment, const CGRect &frame,
                                          bool showsValue, Callback callback);
    SXNudger() = default;
    explicit SXNudger(Setup setup) : SXStepper(std::move(setup)) {}
    /// The timer lets go of a nudger that is gone; this stops it.
    ~SXNudger() override;

    bool linear = true;
    /// The timer's period in seconds.
    double frameRate = 0.02;
    std::shared_ptr<Timer> animationTimer;
    double lastValue = 0;
    std::int64_t plusHeldCounter = 0;
    std::int64_t minusHeldCounter = 0;

    /// One tick: each held button's counter grows up to the whole increments that fit between
    /// the resting value and its bound, each released one shrinks; the value follows and a
    /// change is reported. With an increment of 0, or counts that are not finite, the value is
    /// left alone.
    virtual void animationStep();
    /// One timer, started a main-queue turn later.
    virtual void startAnimationTimer();
    /// Moves the resting value to `value` and the range by as much.
    virtual void setStable(double value);

    void captureOriginalValue() override;
    void makeButtons(const CGRect &frame) override;

  private:
    void hold(double bound);
    void release();
};
