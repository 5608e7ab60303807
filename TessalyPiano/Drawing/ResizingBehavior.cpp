/*
 * Turns a raw number into a resizing mode and works out where a reference canvas lands in a
 * target.
 */
#include "TessalyPiano/Drawing/ResizingBehavior.hpp"

#include <algorithm>
#include <cmath>

std::optional<ResizingBehavior> ResizingBehavior::fromRawValue(int raw)
{
    // The check relies on the enumerators being contiguous from aspectFit to center.
    if (raw < aspectFit || raw > center) {
        return std::nullopt;
    }
    return ResizingBehavior(static_cast<Value>(raw));
}

CGRect ResizingBehavior::apply(const CGRect &rect, const CGRect &target) const
{
    if (rect == target || target == CGRect::zero()) {
        return rect;
    }
    // The canvas must have a non-zero size, as it is the divisor. For 34 × 34 in 100 × 50 the
    // ratios are 2.94 and 1.47: aspectFit gives 50 × 50 at x 25, aspectFill 100 × 100 at y -25,
    // overflowing the target.
    const CGFloat rx = std::abs(target.size.width / rect.size.width);
    const CGFloat ry = std::abs(target.size.height / rect.size.height);
    CGFloat sx = 1, sy = 1;
    switch (value_) {
    case aspectFit:
        sx = sy = std::min(rx, ry);
        break;
    case aspectFill:
        sx = sy = std::max(rx, ry);
        break;
    case stretch:
        sx = rx;
        sy = ry;
        break;
    case center:
        break;
    }
    const CGRect r = rect.standardized();
    const CGFloat w = r.size.width * sx, h = r.size.height * sy;
    return CGRect::make(target.minX() + (target.width() - w) / 2, target.minY() + (target.height() - h) / 2, w, h);
}
