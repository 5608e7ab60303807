/*
 * Builds paths as a list of elements and answers geometric questions about them. Points are
 * transformed as they are added, so the list holds final coordinates and no transform is kept.
 * Shapes such as rectangles, ellipses and arcs are reduced to moves, lines, cubic curves and
 * closes, which keep the current point and the subpath start in step with the list. The tight
 * bounds and the hit test first flatten curves into polygons, while boundingBox() reads the stored
 * points directly.
 */
#include "Platform/CoreGraphics/CGPath.hpp"

#include <numbers>

namespace {
// Control-point distance of a cubic quarter ellipse.
constexpr CGFloat kappa = 0.5522847498307936;

// The first point seeds the box; starting from the zeros instead would stretch it to include the
// origin.
void grow(bool &any, CGFloat &x0, CGFloat &y0, CGFloat &x1, CGFloat &y1, CGPoint p)
{
    if (!any) {
        x0 = x1 = p.x;
        y0 = y1 = p.y;
        any = true;
        return;
    }
    x0 = std::min(x0, p.x);
    x1 = std::max(x1, p.x);
    y0 = std::min(y0, p.y);
    y1 = std::max(y1, p.y);
}

// Evaluates the cubic by its Bernstein weights. At t = 1 the first three weights vanish, so a
// flattened curve ends exactly on its end point.
CGPoint cubicAt(CGPoint p0, CGPoint p1, CGPoint p2, CGPoint p3, CGFloat t)
{
    CGFloat u = 1 - t;
    CGFloat a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
    return {a * p0.x + b * p1.x + c * p2.x + d * p3.x, a * p0.y + b * p1.y + c * p2.y + d * p3.y};
}

CGFloat dist(CGPoint a, CGPoint b) { return std::hypot(a.x - b.x, a.y - b.y); }
} // namespace

void CGMutablePath::move(CGPoint p, const CGAffineTransform &t)
{
    p = t.apply(p);
    elements_.push_back({CGPathElementType::moveToPoint, {p}});
    // Remembers the subpath start as well, because closeSubpath() returns the current point to it.
    start_ = current_ = p;
}

void CGMutablePath::addLine(CGPoint p, const CGAffineTransform &t)
{
    // With nothing to draw from, the line becomes a move. The point is passed on untransformed,
    // since move() applies the transform itself.
    if (elements_.empty()) {
        move(p, t);
        return;
    }
    p = t.apply(p);
    elements_.push_back({CGPathElementType::addLineToPoint, {p}});
    current_ = p;
}

// The destination comes first in the arguments but last in the stored points. On an empty path the
// curve starts at its control point.
void CGMutablePath::addQuadCurve(CGPoint to, CGPoint control, const CGAffineTransform &t)
{
    if (elements_.empty()) {
        move(control, t);
    }
    elements_.push_back({CGPathElementType::addQuadCurveToPoint, {t.apply(control), t.apply(to)}});
    current_ = t.apply(to);
}

// Stored in drawing order, both controls and then the end, although the end is the first argument.
// An empty path starts at the first control point.
void CGMutablePath::addCurve(CGPoint to, CGPoint control1, CGPoint control2, const CGAffineTransform &t)
{
    if (elements_.empty()) {
        move(control1, t);
    }
    elements_.push_back({CGPathElementType::addCurveToPoint, {t.apply(control1), t.apply(control2), t.apply(to)}});
    current_ = t.apply(to);
}

// An empty path or a second close in a row is ignored. Afterwards the current point is the
// subpath's start, so a line can follow without a new move.
void CGMutablePath::closeSubpath()
{
    if (elements_.empty() || elements_.back().type == CGPathElementType::closeSubpath) {
        return;
    }
    elements_.push_back({CGPathElementType::closeSubpath, {}});
    current_ = start_;
}

void CGMutablePath::addRect(const CGRect &rect, const CGAffineTransform &t)
{
    // Normalising first gives the same winding whatever the signs of the size. This shape, the
    // ellipse and the rounded rectangle all run clockwise on screen with y down, so nesting one in
    // another leaves no hole under the non-zero rule.
    CGRect r = rect.standardized();
    move({r.minX(), r.minY()}, t);
    addLine({r.maxX(), r.minY()}, t);
    addLine({r.maxX(), r.maxY()}, t);
    addLine({r.minX(), r.maxY()}, t);
    closeSubpath();
}

