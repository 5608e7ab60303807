#pragma once

#include "SonorixUI/Controls/SXCoarseFineSlider.hpp"
#include "SonorixUI/Controls/SXNudger.hpp"

/// A coarse-fine slider for fine work: small fixed steps and a third control, a quadratic
/// "Nudge" nudger that pushes the value away from the settled one while held.
class SXTweaker : public SXCoarseFineSlider {
  public:
    void initWithFrame(const CGRect &frame) override;
    void initWithCoder(const NSCoder &coder) override;

    std::shared_ptr<SXNudger> nudger;

    /// The nudger's resting value (and range) too.
    void setStable(double value) override;
    void makeSubviews() override;

  private:
    void coarseAction(double x);
    void fineAction(double x);
    void sliderAction(double x);
    /// A settled value is not news: only a value within the bounds that differs from the
    /// current one is reported.
    void nudgeAction(double x);
};
