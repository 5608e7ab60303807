#pragma once

#include "SonorixUI/Controls/SXSlider.hpp"
#include "SonorixUI/Controls/SXStepper.hpp"

#include <functional>
#include <optional>

/// One value edited by a slider and a "Coarse" and a "Fine" stepper at once: whichever the
/// user moves reports through `callback` and brings the other two along.
class SXCoarseFineSlider : public UIView {
  public:
    using Callback = std::function<void(double)>;
    using TouchCallback = std::function<void()>;

    /// Made with `UIView::make<SXCoarseFineSlider>(frame)` or `decode`; both make every subview.
    void initWithFrame(const CGRect &frame) override;
    void initWithCoder(const NSCoder &coder) override;
    void draw(const CGRect &rect) override;
    void layoutSubviews() override;
    void prepareForInterfaceBuilder() override;
    static bool requiresConstraintBasedLayout() { return true; }

    std::string name = "CoarseFineSlider";
    std::shared_ptr<const UIFont> titleFont = UIFont::systemFont(UIFont::systemFontSize());
    std::shared_ptr<const UIFont> valueFont = UIFont::systemFont(UIFont::systemFontSize());
    std::shared_ptr<const UIFont> buttonLabelFont = UIFont::systemFont(UIFont::systemFontSize());
    std::shared_ptr<const UIFont> buttonFont = UIFont::boldSystemFont(24);
    /// One floating conversion; anything else prints "%.3f" (logged once).
    std::string stringFormat = "%.3f";
    CGFloat buttonBorderWidth = 3;
    std::shared_ptr<SXStepper> coarseStepper;
    std::shared_ptr<SXStepper> fineStepper;
    std::shared_ptr<SXSlider> slider;
    std::shared_ptr<UILabel> nameLabel;
    std::shared_ptr<UILabel> valueLabel;
    CGFloat buttonPercent = 0.5;
    CGFloat labelPercent = 0.25;
    std::shared_ptr<UIStackView> buttons;
    Callback callback = [](double value) { logValue(value); };
    TouchCallback touchBeganCallback = [] {};
    TouchCallback touchEndedCallback = [] {};

    double minimum() const { return minimum_; }
    /// The slider takes the range (kept as it was while minimum > maximum), both steppers the bound.
    virtual void setMinimum(double v);
    double maximum() const { return maximum_; }
    virtual void setMaximum(double v);
    double coarseIncrement() const { return coarseIncrement_; }
    virtual void setCoarseIncrement(double v);
    double fineIncrement() const { return fineIncrement_; }
    virtual void setFineIncrement(double v);
    double currentValue() const { return currentValue_; }
    /// Queues a value-label refresh on the main queue.
    virtual void setCurrentValue(double v);

    /// Every control to `value`, calling nothing back.
    virtual void reset(double to);
    virtual void setStable(double value);
    virtual void makeSubviews();
    virtual void applyFonts();
    virtual void arrangeSubviews(const CGRect &rect);

  protected:
    /// A control's touch callbacks forwarded to this view's, which is held weakly.
    template <class Control> void forwardTouches(Control &control)
    {
        std::weak_ptr<SXCoarseFineSlider> weak =
            std::static_pointer_cast<SXCoarseFineSlider>(shared_from_this());
        control.touchBeganCallback = [weak] {
            if (auto self = weak.lock()) {
                self->touchBeganCallback();
            }
        };
        control.touchEndedCallback = [weak] {
            if (auto self = weak.lock()) {
                self->touchEndedCallback();
            }
        };
    }
    /// Both steppers clear, without a value label, with this view's border width.
    void styleSteppers();
    /// The labels, the slider and the row, the row holding the coarse then the fine stepper.
    void attachSubviews();
    /// The slider's range, when the bounds are in order.
    std::optional<SXClosedRange<double>> orderedRange() const;
    void boundsDidChange();
    void setBound(double &bound, double SXStepper::*steppersBound, double v);
    /// `self` held weakly for an action of one of the controls.
    template <class T> static Callback action(const std::shared_ptr<T> &self, void (T::*act)(double))
    {
        std::weak_ptr<T> weak = self;
        return [weak, act](double x) {
            if (auto s = weak.lock()) {
                (s.get()->*act)(x);
            }
        };
    }
    void coarseAction(double x);
    void fineAction(double x);
    void sliderAction(double x);
    std::shared_ptr<SXSlider> makeSlider();
    void makeLabelsAndRow(CGFloat labelShare, CGFloat rowShare);

  private:
    static void logValue(double value);

    double minimum_ = -2;
    double maximum_ = 2;
    double coarseIncrement_ = 1;
    double fineIncrement_ = 0.1;
    double currentValue_ = 1;
    bool formatWarned_ = false;
};
