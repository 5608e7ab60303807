#pragma once

// Controls that choose one of a few options by where they are touched, pattern buttons, a
// radio group, the filter-routing button, a kit-drawn text button and a flat knob.

#include "Platform/UIKit/UIButton.hpp"
#include "Platform/UIKit/UILabel.hpp"
#include "TessalyPiano/Controls/Buttons.hpp"
#include "TessalyPiano/Controls/Knob.hpp"

/// 0 sine, 1 square, 2 rising sawtooth, 3 falling sawtooth, by the quarter of the width touched.
class LFOWavePicker : public UIView, public SXZorvaneControl {
  public:
    double value() const override { return value_; }
    void setValue(double v) override { value_ = v; }
    const ControlCallback &callback() const override { return callback_; }
    void setCallback(ControlCallback c) override { callback_ = std::move(c); }
    void draw(const CGRect &rect) override;
    void touchesBegan(const UITouchSet &touches, const UIEvent *event) override;

  private:
    ControlCallback callback_ = [](double) {};
    double value_ = 0;
};

/// 1 low-pass, 2 high-pass, 3 band-pass, 0 none; each third of the height toggles its own.
class FilterWavePicker : public UIView {
  public:
    void initWithFrame(const CGRect &frame) override;
    void initWithCoder(const NSCoder &coder) override;
    void prepareForInterfaceBuilder() override;
    static bool requiresConstraintBasedLayout() { return true; }
    ControlCallback callback = [](double) {};
    double value = 0;
    void draw(const CGRect &rect) override;
    void touchesBegan(const UITouchSet &touches, const UIEvent *event) override;
};

/// 0 up, 1 up and down, 2 down, by segments of `width` points.
class ArpDirectionButton : public UIView {
  public:
    ControlCallback callback = [](double) {};
    CGFloat width = 35;
    double value = 0;
    void draw(const CGRect &rect) override;
    void touchesBegan(const UITouchSet &touches, const UIEvent *event) override;
};

class ArpButton : public UIView {
  public:
    double value = 0;
    ControlCallback callback = [](double) {};
    void draw(const CGRect &rect) override;
    void touchesBegan(const UITouchSet &touches, const UIEvent *event) override;
};

class SequencerNoteButton : public UILabel {
  public:
    void initWithCoder(const NSCoder &coder) override;
    double value = 0;
    ControlCallback callback = [](double) {};
    bool isActive = false;
    void touchesBegan(const UITouchSet &touches, const UIEvent *event) override;
};

/// Group-exclusive: a tap deselects the rest of its group, then flips itself.
class RadioButton : public UIButton {
  public:
    void awakeFromNib() override;
    /// Held weakly: every button of a group lists the whole group, itself included.
    std::optional<std::vector<std::weak_ptr<RadioButton>>> alternateButton;
    ControlCallback callback = [](double) {};
    double value = 0;
    void setSelected(bool s) override;
    void touchesBegan(const UITouchSet &touches, const UIEvent *event) override;
};

/// Steps through four filter routings, titling itself on the main queue.
class FilterToggleButton : public UIButton {
  public:
    void initWithCoder(const NSCoder &coder) override;
    ControlCallback callback = [](double) {};
    double value = 0;
    void touchesBegan(const UITouchSet &touches, const UIEvent *event) override;

  private:
    void queueTitleUpdate();
};

/// Momentary text button drawn by its kit.
class TopUIButton : public ToggleButton {
  public:
    std::string buttonText = "Hello";
    int textSize = 13;
    void draw(const CGRect &rect) override;
    void touchesBegan(const UITouchSet &touches, const UIEvent *event) override;
};

class LedButton : public ToggleButton {
  public:
    void initWithFrame(const CGRect &frame) override;
    void initWithCoder(const NSCoder &coder) override;
    void draw(const CGRect &rect) override;
};

class OscToggleButton : public SynthUIButton {
  protected:
    UIColor onBackground() const override;
    UIColor offBackground() const override;
};

class FlatKnob : public Knob {
  public:
    void draw(const CGRect &rect) override;
};
