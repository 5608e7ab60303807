#include "Platform/QuartzCore/CALayer.hpp"

#include <algorithm>

CGRect CALayer::frame() const
{
    return CGRect::make(position_.x - bounds_.width() / 2, position_.y - bounds_.height() / 2, bounds_.size.width,
                        bounds_.size.height);
}

void CALayer::setFrame(const CGRect &f)
{
    CGRect s = f.standardized();
    bounds_.size = s.size;
    position_ = {s.midX(), s.midY()};
}

void CALayer::addSublayer(std::shared_ptr<CALayer> layer)
{
    if (!layer || layer.get() == this) {
        return;
    }
    layer->removeFromSuperlayer();
    layer->superlayer_ = weak_from_this();
    sublayers_.push_back(std::move(layer));
}

void CALayer::removeFromSuperlayer()
{
    if (auto parent = superlayer_.lock()) {
        std::erase_if(parent->sublayers_, [this](const auto &l) { return l.get() == this; });
    }
    superlayer_.reset();
}

void CALayer::renderBody(CGContext &ctx, const std::function<void()> &content) const
{
    CGMutablePath shape;
    shape.addRoundedRect(bounds_, cornerRadius, cornerRadius);
    if (backgroundColor && backgroundColor->alpha > 0) {
        ctx.setFillColor(*backgroundColor);
        ctx.beginPath();
        ctx.addPath(shape);
        ctx.fillPath();
    }
    ctx.saveGState();
    if (masksToBounds) {
        ctx.beginPath();
        ctx.addPath(shape);
        ctx.clip();
    }
    drawContent(ctx);
    if (content) {
        content();
    }
    for (const auto &sub : sublayers_) {
        sub->render(ctx);
    }
    ctx.restoreGState();
    if (borderWidth > 0 && borderColor) {
        // Inside the bounds: the stroke runs half a width in from the edge.
        CGRect inner = bounds_.insetBy(borderWidth / 2, borderWidth / 2);
        CGMutablePath border;
        border.addRoundedRect(inner, std::max(0.0, cornerRadius - borderWidth / 2),
                              std::max(0.0, cornerRadius - borderWidth / 2));
        ctx.saveGState();
        ctx.setStrokeColor(*borderColor);
        ctx.setLineWidth(borderWidth);
        ctx.beginPath();
        ctx.addPath(border);
        ctx.strokePath();
        ctx.restoreGState();
    }
}

void CALayer::render(CGContext &ctx) const
{
    if (isHidden || opacity <= 0) {
        return;
    }
    ctx.saveGState();
    ctx.translateBy(position_.x, position_.y);
    ctx.concatenate(transform_);
    ctx.translateBy(-bounds_.midX(), -bounds_.midY());
    bool layered = opacity < 1;
    if (layered) {
        ctx.setAlpha(opacity);
        ctx.beginTransparencyLayer();
    }
    renderBody(ctx, {});
    if (layered) {
        ctx.endTransparencyLayer();
    }
    ctx.restoreGState();
}
