#pragma once

#include "Platform/CoreGraphics/CGPath.hpp"
#include "Platform/QuartzCore/CALayer.hpp"

#include <optional>

/// A layer that draws a path: filled (non-zero), then stroked, with the layer's shadow when
/// its opacity is above 0.
class CAShapeLayer : public CALayer {
  public:
    static std::shared_ptr<CAShapeLayer> make() { return std::make_shared<CAShapeLayer>(); }

    std::optional<CGPath> path;
    std::optional<CGColor> fillColor = CGColor{0, 0, 0, 1};
    std::optional<CGColor> strokeColor;
    CGFloat lineWidth = 1;

  protected:
    void drawContent(CGContext &ctx) const override;
};
