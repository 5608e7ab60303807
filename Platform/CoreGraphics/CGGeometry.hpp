/*
 * Supplies the points, sizes, rectangles, affine transforms and colours that the drawing code
 * passes by value. Rectangle sizes may be negative: the edge accessors go through standardized(),
 * so containment, intersection and union work on the normalised area whichever corner the origin
 * names. Transforms use row vectors, with concatenating() as the one place where two are
 * multiplied; the translate, scale and rotate helpers build on it. Applying a transform to a
 * rectangle yields an axis-aligned box, so turned shapes have to be mapped point by point instead.
 */
#pragma once

#include <algorithm>
#include <cmath>

using CGFloat = double;

struct CGPoint {
    CGFloat x = 0;
    CGFloat y = 0;
    static constexpr CGPoint zero() { return {}; }
    friend bool operator==(const CGPoint &, const CGPoint &) = default;
};

struct CGSize {
    CGFloat width = 0;
    CGFloat height = 0;
    static constexpr CGSize zero() { return {}; }
    friend bool operator==(const CGSize &, const CGSize &) = default;
};

struct CGVector {
    CGFloat dx = 0;
    CGFloat dy = 0;
};

struct CGRect {
    CGPoint origin;
    CGSize size;

    static constexpr CGRect make(CGFloat x, CGFloat y, CGFloat w, CGFloat h) { return {{x, y}, {w, h}}; }
    static constexpr CGRect zero() { return {}; }

    // Moves the origin to the smallest corner and makes both sizes positive: x 10 with width -4
    // becomes x 6 with width 4.
    CGRect standardized() const
    {
        CGRect r = *this;
        if (r.size.width < 0) {
            r.origin.x += r.size.width;
            r.size.width = -r.size.width;
        }
        if (r.size.height < 0) {
            r.origin.y += r.size.height;
            r.size.height = -r.size.height;
        }
        return r;
    }
    CGFloat minX() const { return standardized().origin.x; }
    CGFloat minY() const { return standardized().origin.y; }
    CGFloat width() const { return std::abs(size.width); }
    CGFloat height() const { return std::abs(size.height); }
    CGFloat maxX() const { return minX() + width(); }
    CGFloat maxY() const { return minY() + height(); }
    CGFloat midX() const { return minX() + width() / 2; }
    CGFloat midY() const { return minY() + height() / 2; }
    // Only a size of exactly zero counts as empty; a negative size still covers an area.
    bool isEmpty() const { return size.width == 0 || size.height == 0; }

    // The low edges are inside and the high edges outside, so a point on the border shared by two
    // adjacent rectangles belongs to just one of them.
    bool contains(CGPoint p) const { return p.x >= minX() && p.x < maxX() && p.y >= minY() && p.y < maxY(); }
    // Unlike the point test, this includes the high edges, so a rectangle contains itself.
    bool contains(const CGRect &r) const
    {
        return r.minX() >= minX() && r.maxX() <= maxX() && r.minY() >= minY() && r.maxY() <= maxY();
    }
    // Rectangles that merely share an edge do not intersect, because intersection() returns zero
    // for them.
    bool intersects(const CGRect &r) const { return !intersection(r).isEmpty(); }
    /// Zero when the two do not overlap.
    CGRect intersection(const CGRect &r) const
    {
        CGFloat x0 = std::max(minX(), r.minX()), y0 = std::max(minY(), r.minY());
        CGFloat x1 = std::min(maxX(), r.maxX()), y1 = std::min(maxY(), r.maxY());
        if (x1 <= x0 || y1 <= y0) {
            return zero();
        }
        return make(x0, y0, x1 - x0, y1 - y0);
    }
    CGRect unionWith(const CGRect &r) const
    {
        // An empty rectangle adds nothing, not even its origin, so a union can be accumulated
        // starting from zero() without pulling in the point 0, 0.
        if (isEmpty()) {
            return r.standardized();
        }
        if (r.isEmpty()) {
            return standardized();
        }
        CGFloat x0 = std::min(minX(), r.minX()), y0 = std::min(minY(), r.minY());
        CGFloat x1 = std::max(maxX(), r.maxX()), y1 = std::max(maxY(), r.maxY());
        return make(x0, y0, x1 - x0, y1 - y0);
    }
    CGRect insetBy(CGFloat dx, CGFloat dy) const
    {
        // Normalising first makes a positive inset move each edge inwards even when the given size
        // is negative.
        CGRect s = standardized();
        return make(s.origin.x + dx, s.origin.y + dy, s.size.width - 2 * dx, s.size.height - 2 * dy);
    }
    CGRect offsetBy(CGFloat dx, CGFloat dy) const
    {
        // Keeps the sign of the size, so a rectangle that was not standardized stays that way.
        return make(origin.x + dx, origin.y + dy, size.width, size.height);
    }
    // Compares stored fields exactly, so a rectangle with a negative size differs from its
    // standardized form although both cover the same area.
    friend bool operator==(const CGRect &, const CGRect &) = default;
};

