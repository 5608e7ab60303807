#pragma once

// The base rotary control: drags move a position 0 … 1, mapped to a value in a range with a
// taper; a decoded knob also resets to its preset position on a double tap. Draws nothing.

#include "Platform/UIKit/UIView.hpp"
#include "Sonorix/Internals/SXHelpers.hpp"
#include "TessalyPiano/Controls/ControlProtocols.hpp"

class Knob : public UIView, public SXZorvaneControl {
  public:
    void initWithFrame(const CGRect &frame) override;
    void initWithCoder(const NSCoder &coder) override;
    void prepareForInterfaceBuilder() override;
    static bool requiresConstraintBasedLayout() { return true; }

    bool onlyIntegers = false;
    double taper = 1;
    CGFloat originKnobValue = 0;
    CGFloat presetKnobValue = 0;
    std::uint8_t assignedLFOs = 0;
    CGFloat knobFill = 0;
    CGFloat knobSensitivity = 0.005;
    CGFloat lastX = 0;
    CGFloat lastY = 0;

    const ControlCallback &callback() const override { return callback_; }
    void setCallback(ControlCallback callback) override { callback_ = std::move(callback); }
    const SXClosedRange<double> &range() const { return range_; }
    void setRange(const SXClosedRange<double> &range) { range_ = range; }
    /// The ring over the knob, kept hidden.
    const std::shared_ptr<UIView> &lfoIndicator() const { return lfoIndicator_; }

    double value() const override { return value_; }
    /// Moves the position to v's place (unclamped); stores v clamped (and rounded when only
    /// integers are wanted); redraws.
    void setValue(double v) override;
    CGFloat knobValue() const { return knobValue_; }
    /// An outside change: the value follows, nothing is called back.
    void setKnobValue(CGFloat p);

    /// One drag step to the touch location.
    virtual void updateValue(CGFloat touchX, CGFloat touchY);
    /// Back to the preset position, reported.
    void doubleTapped();
    /// Builds the hidden indicator ring.
    virtual void setupView();

    void touchesBegan(const UITouchSet &touches, const UIEvent *event) override;
    void touchesMoved(const UITouchSet &touches, const UIEvent *event) override;

  private:
    ControlCallback callback_ = [](double) {};
    std::shared_ptr<UIView> lfoIndicator_ = std::make_shared<UIView>();
    SXClosedRange<double> range_{0, 1};
    double value_ = 0;
    CGFloat knobValue_ = 0;
};
