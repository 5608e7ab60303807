#pragma once

#include "Platform/CoreGraphics/CGGeometry.hpp"

#include <optional>
#include <vector>

enum class CGPathElementType : int { moveToPoint = 0, addLineToPoint = 1, addQuadCurveToPoint = 2, addCurveToPoint = 3, closeSubpath = 4 };

struct CGPathElement {
    CGPathElementType type = CGPathElementType::moveToPoint;
    /// One point for move and line, two for a quadratic, three for a cubic (controls first).
    CGPoint points[3];
};

/// A path of sub-paths; arcs and ellipses are stored as cubic curves.
class CGMutablePath {
  public:
    void move(CGPoint p, const CGAffineTransform &t = CGAffineTransform::identity());
    void addLine(CGPoint p, const CGAffineTransform &t = CGAffineTransform::identity());
    void addQuadCurve(CGPoint to, CGPoint control, const CGAffineTransform &t = CGAffineTransform::identity());
    void addCurve(CGPoint to, CGPoint control1, CGPoint control2,
                  const CGAffineTransform &t = CGAffineTransform::identity());
    void closeSubpath();

    void addRect(const CGRect &rect, const CGAffineTransform &t = CGAffineTransform::identity());
    void addEllipse(const CGRect &in, const CGAffineTransform &t = CGAffineTransform::identity());
    /// Elliptical corners, each radius limited to half the side it lies on.
    void addRoundedRect(const CGRect &in, CGFloat cornerWidth, CGFloat cornerHeight,
                        const CGAffineTransform &t = CGAffineTransform::identity());
    /// Angles in radians from the +x axis; `clockwise` false runs toward growing angles,
    /// which with y pointing down is clockwise on screen.
    void addArc(CGPoint center, CGFloat radius, CGFloat startAngle, CGFloat endAngle, bool clockwise,
                const CGAffineTransform &t = CGAffineTransform::identity());
    void addPath(const CGMutablePath &path, const CGAffineTransform &t = CGAffineTransform::identity());

    /// Every point, control points included; zero for an empty path.
    CGRect boundingBox() const;
    /// The curves themselves.
    CGRect boundingBoxOfPath() const;
    /// Non-zero winding unless `evenOdd`; open sub-paths count as closed.
    bool contains(CGPoint point, bool evenOdd = false) const;
    bool isEmpty() const { return elements_.empty(); }
    /// The end of the last element; zero for an empty path.
    CGPoint currentPoint() const;
    CGMutablePath applying(const CGAffineTransform &t) const;

    const std::vector<CGPathElement> &elements() const { return elements_; }
    /// Sub-paths as polylines, curves cut into segments of about `tolerance` units.
    std::vector<std::vector<CGPoint>> flattened(CGFloat tolerance = 0.1) const;

  private:
    void arcSegment(CGPoint c, CGFloat r, CGFloat a0, CGFloat a1, const CGAffineTransform &t);
    std::vector<CGPathElement> elements_;
    CGPoint start_{};
    CGPoint current_{};
};

/// The immutable form; in this stand-in the same value.
using CGPath = CGMutablePath;
