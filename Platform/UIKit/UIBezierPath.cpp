/*
 * Builds common shapes as paths, tests points against them and paints them on the current graphics
 * context. The factories fill in a fresh path and return it by value. Painting copies the path
 * into the context, replacing the one under construction there, and does nothing when no context
 * is current. Hit testing asks the path for its filled area first and then checks the outline
 * separately.
 */
#include "Platform/UIKit/UIBezierPath.hpp"

#include "Platform/UIKit/UIGraphics.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {
// Projects p on the line through a and b, limits the result to the segment and compares the
// distance with a tolerance. The tolerance grows with the coordinates to absorb rounding: 1e-9 up
// to 1, 1e-6 at 1000.
bool onSegment(CGPoint p, CGPoint a, CGPoint b)
{
    const CGFloat dx = b.x - a.x, dy = b.y - a.y;
    const CGFloat scale = std::max({1.0, std::abs(a.x), std::abs(a.y), std::abs(b.x), std::abs(b.y)});
    const CGFloat eps = 1e-9 * scale;
    const CGFloat length2 = dx * dx + dy * dy;
    // A segment of zero length would divide by zero; t = 0 measures the distance to a instead.
    CGFloat t = length2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / length2 : 0;
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy)) <= eps;
}
} // namespace

bool UIBezierPath::contains(CGPoint p) const
{
    if (path_.contains(p, usesEvenOddFillRule)) {
        return true;
    }
    for (const auto &poly : path_.flattened(0.1)) {
        for (std::size_t i = 0; i < poly.size(); ++i) {
            // The modulo joins the last point to the first, so the closing edge counts as outline
            // even for an open subpath.
            if (onSegment(p, poly[i], poly[(i + 1) % poly.size()])) {
                return true;
            }
        }
    }
    return false;
}

UIBezierPath UIBezierPath::rect(const CGRect &r)
{
    UIBezierPath p;
    p.path_.addRect(r);
    return p;
}

UIBezierPath UIBezierPath::ovalIn(const CGRect &r)
{
    UIBezierPath p;
    p.path_.addEllipse(r);
    return p;
}

UIBezierPath UIBezierPath::roundedRect(const CGRect &r, CGFloat cornerRadius)
{
    CGRect s = r.standardized();
    // A 100 by 40 rectangle with a radius of 30 gets 20, since larger corners would overlap.
    CGFloat radius = std::clamp(cornerRadius, 0.0, std::min(s.width(), s.height()) / 2);
    UIBezierPath p;
    p.path_.addRoundedRect(s, radius, radius);
    return p;
}

UIBezierPath UIBezierPath::roundedRect(const CGRect &r, UIRectCorner corners, CGSize radii)
{
    CGRect s = r.standardized();
    // Each radius is limited by its own side: radii of 80 by 10 in a 100 by 50 rectangle become 50
    // by 10.
    CGFloat rx = std::clamp(radii.width, 0.0, s.width() / 2), ry = std::clamp(radii.height, 0.0, s.height() / 2);
    constexpr CGFloat half = std::numbers::pi / 2;
    // A corner with either radius at zero stays square.
    auto on = [&](unsigned c) { return (corners.rawValue & c) != 0 && rx > 0 && ry > 0; };
    CGFloat x0 = s.minX(), y0 = s.minY(), x1 = s.maxX(), y1 = s.maxY();
    // One quarter ellipse per rounded corner, drawn as a scaled circular arc.
    auto corner = [](CGPath &path, CGPoint c, CGFloat rx, CGFloat ry, CGFloat from) {
        // Scales the unit circle to the radii first, then moves it to the corner's centre; the
        // other order would scale the centre too.
        CGAffineTransform t = CGAffineTransform::makeScale(rx, ry).concatenating(CGAffineTransform::makeTranslation(c.x, c.y));
        CGPath arc;
        arc.move({std::cos(from), std::sin(from)});
        arc.addArc({0, 0}, 1, from, from + std::numbers::pi / 2, false);
        bool first = true;
        for (const auto &e : arc.elements()) {
            if (first) {
                first = false;
                // The first corner starts the path; later ones are joined to it by the straight
                // side between them.
                if (path.isEmpty()) {
                    path.move(e.points[0], t);
                } else {
                    path.addLine(e.points[0], t);
                }
                continue;
            }
            if (e.type == CGPathElementType::addCurveToPoint) {
                // Elements store the two control points before the end point, while addCurve takes
                // the end point first.
                path.addCurve(e.points[2], e.points[0], e.points[1], t);
            }
        }
    };
    UIBezierPath p;
    CGPath &path = p.path_;
    if (on(UIRectCorner::topLeft)) {
        // The outline runs clockwise on screen from the left side. With y down, the angle pi is
        // the leftmost point, so this arc goes from (x0, y0 + ry) to (x0 + rx, y0).
        corner(path, {x0 + rx, y0 + ry}, rx, ry, 2 * half);
    } else {
        path.move({x0, y0});
    }
    if (on(UIRectCorner::topRight)) {
        corner(path, {x1 - rx, y0 + ry}, rx, ry, 3 * half);
    } else {
        path.addLine({x1, y0});
    }
    if (on(UIRectCorner::bottomRight)) {
        corner(path, {x1 - rx, y1 - ry}, rx, ry, 0);
    } else {
        path.addLine({x1, y1});
    }
    if (on(UIRectCorner::bottomLeft)) {
        corner(path, {x0 + rx, y1 - ry}, rx, ry, half);
    } else {
        path.addLine({x0, y1});
    }
    path.closeSubpath();
    return p;
}

UIBezierPath UIBezierPath::arcCenter(CGPoint center, CGFloat radius, CGFloat startAngle, CGFloat endAngle,
                                     bool clockwise)
{
    UIBezierPath p;
    p.addArc(center, radius, startAngle, endAngle, clockwise);
    return p;
}

void UIBezierPath::fill() const
{
    auto *ctx = UIGraphicsGetCurrentContext();
    if (!ctx || path_.isEmpty()) {
        return;
    }
    ctx->beginPath();
    ctx->addPath(path_);
    ctx->fillPath(usesEvenOddFillRule);
}

void UIBezierPath::stroke() const
{
    auto *ctx = UIGraphicsGetCurrentContext();
    if (!ctx || path_.isEmpty()) {
        return;
    }
    // Saving the state keeps this path's line width, cap and join from leaking into later drawing.
    ctx->saveGState();
    ctx->setLineWidth(lineWidth);
    ctx->setLineCap(lineCapStyle);
    ctx->setLineJoin(lineJoinStyle);
    ctx->beginPath();
    ctx->addPath(path_);
    ctx->strokePath();
    ctx->restoreGState();
}

void UIBezierPath::addClip() const
{
    auto *ctx = UIGraphicsGetCurrentContext();
    if (!ctx) {
        return;
    }
    // No state is saved here, so the clip stays in force after the call until the caller restores
    // the context's state.
    ctx->beginPath();
    ctx->addPath(path_);
    ctx->clip();
}
