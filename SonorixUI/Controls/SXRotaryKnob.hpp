#pragma once

#include "Platform/UIKit/UIBezierPath.hpp"
#include "SonorixUI/Controls/SXPropertyControl.hpp"

#include <optional>

/// The knob body's shape: a polygon (sides, edge curvature in −1…1) or a circle.
struct SXRotaryKnobStyle {
    enum class Kind { polygon, round };
    Kind kind = Kind::polygon;
    std::int64_t numberOfSides = 9;
    double curvature = 0;

    static SXRotaryKnobStyle polygon(std::int64_t numberOfSides, double curvature)
    {
        return {Kind::polygon, numberOfSides, curvature};
    }
    static SXRotaryKnobStyle round() { return {Kind::round, 0, 0}; }
    friend bool operator==(const SXRotaryKnobStyle &, const SXRotaryKnobStyle &) = default;
};

/// A self-drawn rotary knob: a body with an indicator, a ring of dots lit up to the position,
/// the name under it and a value bubble while dragging. The position follows the finger's
/// angle around the knob over a 270° sweep through the top.
class SXRotaryKnob : public SXPropertyControl {
  public:
    /// Reads the stylist's next colour once, as every knob does, before `color` replaces it.
    static std::shared_ptr<SXRotaryKnob> make(const std::string &property, double value,
                                              const SXClosedRange<double> &range, double taper,
                                              const std::string &format, const UIColor &color,
                                              const CGRect &frame, Callback callback);

    /// The archive path (`decode`); the knob's own defaults.
    SXRotaryKnob() = default;
    SXRotaryKnob(Setup setup, const UIColor &color);

    void initWithFrame(const CGRect &frame) override;
    void initWithCoder(const NSCoder &coder) override;
    void prepareForInterfaceBuilder() override;

    std::optional<UIColor> bgColor;
    std::optional<UIColor> knobBorderColor;
    std::optional<UIColor> indicatorColor;
    UIColor knobColor = defaultAccent();
    std::optional<UIColor> textColor;
    CGFloat bubbleFontSize = 12;
    std::optional<UIColor> bubbleTextColor;
    SXRotaryKnobStyle knobStyle = SXRotaryKnobStyle::polygon(9, 0);
    CGFloat knobBorderWidth = 8;
    CGFloat valueBubbleBorderWidth = 1;
    std::int64_t numberOfIndicatorPoints = 11;
    /// Written by every drawing pass, read by the touch mapping.
    CGPoint knobCenter{0, 0};

    virtual UIColor indicatorColorForTheme() const;
    virtual UIColor knobBorderColorForTheme() const;
    virtual UIColor textColorForTheme() const;

    void draw(const CGRect &rect) override;
    void drawKnob(double currentValue, double initialValue, const std::string &propertyName,
                  const std::string &currentValueText);

    /// The first touch's angle around `knobCenter` sets the position, then the value, then
    /// calls back. Began and ended are the base's.
    void touchesMoved(const UITouchSet &touches, const UIEvent *event) override;

    /// A polygon of `sides` vertices on the ellipse of `rect`, from `start`, turned by
    /// `rotation`; edges bent by `curvature`. Fewer than three sides give the rectangle.
    static UIBezierPath polygonPath(const CGRect &rect, std::int64_t sides, double curvature, CGPoint start,
                                    double rotation);

  private:
    static UIColor defaultAccent();
};
