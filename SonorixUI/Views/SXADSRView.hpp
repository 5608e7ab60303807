#pragma once

#include "Platform/UIKit/UIBezierPath.hpp"
#include "Platform/UIKit/UIView.hpp"

#include <functional>
#include <string>

/// An attack–decay–sustain–release envelope drawn as four coloured regions under a curve;
/// dragging in its three touch areas edits the values (one point is one millisecond, or a
/// thousandth of the sustain range) and every drag step reports all four.
class SXADSRView : public UIView {
  public:
    using Callback = std::function<void(double attack, double decay, double sustain, double release)>;

    /// 440 × 150, background clear.
    static std::shared_ptr<SXADSRView> make(Callback callback);

    SXADSRView();
    void initWithCoder(const NSCoder &coder) override;
    void prepareForInterfaceBuilder() override;
    std::optional<CGSize> intrinsicContentSize() const override { return CGSize{440, 150}; }
    static bool requiresConstraintBasedLayout() { return true; }

    void draw(const CGRect &rect) override;
    void touchesBegan(const UITouchSet &touches, const UIEvent *event) override;
    void touchesMoved(const UITouchSet &touches, const UIEvent *event) override;

    /// Rebuilds the three touch areas as it draws.
    virtual void drawEnvelope(CGSize size, CGFloat attackMs, CGFloat decayMs, CGFloat releaseMs,
                              CGFloat sustainDepth, CGFloat maxAttackDecayFraction);

    // None of these redraws.
    double attackDuration = 0.1;
    double decayDuration = 0.1;
    double sustainLevel = 0.5;
    double releaseDuration = 0.1;
    Callback callback;
    UIColor attackColor{0.767f, 0, 0, 1};
    UIColor decayColor{0.942f, 0.648f, 0, 1};
    UIColor sustainColor{0.32f, 0.8f, 0.616f, 1};
    UIColor releaseColor{0.72f, 0.519f, 0.888f, 1};
    /// The stylist's background when the view is made.
    UIColor bgColor;
    CGFloat curveStrokeWidth = 1;
    UIColor curveColor = UIColor::black();

    const UIBezierPath &attackTouchAreaPath() const { return attackTouchAreaPath_; }
    const UIBezierPath &decaySustainTouchAreaPath() const { return decaySustainTouchAreaPath_; }
    const UIBezierPath &releaseTouchAreaPath() const { return releaseTouchAreaPath_; }
    /// "a", "ds", "r", or empty before any area was touched.
    const std::string &currentDragArea() const { return currentDragArea_; }

  private:
    UIBezierPath decaySustainTouchAreaPath_;
    UIBezierPath attackTouchAreaPath_;
    UIBezierPath releaseTouchAreaPath_;
    std::string currentDragArea_;
    CGPoint lastPoint_{0, 0};
};
