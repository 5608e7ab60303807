/*
 * Draws the piano's artwork from vector paths and puts the finished pictures into UIImage's table
 * of names. Small helpers set colour and path state on the context and then fill or stroke; the
 * picture functions wrap them in a renderer with a fixed size and scale. registerAll runs those
 * functions, while names writes out the same strings by hand, so a picture added to one has to be
 * added to the other.
 */
#include "TessalyPiano/Drawing/TessalyPianoImages.hpp"

#include "Platform/UIKit/UIGraphics.hpp"
#include "Platform/UIKit/UIImage.hpp"
#include "TessalyPiano/Drawing/KitShapes.hpp"

#include <cmath>
#include <numbers>

using namespace kit;

namespace {
void fillPath(CGContext &ctx, const UIBezierPath &p, const UIColor &c)
{
    ctx.setFillColor(c.cgColor());
    ctx.beginPath();
    ctx.addPath(p.cgPath());
    ctx.fillPath();
}

void strokePath(CGContext &ctx, const UIBezierPath &p, const UIColor &c, CGFloat width)
{
    ctx.setStrokeColor(c.cgColor());
    ctx.setLineWidth(width);
    ctx.setLineCap(CGLineCap::round);
    ctx.beginPath();
    ctx.addPath(p.cgPath());
    ctx.strokePath();
}

// A dark knob with a lit arc from the lower left, frame i of n.
std::shared_ptr<UIImage> knobFrame(int i, int n)
{
    // Dividing by n - 1 lets the last frame reach the end of the scale: with n = 64, i = 0 gives 0
    // and i = 63 gives 63/63 = 1. A single frame would divide by zero, so it takes 0.
    const CGFloat v = n > 1 ? CGFloat(i) / (n - 1) : 0;
    return UIGraphicsImageRenderer({80, 80}, 2).image([&](CGContext &ctx) {
        fillPath(ctx, oval(8, 8, 64, 64), UIColor(0.169, 0.169, 0.178, 1));
        // With y pointing down, 120° lies at the lower left. Adding the 300° sweep ends at 420°,
        // the same as 60°, at the lower right, which leaves a 60° gap at the bottom.
        const CGFloat start = (90 + 30) * std::numbers::pi / 180;
        const CGFloat sweep = 300 * std::numbers::pi / 180;
        strokePath(ctx, UIBezierPath::arcCenter({40, 40}, 36, start, start + sweep, true), UIColor(0.2, 0.2, 0.21, 1), 4);
        // At zero the arc has no length, and its round caps could still leave a lit dot.
        if (v > 0) {
            strokePath(ctx, UIBezierPath::arcCenter({40, 40}, 36, start, start + sweep * v, true),
                       rgb255(116, 159, 185), 4);
        }
        // The needle uses the arc's end angle, from radius 12 to 28. At v = 0.5 it is 120° + 150°
        // = 270°, straight up.
        const CGFloat a = start + sweep * v;
        strokePath(ctx, polyline({{40 + 12 * std::cos(a), 40 + 12 * std::sin(a)}, {40 + 28 * std::cos(a), 40 + 28 * std::sin(a)}}),
                   UIColor(0.855, 0.914, 0.918, 1), 4);
    });
}

// Upright pointer whose rotation centre sits at (386, 368) of the image, where the knob kit's
// placement rule puts the knob's centre.
std::shared_ptr<UIImage> pointer()
{
    return UIGraphicsImageRenderer({772, 736}, 1).image([](CGContext &ctx) {
        // The bar spans x 372 to 400, so its middle is 386, the rotation centre; its lower end at
        // y 318 stays 50 above that centre.
        fillPath(ctx, rounded(372, 168, 28, 150, 14), UIColor(0.855, 0.914, 0.918, 1));
    });
}

UIBezierPath star(CGPoint c, CGFloat outer, CGFloat inner)
{
    UIBezierPath p;
    for (int k = 0; k < 10; ++k) {
        const CGFloat r = k % 2 ? inner : outer;
        // Ten corners 36° apart, beginning at the top (-90°), alternate between the outer and
        // inner radius and so make five points.
        const CGFloat a = -std::numbers::pi / 2 + k * std::numbers::pi / 5;
        const CGPoint q{c.x + r * std::cos(a), c.y + r * std::sin(a)};
        k ? p.addLine(q) : p.move(q);
    }
    p.close();
    return p;
}

std::shared_ptr<UIImage> favourite(bool filled)
{
    return UIGraphicsImageRenderer({24, 24}, 2).image([filled](CGContext &ctx) {
        const UIBezierPath s = star({12, 12.5}, 10, 4.2);
        const UIColor gold(0.902, 0.733, 0.263, 1);
        if (filled) {
            fillPath(ctx, s, gold);
        }
        strokePath(ctx, s, gold, 1.5);
    });
}

std::shared_ptr<UIImage> hamburger()
{
    return UIGraphicsImageRenderer({24, 24}, 2).image([](CGContext &ctx) {
        for (CGFloat y : {6, 12, 18}) {
            // y is the middle of a bar 2 high, so y = 6 fills from 5 to 7.
            fillPath(ctx, rounded(3, y - 1, 18, 2, 1), UIColor(0.855, 0.855, 0.855, 1));
        }
    });
}

std::shared_ptr<UIImage> keys(bool black)
{
    return UIGraphicsImageRenderer({140, 40}, 2).image([black](CGContext &ctx) {
        fillPath(ctx, rect(0, 0, 140, 40), UIColor(0, 1));
        for (int i = 0; i < 7; ++i) {
            // Keys repeat every 20 units but are 18 wide, so the black background shows through as
            // a gap of 2 between neighbours.
            fillPath(ctx, rect(1 + 20 * i, 1, 18, 38), black ? rgb255(34, 34, 34) : UIColor(1, 1));
        }
        // These are drawn last to lie over the long keys. Each straddles a boundary: i = 0 covers
        // 14 to 26, around 20. Index 2 is left out, as a piano has no black key between E and F.
        for (int i : {0, 1, 3, 4, 5}) {
            fillPath(ctx, rect(14 + 20 * i, 1, 12, 22), black ? rgb255(75, 75, 80) : rgb255(17, 17, 17));
        }
    });
}
} // namespace

std::vector<std::string> TessalyPianoImages::names()
{
    std::vector<std::string> out;
    for (int i = 1; i <= knobFrameCount; ++i) {
        out.push_back("knob02_" + std::to_string(i));
    }
    for (const char *n : {"knob2Pointer.png", "sx_fav", "sx_favfilled", "hamburger", "mockup_whitekeys", "mockup_blackkeys"}) {
        out.emplace_back(n);
    }
    return out;
}

void TessalyPianoImages::registerAll()
{
    for (int i = 1; i <= knobFrameCount; ++i) {
        // Names count from 1 but frames from 0: "knob02_1" is the empty arc and "knob02_64" the
        // full one.
        UIImage::registerNamed("knob02_" + std::to_string(i), knobFrame(i - 1, knobFrameCount));
    }
    UIImage::registerNamed("knob2Pointer.png", pointer());
    UIImage::registerNamed("sx_fav", favourite(false));
    UIImage::registerNamed("sx_favfilled", favourite(true));
    UIImage::registerNamed("hamburger", hamburger());
    UIImage::registerNamed("mockup_whitekeys", keys(false));
    UIImage::registerNamed("mockup_blackkeys", keys(true));
}
