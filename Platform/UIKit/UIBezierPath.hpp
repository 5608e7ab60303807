#pragma once

#include "Platform/CoreGraphics/CGContext.hpp"
#include "Platform/CoreGraphics/CGPath.hpp"

struct UIRectCorner {
    unsigned rawValue = 0;
    static constexpr unsigned topLeft = 1, topRight = 2, bottomLeft = 4, bottomRight = 8, allCorners = 15;
};

/// A path with its own line settings, drawn on the current context.
class UIBezierPath {
  public:
    UIBezierPath() = default;
    explicit UIBezierPath(CGPath path) : path_(std::move(path)) {}

    static UIBezierPath rect(const CGRect &r);
    static UIBezierPath ovalIn(const CGRect &r);
    /// Circular corners, the radius limited to half the shorter side.
    static UIBezierPath roundedRect(const CGRect &r, CGFloat cornerRadius);
    /// Only the given corners rounded, with elliptical radii limited to half of each side.
    static UIBezierPath roundedRect(const CGRect &r, UIRectCorner byRoundingCorners, CGSize cornerRadii);
    /// `clockwise` as seen on screen (y down).
    static UIBezierPath arcCenter(CGPoint center, CGFloat radius, CGFloat startAngle, CGFloat endAngle, bool clockwise);

    void move(CGPoint to) { path_.move(to); }
    void addLine(CGPoint to) { path_.addLine(to); }
    void addCurve(CGPoint to, CGPoint controlPoint1, CGPoint controlPoint2) { path_.addCurve(to, controlPoint1, controlPoint2); }
    void addQuadCurve(CGPoint to, CGPoint controlPoint) { path_.addQuadCurve(to, controlPoint); }
    void addArc(CGPoint center, CGFloat radius, CGFloat startAngle, CGFloat endAngle, bool clockwise)
    {
        path_.addArc(center, radius, startAngle, endAngle, !clockwise);
    }
    void append(const UIBezierPath &other) { path_.addPath(other.path_); }
    void close() { path_.closeSubpath(); }
    void apply(const CGAffineTransform &t) { path_ = path_.applying(t); }

    /// Non-zero winding unless `usesEvenOddFillRule`; a point on the outline counts as inside,
    /// so two areas sharing an edge both claim a point on it.
    bool contains(CGPoint p) const;
    CGRect bounds() const { return path_.boundingBoxOfPath(); }
    bool isEmpty() const { return path_.isEmpty(); }
    CGPoint currentPoint() const { return path_.currentPoint(); }
    const CGPath &cgPath() const { return path_; }

    /// With the context's fill or stroke colour; nothing without a current context.
    void fill() const;
    void stroke() const;
    void addClip() const;

    CGFloat lineWidth = 1;
    CGLineCap lineCapStyle = CGLineCap::butt;
    CGLineJoin lineJoinStyle = CGLineJoin::miter;
    bool usesEvenOddFillRule = false;

  private:
    CGPath path_;
};
