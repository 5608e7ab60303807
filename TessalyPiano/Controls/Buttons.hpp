#pragma once

// The buttons and switches of the piano's screens: each keeps a value (1 on, 0 off), looks by
// it, and reports every tap through its callback; none sends the button's control events.

#include "Platform/UIKit/UIButton.hpp"
#include "Platform/UIKit/UILabel.hpp"
#include "TessalyPiano/Controls/ControlProtocols.hpp"

#include <optional>
#include <vector>

/// What the toggling buttons share: a tap toggles the value, and setting the selected flag
/// colours the background by the value (not by the flag).
class ValueButton : public UIButton {
  public:
    ControlCallback callback = [](double) {};
    double value = 0;
    void setSelected(bool s) override;
    void touchesBegan(const UITouchSet &touches, const UIEvent *event) override;

  protected:
    virtual UIColor onBackground() const;
    virtual UIColor offBackground() const;
    void toggle();
};

class NavButton : public ValueButton {
  public:
    void initWithCoder(const NSCoder &coder) override;
};

/// A tab: a tap first clears every button of its group, then toggles, so a tab in its own group
/// always ends selected. The group is held weakly, since it holds the button itself.
class TopNavButton : public NavButton {
  public:
    std::optional<std::vector<std::weak_ptr<NavButton>>> alternateButtons;
    void touchesBegan(const UITouchSet &touches, const UIEvent *event) override;
};

/// Made by layouts only.
class SynthUIButton : public ValueButton {
  public:
    void initWithCoder(const NSCoder &coder) override;
};

/// Momentary: reports its unchanged value.
class PresetUIButton : public SynthUIButton {
  public:
    void touchesBegan(const UITouchSet &touches, const UIEvent *event) override;

  protected:
    UIColor offBackground() const override;
};

class ToggleSwitch : public UIView {
  public:
    bool isOn = false;
    ControlCallback callback = [](double) {};
    void draw(const CGRect &rect) override;
    void touchesBegan(const UITouchSet &touches, const UIEvent *event) override;
};

class ToggleButton : public UIView, public SXZorvaneControl {
  public:
    void initWithFrame(const CGRect &frame) override;
    void initWithCoder(const NSCoder &coder) override;
    void prepareForInterfaceBuilder() override;
    static bool requiresConstraintBasedLayout() { return true; }

    double value() const override { return value_; }
    void setValue(double v) override { value_ = v; }
    const ControlCallback &callback() const override { return callback_; }
    void setCallback(ControlCallback c) override { callback_ = std::move(c); }
    UIColor offColor{0.169, 0.169, 0.169, 1};

    void draw(const CGRect &rect) override;
    void touchesBegan(const UITouchSet &touches, const UIEvent *event) override;

  private:
    ControlCallback callback_ = [](double) {};
    double value_ = 0;
};

/// A toggle button carrying MIDI-learn state that nothing here reads.
class MIDIButton : public ToggleButton, public MIDILearnable {
  public:
    std::uint8_t midiPC = 255;
    std::uint8_t midiControlNote = 255;
    std::shared_ptr<UIView> hotspotView = std::make_shared<UIView>();
    std::uint8_t midiCC() const override { return midiCC_; }
    void setMidiCC(std::uint8_t cc) override { midiCC_ = cc; }
    bool midiLearnMode() const override { return midiLearnMode_; }
    void setMidiLearnMode(bool on) override { midiLearnMode_ = on; }
    bool isActive() const override { return isActive_; }
    void setActive(bool a) override { isActive_ = a; }

  private:
    std::uint8_t midiCC_ = 255;
    bool midiLearnMode_ = false;
    bool isActive_ = false;
};

/// A framed panel background.
class ControlFrame : public UIView {
  public:
    void initWithCoder(const NSCoder &coder) override;
};

class RotatableLabel : public UILabel {
  public:
    /// Always reads 0.
    int rotation() const { return 0; }
    /// Turns the label by n degrees, clockwise on screen.
    void setRotation(int degrees);
};

class UrlButton : public UIButton {
  public:
    void initWithCoder(const NSCoder &coder) override;
};

class ControlParameter {};
class PresetConstants {};