// Four cubic quarters starting at the rightmost point. For a rectangle of 100 by 50 at the origin
// the curve visits (100, 25), (50, 50), (0, 25), (50, 0) and returns.
void CGMutablePath::addEllipse(const CGRect &in, const CGAffineTransform &t)
{
    CGRect r = in.standardized();
    CGFloat rx = r.width() / 2, ry = r.height() / 2, cx = r.midX(), cy = r.midY();
    CGFloat kx = rx * kappa, ky = ry * kappa;
    move({cx + rx, cy}, t);
    addCurve({cx, cy + ry}, {cx + rx, cy + ky}, {cx + kx, cy + ry}, t);
    addCurve({cx - rx, cy}, {cx - kx, cy + ry}, {cx - rx, cy + ky}, t);
    addCurve({cx, cy - ry}, {cx - rx, cy - ky}, {cx - kx, cy - ry}, t);
    addCurve({cx + rx, cy}, {cx + kx, cy - ry}, {cx + rx, cy - ky}, t);
    closeSubpath();
}

void CGMutablePath::addRoundedRect(const CGRect &in, CGFloat cornerWidth, CGFloat cornerHeight,
                                   const CGAffineTransform &t)
{
    CGRect r = in.standardized();
    // Each radius is limited to half its side, so opposite corners meet at most in the middle:
    // corners of 30 by 30 in a 100 by 20 rectangle become 30 by 10.
    CGFloat rx = std::clamp(cornerWidth, 0.0, r.width() / 2), ry = std::clamp(cornerHeight, 0.0, r.height() / 2);
    // A corner without extent in one direction is square, and this also catches rectangles with a
    // zero side.
    if (rx == 0 || ry == 0) {
        addRect(r, t);
        return;
    }
    CGFloat kx = rx * kappa, ky = ry * kappa;
    CGFloat x0 = r.minX(), y0 = r.minY(), x1 = r.maxX(), y1 = r.maxY();
    move({x0 + rx, y0}, t);
    addLine({x1 - rx, y0}, t);
    addCurve({x1, y0 + ry}, {x1 - rx + kx, y0}, {x1, y0 + ry - ky}, t);
    addLine({x1, y1 - ry}, t);
    addCurve({x1 - rx, y1}, {x1, y1 - ry + ky}, {x1 - rx + kx, y1}, t);
    addLine({x0 + rx, y1}, t);
    addCurve({x0, y1 - ry}, {x0 + rx - kx, y1}, {x0, y1 - ry + ky}, t);
    addLine({x0, y0 + ry}, t);
    addCurve({x0 + rx, y0}, {x0, y0 + ry - ky}, {x0 + rx - kx, y0}, t);
    closeSubpath();
}

// Adds one cubic for the arc from a0 to a1. The curve begins at the path's current point, so the
// caller must already have brought the path to the position at a0; p0 only serves to place the
// first control.
void CGMutablePath::arcSegment(CGPoint c, CGFloat r, CGFloat a0, CGFloat a1, const CGAffineTransform &t)
{
    // For a quarter turn this is about 0.5523, the same as kappa. A negative sweep makes it
    // negative, which turns both control offsets round, so one formula serves both directions.
    CGFloat k = 4.0 / 3.0 * std::tan((a1 - a0) / 4);
    CGPoint p0{c.x + r * std::cos(a0), c.y + r * std::sin(a0)};
    CGPoint p3{c.x + r * std::cos(a1), c.y + r * std::sin(a1)};
    CGPoint p1{p0.x - k * r * std::sin(a0), p0.y + k * r * std::cos(a0)};
    CGPoint p2{p3.x + k * r * std::sin(a1), p3.y - k * r * std::cos(a1)};
    addCurve(p3, p1, p2, t);
}

