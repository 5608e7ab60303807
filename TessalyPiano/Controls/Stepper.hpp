#pragma once

// Self-drawn steppers: a touch on the minus half lowers the value by one, on the plus half
// raises it, within minValue … maxValue; every touch reports the value.

#include "Platform/UIKit/UIBezierPath.hpp"
#include "Platform/UIKit/UIView.hpp"
#include "Sonorix/Internals/SXHelpers.hpp"

#include <functional>
#include <optional>
#include <string>

class Stepper : public UIView {
  public:
    void initWithFrame(const CGRect &frame) override;
    void initWithCoder(const NSCoder &coder) override;
    void prepareForInterfaceBuilder() override;
    static bool requiresConstraintBasedLayout() { return true; }

    std::function<void(double)> callback = [](double) {};
    UIBezierPath minusPath = UIBezierPath::roundedRect(CGRect::make(0.5, 2, 35, 32), 1);
    UIBezierPath plusPath = UIBezierPath::roundedRect(CGRect::make(70.5, 2, 35, 32), 1);
    double minValue = 0;
    double maxValue = 4;
    virtual double value() const { return value_; }
    /// Redraws on every write.
    virtual void setValue(double v);
    /// 0 none, 1 minus, 2 plus shown pressed.
    CGFloat valuePressed = 0;
    std::string text = "0";

    /// The value truncated toward zero.
    virtual std::string displayText() const;

    void touchesBegan(const UITouchSet &touches, const UIEvent *event) override;
    void touchesEnded(const UITouchSet &touches, const UIEvent *event) override;
    void draw(const CGRect &rect) override;

  private:
    double value_ = 0;
};

/// Draws into a fixed 109 × 37 frame; 0 shows "∞" (omni).
class ChannelStepper : public Stepper {
  public:
    std::string displayText() const override;
    void draw(const CGRect &rect) override;
};

/// A tempo in bpm: minus and plus below a display that drags like a knob.
class TempoStepper : public Stepper {
  public:
    void initWithCoder(const NSCoder &coder) override;

    UIBezierPath tempoPath = UIBezierPath::roundedRect(CGRect::make(3.5, 0.5, 75, 32), 1);
    CGFloat knobSensitivity = 0.005;
    CGFloat lastX = 0;
    CGFloat lastY = 0;
    double taper = 1;
    const SXClosedRange<double> &range() const { return range_; }
    CGFloat knobValue() const { return knobValue_; }

    double value() const override { return tempo_; }
    /// Clamped into minValue … maxValue and rounded (halves away from zero); the drag
    /// position follows the unclamped value.
    void setValue(double v) override;
    std::string displayText() const override;
    virtual void updateValue(CGFloat touchX, CGFloat touchY);

    void touchesBegan(const UITouchSet &touches, const UIEvent *event) override;
    void touchesMoved(const UITouchSet &touches, const UIEvent *event) override;
    void draw(const CGRect &rect) override;

  private:
    double tempo_ = 0;
    SXClosedRange<double> range_{0, 1};
    CGFloat knobValue_ = 0.5;
};

/// Tempo-sync note values; the description is the display text.
enum class Rate : int {
    eightBars = 0,
    fourBars,
    threeBars,
    twoBars,
    bar,
    half,
    halfTriplet,
    quarter,
    quarterTriplet,
    eighth,
    eighthTriplet,
    sixteenth,
    sixteenthTriplet,
    thirtySecondth,
    sixtyFourth,
};
/// 0 … 14; anything else is none.
std::optional<Rate> rate(int raw);
std::string description(Rate rate);
