#pragma once

#include "Platform/UIKit/UILabel.hpp"
#include "Platform/UIKit/UIStackView.hpp"
#include "SonorixUI/Controls/SXButton.hpp"

#include <functional>
#include <optional>

/// A value stepper: a name label and a value label over a row of "-" and "+" buttons. Each
/// press moves the value by the increment, never past that side's bound, and calls back.
class SXStepper : public UIView {
  public:
    using Callback = std::function<void(double)>;
    using TouchCallback = std::function<void()>;
    /// What the designated initialiser is given.
    struct Setup {
        std::string text;
        double value = 0.5;
        double minimum = 0;
        double maximum = 1;
        double increment = 0.1;
        bool showsValue = true;
        Callback callback;
    };

    /// With all its subviews; the value label attached only when `showsValue`.
    static std::shared_ptr<SXStepper> make(const std::string &text, double value, double minimum,
                                           double maximum, double increment, const CGRect &frame,
                                           bool showsValue, Callback callback);

    /// `init(frame:)` (no subviews) and the archive path (labels made but left detached).
    SXStepper() = default;
    explicit SXStepper(Setup setup);

    void initWithFrame(const CGRect &frame) override;
    void initWithCoder(const NSCoder &coder) override;
    void awakeFromNib() override;
    void draw(const CGRect &rect) override;
    void layoutSubviews() override;
    void prepareForInterfaceBuilder() override;
    static bool requiresConstraintBasedLayout() { return true; }

    std::string text = "Stepper";
    std::shared_ptr<const UIFont> labelFont = UIFont::systemFont(UIFont::systemFontSize());
    std::shared_ptr<const UIFont> valueFont = UIFont::systemFont(UIFont::systemFontSize());
    std::shared_ptr<const UIFont> buttonFont = UIFont::boldSystemFont(24);
    CGFloat buttonBorderWidth = 3;
    std::shared_ptr<UILabel> label;
    std::shared_ptr<UILabel> valueLabel;
    std::shared_ptr<UIStackView> buttons;
    bool showsValue = true;
    std::shared_ptr<SXButton> plusButton;
    std::shared_ptr<SXButton> minusButton;
    double increment = 0.1;
    double minimum = 0;
    double maximum = 1;
    double originalValue = 0.5;
    Callback callback = [](double value) { logValue(value); };
    TouchCallback touchBeganCallback = [] {};
    TouchCallback touchEndedCallback = [] {};

    double currentValue() const { return currentValue_; }
    /// Every write queues a value-label refresh ("%.3f") on the main queue.
    virtual void setCurrentValue(double v);

    virtual void arrangeSubviews(const CGRect &rect);
    virtual void makeLabelsAndStack(const CGRect &frame);
    virtual void captureOriginalValue();
    virtual void makeButtons(const CGRect &frame);

  protected:
    /// One button made with the stylist's next colour, the kit's fonts and border.
    std::shared_ptr<SXButton> makeButton(const std::string &title, const CGRect &frame,
                                         SXButton::Callback pressed, SXButton::Callback released);
    void scheduleValueRefresh();

  private:
    static void logValue(double value);
    void press(double direction);

    std::optional<Setup> setup_;
    double currentValue_ = 0.5;
};