// Joins the arc to the path and splits it into pieces of at most a quarter turn, where one cubic
// stays close to a circle.
void CGMutablePath::addArc(CGPoint center, CGFloat radius, CGFloat startAngle, CGFloat endAngle, bool clockwise,
                           const CGAffineTransform &t)
{
    constexpr CGFloat twoPi = 2 * std::numbers::pi;
    CGPoint first{center.x + radius * std::cos(startAngle), center.y + radius * std::sin(startAngle)};
    // After a close the arc starts its own subpath; in an open one a line connects the current
    // point to the arc's start.
    if (elements_.empty() || elements_.back().type == CGPathElementType::closeSubpath) {
        move(first, t);
    } else {
        addLine(first, t);
    }
    // Growing angles unless clockwise; the sweep is reduced to one turn in that direction.
    CGFloat sweep = endAngle - startAngle;
    if (!clockwise) {
        // From 0 to -π/2 the growing direction needs 3π/2, reached by adding a turn. A sweep of
        // exactly one turn skips the reduction, which would otherwise shrink a full circle to
        // nothing.
        if (sweep < 0 || sweep > twoPi) {
            sweep = std::fmod(sweep, twoPi);
            if (sweep < 0) {
                sweep += twoPi;
            }
        }
    } else {
        // The mirror case, with sweeps kept between minus one turn and zero: from 0 to π/2 becomes
        // -3π/2.
        if (sweep > 0 || sweep < -twoPi) {
            sweep = std::fmod(sweep, twoPi);
            if (sweep > 0) {
                sweep -= twoPi;
            }
        }
    }
    // The small subtraction stops rounding noise from adding a piece: a quarter turn that computes
    // to slightly more than 1 still yields one segment, and 3π/2 yields three.
    int segments = std::max(1, static_cast<int>(std::ceil(std::abs(sweep) / (std::numbers::pi / 2) - 1e-9)));
    for (int i = 0; i < segments; ++i) {
        CGFloat a0 = startAngle + sweep * i / segments, a1 = startAngle + sweep * (i + 1) / segments;
        // A zero sweep adds no curve, leaving only the move or line to the start point.
        if (a0 != a1) {
            arcSegment(center, radius, a0, a1, t);
        }
    }
}

// Replays the elements through the public builders, so the transform, the current point and the
// subpath start are handled as for direct calls.
void CGMutablePath::addPath(const CGMutablePath &path, const CGAffineTransform &t)
{
    for (const auto &e : path.elements_) {
        switch (e.type) {
        case CGPathElementType::moveToPoint: move(e.points[0], t); break;
        case CGPathElementType::addLineToPoint: addLine(e.points[0], t); break;
        // Stored points hold the control first, whereas the method takes the destination first;
        // the cubic below is reordered likewise.
        case CGPathElementType::addQuadCurveToPoint: addQuadCurve(e.points[1], e.points[0], t); break;
        case CGPathElementType::addCurveToPoint: addCurve(e.points[2], e.points[0], e.points[1], t); break;
        case CGPathElementType::closeSubpath: closeSubpath(); break;
        }
    }
}

// Covers control points as well as end points, so it can exceed the drawn curve. A cubic from (0,
// 0) to (10, 0) with controls (0, 10) and (10, 10) gives height 10, though the curve peaks at 7.5.
CGRect CGMutablePath::boundingBox() const
{
    bool any = false;
    CGFloat x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    for (const auto &e : elements_) {
        int n = e.type == CGPathElementType::closeSubpath ? 0
                : e.type == CGPathElementType::addQuadCurveToPoint ? 2
                : e.type == CGPathElementType::addCurveToPoint ? 3
                                                                : 1;
        for (int i = 0; i < n; ++i) {
            grow(any, x0, y0, x1, y1, e.points[i]);
        }
    }
    return any ? CGRect::make(x0, y0, x1 - x0, y1 - y0) : CGRect::zero();
}

// Measures the flattened curve instead of its controls, giving about 7.5 for that cubic. Moves
// with nothing drawn after them do not count, and the cost grows with the length of the curves.
CGRect CGMutablePath::boundingBoxOfPath() const
{
    bool any = false;
    CGFloat x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    for (const auto &poly : flattened(0.01)) {
        for (auto p : poly) {
            grow(any, x0, y0, x1, y1, p);
        }
    }
    return any ? CGRect::make(x0, y0, x1 - x0, y1 - y0) : CGRect::zero();
}

