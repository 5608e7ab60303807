#include "TessalyPiano/Drawing/UIColor+TessalyPiano.hpp"

UIColor mixed(const UIColor &color, const UIColor &other, CGFloat fraction)
{
    // A colour that cannot give its components counts as opaque white.
    CGFloat r1 = 1, g1 = 1, b1 = 1, a1 = 1, r2 = 1, g2 = 1, b2 = 1, a2 = 1;
    if (!color.getRed(r1, g1, b1, a1)) {
        r1 = g1 = b1 = a1 = 1;
    }
    if (!other.getRed(r2, g2, b2, a2)) {
        r2 = g2 = b2 = a2 = 1;
    }
    const CGFloat keep = 1 - fraction;
    return {r1 * keep + r2 * fraction, g1 * keep + g2 * fraction, b1 * keep + b2 * fraction, a1 * keep + a2 * fraction};
}