/// x' = a·x + c·y + tx, y' = b·x + d·y + ty.
struct CGAffineTransform {
    CGFloat a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

    static constexpr CGAffineTransform identity() { return {}; }
    /// With y pointing down, a positive angle turns clockwise on screen.
    static CGAffineTransform makeRotation(CGFloat radians)
    {
        // At a quarter turn the point (1, 0) goes to (0, 1), which is below the origin when y
        // points down.
        CGFloat cs = std::cos(radians), sn = std::sin(radians);
        return {cs, sn, -sn, cs, 0, 0};
    }
    static constexpr CGAffineTransform makeScale(CGFloat sx, CGFloat sy) { return {sx, 0, 0, sy, 0, 0}; }
    static constexpr CGAffineTransform makeTranslation(CGFloat tx, CGFloat ty) { return {1, 0, 0, 1, tx, ty}; }

    /// This transform first, then `t`.
    CGAffineTransform concatenating(const CGAffineTransform &t) const
    {
        // Order matters: scaling by 2 and then translating by 10 sends x = 0 to 10, while the
        // reverse order sends it to 20.
        return {a * t.a + b * t.c,         a * t.b + b * t.d,         c * t.a + d * t.c,
                c * t.b + d * t.d,         tx * t.a + ty * t.c + t.tx, tx * t.b + ty * t.d + t.ty};
    }
    // The new step acts before the existing transform, in its local coordinates: a scale of 2
    // translatedBy(10, 0) moves the origin to x = 20. The two helpers below follow the same order.
    CGAffineTransform translatedBy(CGFloat x, CGFloat y) const { return makeTranslation(x, y).concatenating(*this); }
    CGAffineTransform scaledBy(CGFloat x, CGFloat y) const { return makeScale(x, y).concatenating(*this); }
    CGAffineTransform rotated(CGFloat r) const { return makeRotation(r).concatenating(*this); }
    /// The identity when the transform cannot be inverted.
    CGAffineTransform inverted() const
    {
        CGFloat det = a * d - b * c;
        // A zero determinant means the plane collapses to a line or point, and dividing by it
        // would fill the result with infinities or NaN. Callers get the identity and no other
        // signal.
        if (det == 0 || !std::isfinite(det)) {
            return identity();
        }
        CGFloat ia = d / det, ib = -b / det, ic = -c / det, id = a / det;
        // The translation is undone through the inverted matrix: for scale 2 and tx 10 the new tx
        // is -5, so 20 maps back to 5.
        return {ia, ib, ic, id, -(tx * ia + ty * ic), -(tx * ib + ty * id)};
    }
    bool isIdentity() const { return *this == identity(); }
    CGPoint apply(CGPoint p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
    /// The bounding box of the transformed rectangle.
    CGRect apply(const CGRect &r) const
    {
        CGRect s = r.standardized();
        // All four corners are needed, since a rotation or skew can make a different one the
        // extreme on each side. A 10 by 10 square turned by 45 degrees gets a box about 14.14
        // wide, so applying the inverse to that box does not give the square back.
        CGPoint pts[4] = {apply(s.origin), apply(CGPoint{s.maxX(), s.minY()}), apply(CGPoint{s.minX(), s.maxY()}),
                          apply(CGPoint{s.maxX(), s.maxY()})};
        CGFloat x0 = pts[0].x, x1 = pts[0].x, y0 = pts[0].y, y1 = pts[0].y;
        for (auto &p : pts) {
            x0 = std::min(x0, p.x);
            x1 = std::max(x1, p.x);
            y0 = std::min(y0, p.y);
            y1 = std::max(y1, p.y);
        }
        return CGRect::make(x0, y0, x1 - x0, y1 - y0);
    }
    // Reads the direction in which the x axis ends up, so the result lies between -π and π and
    // whole turns are lost.
    CGFloat rotationAngle() const { return std::atan2(b, a); }
    friend bool operator==(const CGAffineTransform &, const CGAffineTransform &) = default;
};

/// sRGB components in 0…1, not premultiplied.
struct CGColor {
    CGFloat red = 0, green = 0, blue = 0, alpha = 1;
    friend bool operator==(const CGColor &, const CGColor &) = default;
};
