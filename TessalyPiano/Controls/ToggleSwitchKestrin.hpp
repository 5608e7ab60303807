#pragma once

// An on/off button bound to one parameter; looks as its layout configures the button's normal
// and selected states. Made only from a layout.

#include "Platform/UIKit/UIButton.hpp"
#include "TessalyPiano/Controls/ControlProtocols.hpp"

class ToggleSwitchKestrin : public UIButton, public ParameterController {
  public:
    void initWithCoder(const NSCoder &coder) override;

    std::shared_ptr<TessalyPianoParameter> parameter() const override { return parameter_; }
    void setParameter(std::shared_ptr<TessalyPianoParameter> p) override { parameter_ = std::move(p); }
    const ControlCallback &callback() const override { return callback_; }
    void setCallback(ControlCallback c) override { callback_ = std::move(c); }
    /// 1 on, 0 off.
    double value = 0;

    /// Every touch toggles.
    void touchesBegan(const UITouchSet &touches, const UIEvent *event) override;

  private:
    std::shared_ptr<TessalyPianoParameter> parameter_;
    ControlCallback callback_ = [](double) {};
};

/// A vertical slider reporting −12 … 12. One made with a frame has no thumb until its value is
/// set, so it ignores touches until then.
class VerticalSlider : public UIControl {
  public:
    static constexpr CGSize knobSize{40, 28};
    static constexpr CGFloat barMargin = 20;

    void initWithFrame(const CGRect &frame) override;
    void initWithCoder(const NSCoder &coder) override;
    void awakeFromNib() override;
    void prepareForInterfaceBuilder() override;
    static bool requiresConstraintBasedLayout() { return true; }

    ControlCallback callback = [](double) {};
    CGFloat minValue = 0;
    CGFloat maxValue = 1;
    CGFloat currentValue() const { return currentValue_; }
    /// Clamps, then places the thumb.
    void setCurrentValue(CGFloat v);
    CGFloat sliderValue() const { return sliderValue_; }
    void setSliderValue(CGFloat v);
    const std::optional<CGRect> &knobRect() const { return knobRect_; }
    CGFloat barLength = 132;
    bool isSliding = false;
    CGFloat sliderY = 0;

    bool beginTracking(const UITouch &touch, const UIEvent *event) override;
    bool continueTracking(const UITouch &touch, const UIEvent *event) override;
    void endTracking(const UITouch *touch, const UIEvent *event) override;
    void draw(const CGRect &rect) override;

  private:
    CGFloat currentValue_ = 0.5;
    CGFloat sliderValue_ = 0.5;
    std::optional<CGRect> knobRect_;
};
