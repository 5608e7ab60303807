#pragma once

// Short names for the shapes and colours the kits are written in.

#include "Platform/UIKit/UIBezierPath.hpp"
#include "Platform/UIKit/UIColor.hpp"
#include "SonorixUI/Controls/UIBezierPath+SonorixUI.hpp"

#include <initializer_list>

namespace kit {
inline UIBezierPath rect(CGFloat x, CGFloat y, CGFloat w, CGFloat h) { return UIBezierPath::rect(CGRect::make(x, y, w, h)); }
inline UIBezierPath oval(CGFloat x, CGFloat y, CGFloat w, CGFloat h) { return UIBezierPath::ovalIn(CGRect::make(x, y, w, h)); }
inline UIBezierPath rounded(CGFloat x, CGFloat y, CGFloat w, CGFloat h, CGFloat r)
{
    return UIBezierPath::roundedRect(CGRect::make(x, y, w, h), r);
}
/// An open polyline, or a closed one (a filled triangle) when `closed`.
inline UIBezierPath polyline(std::initializer_list<CGPoint> points, bool closed = false)
{
    return polylinePath(points, closed);
}
inline UIColor rgb255(double r, double g, double b, double a = 1) { return {r / 255, g / 255, b / 255, a}; }
} // namespace kit
