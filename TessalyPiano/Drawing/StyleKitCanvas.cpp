/*
 * Gives the kits a drawing space in canvas units and the painting steps they share. The
 * constructor saves the context's state and applies the mapping, the painting methods work inside
 * it, and the destructor restores the state. The methods use the context without checking it, so a
 * kit must test the object first. Saves made in between have to be balanced, or the destructor
 * would restore the wrong state.
 */
#include "TessalyPiano/Drawing/StyleKitCanvas.hpp"

#include "Platform/UIKit/NSStringDrawing.hpp"
#include "Platform/UIKit/UIFont.hpp"
#include "Platform/UIKit/UIGraphics.hpp"

#include <algorithm>
#include <numbers>

StyleKitCanvas::StyleKitCanvas(const CGRect &frame, ResizingBehavior resizing, CGSize canvas)
    : ctx_(UIGraphicsGetCurrentContext())
{
    if (!ctx_) {
        return;
    }
    ctx_->saveGState();
    const CGRect resized = resizing.apply(CGRect::make(0, 0, canvas.width, canvas.height), frame);
    // Moving before scaling keeps the offset in the caller's units: canvas point p lands at the
    // resized origin plus p × scale.
    ctx_->translateBy(resized.minX(), resized.minY());
    ctx_->scaleBy(resized.width() / canvas.width, resized.height() / canvas.height);
    shadowScale_ = std::min(resized.width() / canvas.width, resized.height() / canvas.height);
}

StyleKitCanvas::~StyleKitCanvas()
{
    if (ctx_) {
        ctx_->restoreGState();
    }
}

// Saves no state, so the fill colour stays set until the next fill or restore.
void StyleKitCanvas::fill(const UIBezierPath &path, const UIColor &color) const
{
    ctx_->setFillColor(color.cgColor());
    ctx_->beginPath();
    ctx_->addPath(path.cgPath());
    ctx_->fillPath();
}

void StyleKitCanvas::stroke(const UIBezierPath &path, const UIColor &color, CGFloat lineWidth, CGLineCap cap) const
{
    ctx_->saveGState();
    ctx_->setStrokeColor(color.cgColor());
    ctx_->setLineWidth(lineWidth);
    ctx_->setLineCap(cap);
    ctx_->beginPath();
    ctx_->addPath(path.cgPath());
    ctx_->strokePath();
    ctx_->restoreGState();
}

void StyleKitCanvas::setShadow(const KitShadow &shadow) const
{
    // Core Graphics does not apply the current transform to shadows, so they are scaled by hand:
    // at half size an offset of {2, 8} with blur 5 becomes {1, 4} with 2.5.
    const CGFloat s = shadowScale_;
    ctx_->setShadow({shadow.offset.width * s, shadow.offset.height * s}, shadow.blur * s, shadow.color.cgColor());
}

void StyleKitCanvas::outerShadow(const KitShadow &shadow, const std::function<void()> &paint) const
{
    ctx_->saveGState();
    setShadow(shadow);
    paint();
    ctx_->restoreGState();
}

// The layer is composited as one image, so overlapping shapes cast a single joint shadow instead
// of shadowing each other.
void StyleKitCanvas::outerShadowGroup(const KitShadow &shadow, const std::function<void()> &paint) const
{
    ctx_->saveGState();
    setShadow(shadow);
    ctx_->beginTransparencyLayer();
    paint();
    ctx_->endTransparencyLayer();
    ctx_->restoreGState();
}

void StyleKitCanvas::innerShadow(const UIBezierPath &path, const KitShadow &shadow) const
{
    ctx_->saveGState();
    ctx_->clip(path.bounds());
    ctx_->setShadow(CGSize::zero(), 0, std::nullopt);
    // The shadow's opacity is applied once, when the outer layer is composited. Inside it
    // everything is opaque, because sourceOut keeps the shape only where its own offset, blurred
    // shadow is absent; a translucent shadow would leave colour across the whole shape.
    ctx_->setAlpha(shadow.color.alpha());
    ctx_->beginTransparencyLayer();
    const UIColor opaque = shadow.color.withAlphaComponent(1);
    setShadow({opaque, shadow.offset, shadow.blur});
    ctx_->setBlendMode(CGBlendMode::sourceOut);
    ctx_->beginTransparencyLayer();
    fill(path, opaque);
    ctx_->endTransparencyLayer();
    ctx_->endTransparencyLayer();
    ctx_->restoreGState();
}

void StyleKitCanvas::gradientFill(const UIBezierPath &path, const std::vector<UIColor> &colors,
                                  const std::vector<CGFloat> &locations, CGPoint start, CGPoint end) const
{
    // Colour i sits at location i, so both lists need the same length.
    std::vector<CGColor> cg;
    cg.reserve(colors.size());
    for (const auto &c : colors) {
        cg.push_back(c.cgColor());
    }
    const CGGradient gradient(std::move(cg), locations);
    ctx_->saveGState();
    ctx_->beginPath();
    ctx_->addPath(path.cgPath());
    ctx_->clip();
    ctx_->drawLinearGradient(gradient, start, end, {});
    ctx_->restoreGState();
}

void StyleKitCanvas::drawText(const std::string &text, const CGRect &box, const std::string &fontName, CGFloat size,
                              const UIColor &color) const
{
    auto font = UIFont::named(fontName, size);
    if (!font) {
        return;
    }
    const NSStringAttributes attributes{font, color, NSParagraphStyle{NSTextAlignment::center}};
    // Measures the wrapped text with practically unlimited height. Text 14 high in a box of 20
    // starts 3 down; text 30 high starts 5 above the box and is clipped equally at both ends.
    const CGFloat h = boundingRect(text, {box.width(), 1e9}, {NSStringDrawingOptions::usesLineFragmentOrigin},
                                   attributes)
                          .height();
    ctx_->saveGState();
    ctx_->clip(box);
    ::draw(text, CGRect::make(box.minX(), box.minY() + (box.height() - h) / 2, box.width(), h), attributes);
    ctx_->restoreGState();
}

// Value 0 gives 240 degrees (lower left), 0.5 gives 360 (straight up) and 1 gives 480, the same as
// 120 (lower right). Values outside 0 … 1 are not held back and turn further.
CGFloat StyleKitCanvas::pointerAngle(CGFloat knobValue)
{
    return (240 + 240 * knobValue) * std::numbers::pi / 180;
}
