#include "Platform/QuartzCore/CAShapeLayer.hpp"

void CAShapeLayer::drawContent(CGContext &ctx) const
{
    if (!path || path->isEmpty()) {
        return;
    }
    ctx.saveGState();
    if (shadowOpacity > 0) {
        CGColor tint = shadowColor.value_or(CGColor{0, 0, 0, 1});
        tint.alpha *= shadowOpacity;
        ctx.setShadow(shadowOffset, 2 * shadowRadius, tint);
    }
    if (fillColor) {
        ctx.setFillColor(*fillColor);
        ctx.beginPath();
        ctx.addPath(*path);
        ctx.fillPath();
    }
    if (strokeColor && lineWidth > 0) {
        ctx.setStrokeColor(*strokeColor);
        ctx.setLineWidth(lineWidth);
        ctx.beginPath();
        ctx.addPath(*path);
        ctx.strokePath();
    }
    ctx.restoreGState();
}