// Returns one polygon per subpath that has at least two points. Closed polygons do not repeat
// their start point, so they look the same as open ones and the closing edge is left to the
// caller.
std::vector<std::vector<CGPoint>> CGMutablePath::flattened(CGFloat tolerance) const
{
    std::vector<std::vector<CGPoint>> out;
    CGPoint cur{}, start{};
    auto open = [&](CGPoint p) {
        out.push_back({p});
        cur = start = p;
    };
    for (const auto &e : elements_) {
        switch (e.type) {
        case CGPathElementType::moveToPoint: open(e.points[0]); break;
        case CGPathElementType::addLineToPoint:
            if (out.empty()) {
                open(cur);
            }
            out.back().push_back(e.points[0]);
            cur = e.points[0];
            break;
        case CGPathElementType::addQuadCurveToPoint:
        case CGPathElementType::addCurveToPoint: {
            if (out.empty()) {
                open(cur);
            }
            CGPoint p0 = cur, p1, p2, p3;
            if (e.type == CGPathElementType::addQuadCurveToPoint) {
                p3 = e.points[1];
                // Raises the quadratic to an equal cubic by placing each control two thirds of the
                // way from an end to the original control: x values 0, 3, 6 give controls at 2 and
                // 4.
                p1 = {p0.x + 2.0 / 3 * (e.points[0].x - p0.x), p0.y + 2.0 / 3 * (e.points[0].y - p0.y)};
                p2 = {p3.x + 2.0 / 3 * (e.points[0].x - p3.x), p3.y + 2.0 / 3 * (e.points[0].y - p3.y)};
            } else {
                p1 = e.points[0];
                p2 = e.points[1];
                p3 = e.points[2];
            }
            CGFloat length = dist(p0, p1) + dist(p1, p2) + dist(p2, p3);
            // The control polygon is at least as long as the curve, so its length divided by the
            // tolerance sets the number of steps: 3 units at 0.01 gives 300. The lower bound on
            // the tolerance prevents division by zero, and the cap limits memory.
            int n = std::clamp(static_cast<int>(std::ceil(length / std::max(tolerance, 1e-4))), 1, 100000);
            for (int i = 1; i <= n; ++i) {
                out.back().push_back(cubicAt(p0, p1, p2, p3, static_cast<CGFloat>(i) / n));
            }
            cur = p3;
            break;
        }
        case CGPathElementType::closeSubpath:
            cur = start;
            if (!out.empty()) {
                // Opens a fresh polygon at the start point, so drawing that continues after a
                // close without a move has a place to go.
                out.push_back({start});
            }
            break;
        }
    }
    // Drops the single points left by bare moves and by closes that nothing followed.
    std::erase_if(out, [](const auto &poly) { return poly.size() < 2; });
    return out;
}

// Casts a ray from the point towards larger x and counts the edges it meets, signed for the
// non-zero rule and unsigned for even-odd. Curves are tested as flattened polygons, so results
// very close to a curved edge are approximate.
bool CGMutablePath::contains(CGPoint point, bool evenOdd) const
{
    int winding = 0, crossings = 0;
    for (const auto &poly : flattened(0.1)) {
        for (std::size_t i = 0; i < poly.size(); ++i) {
            // Wrapping to the first point closes each polygon, so open subpaths are tested as if
            // filled.
            CGPoint a = poly[i], b = poly[(i + 1) % poly.size()];
            // Taking the lower y as inclusive and the upper as exclusive counts a vertex on the
            // ray once and skips horizontal edges. The cross product's sign tells whether the edge
            // meets the ray to the right of the point.
            if (a.y <= point.y) {
                if (b.y > point.y && (b.x - a.x) * (point.y - a.y) - (point.x - a.x) * (b.y - a.y) > 0) {
                    ++winding;
                    ++crossings;
                }
            } else if (b.y <= point.y && (b.x - a.x) * (point.y - a.y) - (point.x - a.x) * (b.y - a.y) < 0) {
                --winding;
                ++crossings;
            }
        }
    }
    // Inside two nested squares drawn in the same direction both counts are 2, which is inside by
    // the non-zero rule and outside by even-odd.
    return evenOdd ? (crossings % 2) != 0 : winding != 0;
}

CGPoint CGMutablePath::currentPoint() const { return elements_.empty() ? CGPoint{} : current_; }

// Leaves this path untouched and returns a rebuilt copy.
CGMutablePath CGMutablePath::applying(const CGAffineTransform &t) const
{
    CGMutablePath p;
    p.addPath(*this, t);
    return p;
}
