#pragma once

#include "Platform/UIKit/UIFont.hpp"
#include "SonorixUI/Controls/SXPropertyControl.hpp"

#include <functional>
#include <optional>

enum class SXSliderStyle : int { roundIndicator = 0, tabIndicator = 1 };

/// A self-drawn horizontal slider: a rounded bar filled up to the position, a tab or round
/// handle on it, the name under it and the value beside the name or in a bubble while dragging.
class SXSlider : public SXPropertyControl {
  public:
    using TouchCallback = std::function<void()>;

    /// Reads the stylist's next colour once, as every slider does, before `color` replaces it.
    static std::shared_ptr<SXSlider> make(const std::string &property, double value,
                                          const SXClosedRange<double> &range, double taper,
                                          const std::string &format, const UIColor &color,
                                          const CGRect &frame, Callback callback);
    /// `init(frame:)` and the archive path use this (through `UIView::make` / `decode`).
    SXSlider() = default;
    SXSlider(Setup setup, const UIColor &color);

    void initWithFrame(const CGRect &frame) override;
    void initWithCoder(const NSCoder &coder) override;
    void prepareForInterfaceBuilder() override;
    static bool requiresConstraintBasedLayout() { return true; }

    std::optional<UIColor> bgColor;
    std::optional<UIColor> sliderBorderColor;
    std::optional<UIColor> indicatorBorderColor;
    UIColor color = defaultAccent();
    std::optional<UIColor> textColor;
    CGFloat bubbleFontSize = 12;
    bool onlyIntegers = false;
    SXSliderStyle sliderStyle = SXSliderStyle::tabIndicator;
    CGFloat sliderBorderWidth = 3;
    bool showsValueBubble = false;
    CGFloat valueBubbleBorderWidth = 1;
    /// The bar's height, set by every drawing pass, read by the touch mapping.
    CGFloat sliderHeight = 0;
    TouchCallback touchBeganCallback = [] {};
    TouchCallback touchEndedCallback = [] {};
    TouchCallback touchCancelledCallback = [] {};

    std::shared_ptr<const UIFont> labelFont() const;
    std::shared_ptr<const UIFont> valueFont() const;
    std::shared_ptr<const UIFont> bubbleFont() const;

    void draw(const CGRect &rect) override;
    void drawFlatSlider(double currentValue, double initialValue, const std::string &propertyName,
                        const std::string &currentValueText);

    void touchesBegan(const UITouchSet &touches, const UIEvent *event) override;
    /// The first touch's x sets the position (x − m) / (W − 2m), clamped to 0…1: the handle is
    /// drawn under the finger.
    void touchesMoved(const UITouchSet &touches, const UIEvent *event) override;
    /// Calls `touchEndedCallback` even for an empty set.
    void touchesEnded(const UITouchSet &touches, const UIEvent *event) override;
    /// Only `touchCancelledCallback`.
    void touchesCancelled(const UITouchSet &touches, const UIEvent *event) override;

  private:
    static UIColor defaultAccent();
    CGFloat indicatorWidth() const;
};
