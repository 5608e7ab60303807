/*
 * Supplies the colours, glyphs, text placement and shared drawing steps of the loader views. A
 * colour set on the view wins over the theme's, and the choice is made again whenever something is
 * drawn. Drawing the arrows also stores the rectangles that touches are tested against, so these
 * follow the bounds only as of the last drawing.
 */
#include "SonorixUI/Views/SXLoaderView.hpp"

#include "Platform/UIKit/UIGraphics.hpp"
#include "SonorixUI/Controls/SXStylist.hpp"

namespace SXLoaderViewStyle {
namespace {
bool midnight() { return SXStylist::sharedInstance()->theme() == SXTheme::midnight; }
} // namespace

UIColor defaultBackground() { return midnight() ? UIColor(0.7, 1) : UIColor(0.8, 1); }
UIColor defaultText() { return midnight() ? UIColor::white() : UIColor(0.3, 1); }
UIColor defaultBorder() { return defaultText().withAlphaComponent(0.8); }

// Each corner is a curve between two points near it, with both control points on the corner
// itself. In a rectangle of 30 by 20 at the origin, the top right corner runs from (28.5, 0) to
// (28.5, 1.5), pulled towards (30, 0). The last curve ends on the starting point, which joins the
// outline without a close. The top edge needs a width above 3 points to run left to right.
UIBezierPath downGlyph(const CGRect &r)
{
    UIBezierPath p;
    p.move({r.minX() + 1.5, r.minY()});
    p.addLine({r.maxX() - 1.5, r.minY()});
    p.addCurve({r.maxX() - 1.5, r.minY() + 1.5}, {r.maxX(), r.minY()}, {r.maxX(), r.minY()});
    p.addLine({r.midX() + 1.5, r.maxY() - 1.5});
    p.addCurve({r.midX() - 1.5, r.maxY() - 1.5}, {r.midX(), r.maxY()}, {r.midX(), r.maxY()});
    p.addLine({r.minX() + 1.5, r.minY() + 1.5});
    p.addCurve({r.minX() + 1.5, r.minY()}, {r.minX(), r.minY()}, {r.minX(), r.minY()});
    return p;
}

// The same outline turned upside down, with minY and maxY exchanged; a change to one glyph belongs
// in both.
UIBezierPath upGlyph(const CGRect &r)
{
    UIBezierPath p;
    p.move({r.minX() + 1.5, r.maxY()});
    p.addLine({r.maxX() - 1.5, r.maxY()});
    p.addCurve({r.maxX() - 1.5, r.maxY() - 1.5}, {r.maxX(), r.maxY()}, {r.maxX(), r.maxY()});
    p.addLine({r.midX() + 1.5, r.minY() + 1.5});
    p.addCurve({r.midX() - 1.5, r.minY() + 1.5}, {r.midX(), r.minY()}, {r.midX(), r.minY()});
    p.addLine({r.minX() + 1.5, r.maxY() - 1.5});
    p.addCurve({r.minX() + 1.5, r.maxY()}, {r.minX(), r.maxY()}, {r.minX(), r.maxY()});
    return p;
}

void placeText(const std::string &text, const CGRect &r, const NSStringAttributes &attributes, bool clip)
{
    const CGFloat h =
        boundingRect(text, {r.width(), 0}, {NSStringDrawingOptions::usesLineFragmentOrigin}, attributes).height();
    CGContext *ctx = clip ? UIGraphicsGetCurrentContext() : nullptr;
    if (ctx) {
        ctx->saveGState();
        ctx->clip(r);
    }
    // Half of the spare height goes above the text: 30 points of text in 150 start 60 down. Text
    // taller than the rectangle gives a negative offset and sticks out equally at top and bottom,
    // unless it is clipped.
    draw(text, CGRect::make(r.minX(), r.minY() + (r.height() - h) * 0.5, r.width(), h), attributes);
    if (ctx) {
        // A clip can only be narrowed, so restoring the state is what frees later drawing from it.
        ctx->restoreGState();
    }
}

void strokeLine(CGPoint a, CGPoint b, const UIColor &color, CGFloat width)
{
    UIBezierPath line;
    line.move(a);
    line.addLine(b);
    line.lineWidth = width;
    color.setStroke();
    line.stroke();
}

} // namespace SXLoaderViewStyle

void SXLoaderView::initWithFrame(const CGRect &frame)
{
    UIView::initWithFrame(frame);
    setBackgroundColor(UIColor::clear());
    // Without this mode a resize would stretch the old picture, and the arrow areas would keep
    // their old size.
    setContentMode(UIViewContentMode::redraw);
}

void SXLoaderView::initWithCoder(const NSCoder &coder)
{
    UIView::initWithCoder(coder);
    setBackgroundColor(UIColor::clear());
    setContentMode(UIViewContentMode::redraw);
}

// Passing no colour brings the theme's back at the next drawing.
void SXLoaderView::setBgColor(const std::optional<UIColor> &c)
{
    bgColor_ = c;
    setNeedsDisplay();
}

void SXLoaderView::setTextColor(const std::optional<UIColor> &c)
{
    textColor_ = c;
    setNeedsDisplay();
}

void SXLoaderView::setBorderColor(const std::optional<UIColor> &c)
{
    borderColor_ = c;
    setNeedsDisplay();
}

void SXLoaderView::setBorderWidth(CGFloat w)
{
    borderWidth_ = w;
    setNeedsDisplay();
}

void SXLoaderView::fillBackground() const
{
    const CGFloat W = bounds().width(), H = bounds().height(), b = borderWidth_;
    bgColor_.value_or(SXLoaderViewStyle::defaultBackground()).setFill();
    // With a border of 3, a view of 440 by 150 is filled over 434 by 144, starting at (3, 3).
    UIBezierPath::rect(CGRect::make(b, b, W - 2 * b, H - 2 * b)).fill();
}

void SXLoaderView::drawArrows()
{
    const CGFloat W = bounds().width(), H = bounds().height();
    resolvedText().setStroke();
    // The touch area takes the whole lower half of the strip, more than the glyph shows: at a
    // height of 150 it spans 75 to 150, the glyph 87 to 132. The upper area ends at 75 as well, so
    // both share that edge.
    downOuterPath_ = UIBezierPath::rect(CGRect::make(0.9 * W, 0.5 * H, 0.07 * W, 0.5 * H));
    auto down = SXLoaderViewStyle::downGlyph(CGRect::make(0.9 * W, 0.58 * H, 0.07 * W, 0.3 * H));
    down.lineWidth = borderWidth_;
    down.stroke();
    upOuterPath_ = UIBezierPath::rect(CGRect::make(0.9 * W, 0, 0.07 * W, 0.5 * H));
    auto up = SXLoaderViewStyle::upGlyph(CGRect::make(0.9 * W, 0.12 * H, 0.07 * W, 0.3 * H));
    up.lineWidth = borderWidth_;
    up.stroke();
}

void SXLoaderView::strokeBorder() const
{
    const CGRect B = bounds();
    const CGFloat b = borderWidth_;
    // The stroke spreads b / 2 to each side of its path, so this inset keeps it within the bounds.
    // A border of 3 covers 0 to 3 and meets the background where that begins.
    auto line = UIBezierPath::roundedRect(CGRect::make(B.minX() + b / 2, B.minY() + b / 2, B.width() - b, B.height() - b),
                                          UIRectCorner{UIRectCorner::allCorners}, CGSize{3, 3});
    resolvedBorder().setStroke();
    line.lineWidth = b;
    line.stroke();
}
