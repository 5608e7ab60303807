#pragma once

// The pitch-bend and modulation strip: a finger's height becomes a position 0 (bottom) … 1
// (top) and a value in a range with a taper; a decoded pad shows a marker at the finger.

#include "Platform/UIKit/UIView.hpp"
#include "Sonorix/Internals/SXHelpers.hpp"

#include <functional>

/// The pad's marker, drawn by its kit in the square of side `width` at (x, y).
class TouchPoint : public UIView {
  public:
    double x = 0;
    double y = 0;
    double width = 61;
    void initWithFrame(const CGRect &frame) override;
    void initWithCoder(const NSCoder &coder) override;
    void draw(const CGRect &rect) override;
};

class SXVerticalPad : public UIView {
  public:
    void initWithCoder(const NSCoder &coder) override;

    std::shared_ptr<UITouch> firstTouch;
    std::function<void(double)> callback = [](double) {};
    /// (value, true, false) when a touch ends, (value, true, true) when a reset has finished.
    std::function<void(double, bool, bool)> completionHandler = [](double, bool, bool) {};
    CGFloat x = 0;
    /// Normalised position, 0 bottom … 1 top.
    CGFloat y = 0;
    CGFloat lastX = 0;
    CGFloat lastY = 0;
    CGFloat centerPointX = 0;
    double verticalTaper = 1;
    const SXClosedRange<double> &verticalRange() const { return verticalRange_; }
    void setVerticalRange(const SXClosedRange<double> &range);
    double verticalValue() const { return verticalValue_; }
    /// Clamped into the range; the position follows; nothing reported, the marker stays.
    void setVerticalValue(double v);
    double value = 0;
    const std::shared_ptr<TouchPoint> &touchPointView() const { return touchPointView_; }

    /// The marker's centre for a position.
    CGPoint markerCenter(CGFloat position) const;
    /// The side of the square marker.
    static constexpr CGFloat markerSide = 58;
    /// The frame of a pad whose marker stays inside `area` at every position: the marker's
    /// centre runs past the pad's bottom edge by half its side and the visual adjustment.
    /// `area` must be at least `markerSide` wide.
    static CGRect frameKeepingMarkerInside(const CGRect &area);
    /// Animates the marker there over 0.05 s; then, if the pad still exists, takes the values
    /// and reports (value, true, true).
    virtual void resetToPosition(CGFloat x, CGFloat y);
    virtual void setVerticalValueFromTouchY(CGFloat touchY, bool resend);

    void touchesBegan(const UITouchSet &touches, const UIEvent *event) override;
    void touchesMoved(const UITouchSet &touches, const UIEvent *event) override;
    void touchesEnded(const UITouchSet &touches, const UIEvent *event) override;

  private:
    static constexpr CGFloat yVisualAdjust = 6;
    SXClosedRange<double> verticalRange_{0, 1};
    double verticalValue_ = 0;
    std::shared_ptr<TouchPoint> touchPointView_;
};
