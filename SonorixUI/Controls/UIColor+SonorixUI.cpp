/*
 * Adds one step to three colour channels: at 20 percent, 0.5 becomes 0.7 and 0.9 stops at 1.
 */
#include "SonorixUI/Controls/UIColor+SonorixUI.hpp"

#include <algorithm>

std::optional<UIColor> lightenedColor(const UIColor &color, CGFloat byPercent)
{
    CGFloat r = 0, g = 0, b = 0, a = 0;
    if (!color.getRed(r, g, b, a)) {
        return std::nullopt;
    }
    const CGFloat d = byPercent / 100;
    return UIColor(std::min(r + d, 1.0), std::min(g + d, 1.0), std::min(b + d, 1.0), a);
}
