#pragma once

#include "Platform/UIKit/UIBezierPath.hpp"

#include <initializer_list>

/// An open polyline through the points, or a closed one when `closed`.
inline UIBezierPath polylinePath(std::initializer_list<CGPoint> points, bool closed = false)
{
    UIBezierPath p;
    bool first = true;
    for (CGPoint q : points) {
        if (first) {
            p.move(q);
            first = false;
        } else {
            p.addLine(q);
        }
    }
    if (closed) {
        p.close();
    }
    return p;
}
