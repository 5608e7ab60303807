/*
 * Paints into an in-memory bitmap and compares single pixels with expected colours, so that fills,
 * gradients, shadows, layers, blending and images are judged by their result. Further cases read
 * back graphics state, the list of recorded draws, and the plain values of paths, rects and
 * transforms. The painting cases go through Canvas, which maps points to pixels at scale 2, and
 * through expectNear, which compares channel by channel. Every case builds its own context, so no
 * state carries over, but within a case the order of state changes and draws matters.
 */
#include "Platform/CoreGraphics/CGContext.hpp"
#include "Platform/UIKit/UIBezierPath.hpp"
#include "Platform/UIKit/UIGraphics.hpp"
#include "Platform/UIKit/UIImage.hpp"

#include <gtest/gtest.h>

#include <cairo.h>

namespace {
// Components run from 0 to 1 with alpha last, while the pixels read back are RGBA8 values from 0
// to 255.
constexpr CGColor red{1, 0, 0, 1}, blue{0, 0, 1, 1}, white{1, 1, 1, 1}, black{0, 0, 0, 1};

// Probes sample the device pixel under a point of user space at scale 2.
struct Canvas {
    // 100 by 100 points at scale 2 make a bitmap of 200 by 200 pixels.
    std::unique_ptr<CGContext> ctx = CGContext::bitmap(100, 100, 2);
    // The cast truncates: at(79.8, 50) reads pixel (159, 100). Coordinates have to stay below 100
    // to land inside the bitmap.
    RGBA8 at(CGFloat x, CGFloat y) const { return ctx->image()->pixel(static_cast<int>(x * 2), static_cast<int>(y * 2)); }
    // Leaves the fill colour set on the context, and paints under whatever clip, alpha, shadow and
    // blend mode are current.
    void fill(const CGRect &r, const CGColor &c)
    {
        ctx->setFillColor(c);
        ctx->fill(r);
    }
};

// A tolerance of 0 demands an exact match; gradients and half-transparent results pass a few
// levels to absorb rounding.
void expectNear(RGBA8 got, RGBA8 want, int tolerance, const char *where)
{
    EXPECT_NEAR(got.r, want.r, tolerance) << where;
    EXPECT_NEAR(got.g, want.g, tolerance) << where;
    EXPECT_NEAR(got.b, want.b, tolerance) << where;
    EXPECT_NEAR(got.a, want.a, tolerance) << where;
}
} // namespace

TEST(CGContextPaint, FilledRectHasItsColourAndNothingOutside)
{
    Canvas c;
    EXPECT_EQ(c.ctx->image()->width(), 200);
    c.fill(CGRect::make(10, 10, 20, 20), red);
    expectNear(c.at(20, 20), {255, 0, 0, 255}, 0, "inside");
    expectNear(c.at(35, 20), {0, 0, 0, 0}, 0, "outside");
    // Device pixels are twice the points: the last inside pixel is 59, the first outside 60.
    EXPECT_EQ(c.ctx->image()->pixel(59, 20).a, 255);
    EXPECT_EQ(c.ctx->image()->pixel(60, 20).a, 0);
}

TEST(CGContextPaint, LinearGradientEndsAtItsPointsUnlessExtended)
{
    CGGradient gradient({red, blue}, {0, 1});
    struct Case {
        unsigned options;
        RGBA8 before, after;
    } cases[] = {
        {0, {0, 0, 0, 0}, {0, 0, 0, 0}},
        {CGGradientDrawingOptions::drawsBeforeStartLocation, {255, 0, 0, 255}, {0, 0, 0, 0}},
        {CGGradientDrawingOptions::drawsBeforeStartLocation | CGGradientDrawingOptions::drawsAfterEndLocation,
         {255, 0, 0, 255}, {0, 0, 255, 255}},
    };
    for (const auto &k : cases) {
        // A fresh canvas for each case, or colour extended past the ends by one case would still
        // be there in the next.
        Canvas c;
        c.ctx->drawLinearGradient(gradient, {20, 50}, {80, 50}, {k.options});
        SCOPED_TRACE(k.options);
        // Pixel 40 has its centre at 20.25 points, 0.25/60 of the way along, so its colour is
        // already about one level off pure red.
        expectNear(c.at(20.1, 50), {255, 0, 0, 255}, 4, "start point");
        expectNear(c.at(79.8, 50), {0, 0, 255, 255}, 4, "end point");
        expectNear(c.at(50, 50), {128, 0, 127, 255}, 3, "middle");
        expectNear(c.at(10, 50), k.before, 0, "before the start");
        expectNear(c.at(90, 50), k.after, 0, "after the end");
    }
}

TEST(CGContextPaint, RepeatedGradientLocationMakesAHardStep)
{
    Canvas c;
    // Two stops at 0.5 leave no distance to blend over: red to red up to x = 50, then blue to blue
    // from there.
    CGGradient gradient({red, red, blue, blue}, {0, 0.5, 0.5, 1});
    c.ctx->drawLinearGradient(gradient, {0, 0}, {100, 0});
    expectNear(c.at(49, 10), {255, 0, 0, 255}, 0, "just before the step");
    expectNear(c.at(51, 10), {0, 0, 255, 255}, 0, "just after the step");
}

TEST(CGContextShadow, OuterShadowFallsOnlyOnItsOffsetSide)
{
    Canvas c;
    c.ctx->setShadow({0, 5}, 2, black);
    c.fill(CGRect::make(40, 40, 20, 20), red);
    expectNear(c.at(50, 50), {255, 0, 0, 255}, 0, "the shape itself");
    // The shadow spans y 45 to 65 before blurring, so 62 lies under it but clear of the shape,
    // which ends at 60. Upward, even the blur stops at 42, short of the probe at 37.
    EXPECT_GT(c.at(50, 62).a, 200) << "below: the offset side";
    EXPECT_EQ(c.at(50, 37).a, 0) << "above";
    // Three box passes of a 2-point blur at scale 2 reach 6 pixels (3 points) and no further.
    EXPECT_EQ(c.at(36, 50).a, 0) << "left";
    EXPECT_EQ(c.at(64, 50).a, 0) << "right";
}

TEST(CGContextShadow, OffsetIsInBaseSpaceWhateverTheTransform)
{
    Canvas c;
    c.ctx->scaleBy(2, 2);
    c.ctx->rotate(std::numbers::pi / 2);
    // If the offset followed the transform, it would turn and double into 10 points to the left
    // and darken the probe at x = 37. With no blur, the shadow is fully opaque right up to its
    // edge.
    c.ctx->setShadow({0, 5}, 0, black);
    c.ctx->setFillColor(red);
    // In rotated, doubled space this is the device square (40…60, 40…60) in points.
    c.ctx->fill(CGRect::make(20, -30, 10, 10));
    expectNear(c.at(50, 50), {255, 0, 0, 255}, 0, "the shape");
    EXPECT_EQ(c.at(50, 63).a, 255) << "down on screen by 5 points";
    EXPECT_EQ(c.at(37, 50).a, 0);
    EXPECT_EQ(c.at(63, 50).a, 0);
}

TEST(CGContextShadow, InnerShadowProcedureShadesOnlyTheInsideEdge)
{
    Canvas c;
    CGRect shape = CGRect::make(20, 20, 60, 60);
    c.fill(shape, white);
    // Clip to the shape, fade with the shadow's alpha, cut the shape out of its own shadow.
    c.ctx->saveGState();
    c.ctx->clip(shape);
    // A null colour turns the shadow off, so the outer layer casts none when it is composited.
    c.ctx->setShadow({0, 0}, 0, std::nullopt);
    c.ctx->setAlpha(0.8);
    c.ctx->beginTransparencyLayer();
    // Shadow and blend mode are set before the inner layer begins, so they act on the finished
    // layer as a whole. Set after it, they would apply to the fill inside instead.
    c.ctx->setShadow({0, 4}, 3, black);
    c.ctx->setBlendMode(CGBlendMode::sourceOut);
    c.ctx->beginTransparencyLayer();
    c.fill(shape, black);
    c.ctx->endTransparencyLayer();
    c.ctx->endTransparencyLayer();
    c.ctx->restoreGState();

    RGBA8 topEdge = c.at(50, 20.5), centre = c.at(50, 50), bottomEdge = c.at(50, 79.5), outside = c.at(50, 15);
    // Black at alpha 0.8 over white gives 255 × 0.2 = 51; the limit of 120 leaves room for the
    // part the blurred shadow covers.
    EXPECT_LT(topEdge.r, 120) << "the top edge, uncovered by the shadow moved down, is shaded";
    EXPECT_EQ(topEdge.a, 255);
    expectNear(centre, {255, 255, 255, 255}, 1, "the middle keeps its fill");
    EXPECT_GT(bottomEdge.r, topEdge.r + 60) << "the far edge is lighter";
    expectNear(outside, {0, 0, 0, 0}, 0, "nothing outside the shape");
    // The shadow, moved down by 4, reaches y 84 and blurs past it; the clip is what keeps this
    // pixel empty.
    expectNear(c.at(50, 85), {0, 0, 0, 0}, 0, "nothing below the shape");
}

TEST(CGContextLayer, AlphaAppliesOnceToOverlappingShapes)
{
    Canvas c;
    c.ctx->setAlpha(0.5);
    c.ctx->beginTransparencyLayer();
    // Beginning a layer resets alpha to 1 inside it. The 0.5 is applied once to the finished layer
    // and is current again after the end.
    EXPECT_EQ(c.ctx->alpha(), 1);
    c.fill(CGRect::make(10, 10, 40, 40), red);
    c.fill(CGRect::make(30, 30, 40, 40), red);
    c.ctx->endTransparencyLayer();
    EXPECT_EQ(c.ctx->alpha(), 0.5);
    // Without the layer, two half-transparent fills would add up here to 0.75, about 191.
    EXPECT_NEAR(c.at(40, 40).a, 128, 1) << "overlap";
    EXPECT_NEAR(c.at(20, 20).a, 128, 1) << "one shape";
    EXPECT_EQ(c.at(80, 80).a, 0);
}

TEST(CGContextBlend, SourceOutClearsOnlyTheOverlap)
{
    Canvas c;
    c.fill(CGRect::make(0, 0, 20, 100), blue);
    // Source-out keeps the source times (1 − destination alpha). Over opaque blue that is 0, which
    // clears the overlap; over empty canvas it is the full red.
    c.ctx->setBlendMode(CGBlendMode::sourceOut);
    c.fill(CGRect::make(10, 0, 20, 50), red);
    expectNear(c.at(5, 10), {0, 0, 255, 255}, 0, "first shape alone");
    expectNear(c.at(15, 10), {0, 0, 0, 0}, 0, "overlap");
    expectNear(c.at(25, 10), {255, 0, 0, 255}, 0, "second shape alone");
    expectNear(c.at(15, 70), {0, 0, 255, 255}, 0, "first shape outside the second");
}

TEST(CGContextBlend, SourceOutHonoursAlphaAndNestedLayers)
{
    Canvas c;
    c.fill(CGRect::make(0, 0, 50, 50), blue);
    // The layer starts empty, so source-out inside it is measured against the layer's own red and
    // not against the blue beneath.
    c.ctx->beginTransparencyLayer();
    c.fill(CGRect::make(0, 0, 20, 20), red);
    c.ctx->setBlendMode(CGBlendMode::sourceOut);
    c.ctx->setAlpha(0.5);
    c.fill(CGRect::make(10, 0, 20, 20), red);
    c.ctx->endTransparencyLayer();
    expectNear(c.at(15, 10), {0, 0, 255, 255}, 0, "overlap inside the layer cleared, the blue below shows");
    expectNear(c.at(25, 10), {128, 0, 127, 255}, 2, "half red over blue");
    expectNear(c.at(5, 10), {255, 0, 0, 255}, 0, "first shape");
}

TEST(CGContextImage, DrawIsYUpAndUIImageDrawIsUpright)
{
    // One pixel wide and two high, a red row above a blue one, so a flip shows up as swapped
    // colours.
    auto image = CGImage::make(1, 2);
    {
        cairo_t *cr = cairo_create(image->surface());
        cairo_set_source_rgb(cr, 1, 0, 0);
        cairo_rectangle(cr, 0, 0, 1, 1);
        cairo_fill(cr);
        cairo_set_source_rgb(cr, 0, 0, 1);
        cairo_rectangle(cr, 0, 1, 1, 1);
        cairo_fill(cr);
        cairo_destroy(cr);
    }
    Canvas c;
    c.ctx->draw(*image, CGRect::make(0, 0, 20, 40));
    // UIImage::draw takes no context and paints into the current one, so the canvas has to be
    // pushed first and popped afterwards.
    UIGraphicsPushContext(*c.ctx);
    UIImage(image).draw(CGRect::make(50, 0, 20, 40));
    UIGraphicsPopContext();
    // Each row is stretched to 20 points, which puts both probes 15 points from the border between
    // the colours.
    expectNear(c.at(10, 5), {0, 0, 255, 255}, 0, "CGContext draw: first row at the bottom");
    expectNear(c.at(10, 35), {255, 0, 0, 255}, 0, "CGContext draw: last row at the top");
    expectNear(c.at(60, 5), {255, 0, 0, 255}, 0, "UIImage draw: first row on top");
    expectNear(c.at(60, 35), {0, 0, 255, 255}, 0, "UIImage draw: last row below");
}

TEST(CGContextState, RestoreReturnsTransformShadowAlphaAndClip)
{
    Canvas c;
    CGAffineTransform before = c.ctx->ctm();
    // The scale of 2 is part of the initial transform, so a fresh context does not start at
    // identity.
    EXPECT_EQ(before, CGAffineTransform::makeScale(2, 2));
    c.ctx->saveGState();
    c.ctx->translateBy(10, 5);
    c.ctx->rotate(0.3);
    c.ctx->setShadow({1, 1}, 3);
    c.ctx->setAlpha(0.25);
    c.ctx->setBlendMode(CGBlendMode::sourceOut);
    c.ctx->clip(CGRect::make(0, 0, 5, 5));
    c.ctx->setFillColor(red);
    c.ctx->restoreGState();
    EXPECT_EQ(c.ctx->ctm(), before);
    EXPECT_FALSE(c.ctx->shadow());
    EXPECT_EQ(c.ctx->alpha(), 1);
    EXPECT_EQ(c.ctx->blendMode(), CGBlendMode::normal);
    EXPECT_EQ(c.ctx->fillColor(), black);
    // Reported in user space: 100 by 100 points, not 200 by 200 pixels.
    EXPECT_EQ(c.ctx->clipBoundingBox(), CGRect::make(0, 0, 100, 100));
    // With nothing left on the stack, a restore is counted and otherwise tolerated.
    c.ctx->restoreGState();
    EXPECT_EQ(c.ctx->unbalancedRestoreCount(), 1);
}

TEST(CGContextState, ShadowDefaultsAndClearing)
{
    Canvas c;
    c.ctx->setShadow({0, 2}, 4);
    ASSERT_TRUE(c.ctx->shadow());
    // Leaving out the colour means black at one third alpha, which differs from passing a null
    // colour.
    EXPECT_EQ(c.ctx->shadow()->color, (CGColor{0, 0, 0, 1.0 / 3}));
    // There are two ways to have no shadow: zero offset with zero blur, even with a colour given,
    // or a null colour, even with an offset and a blur.
    c.ctx->setShadow({0, 0}, 0, black);
    EXPECT_FALSE(c.ctx->shadow());
    c.ctx->setShadow({0, 2}, 4, std::nullopt);
    EXPECT_FALSE(c.ctx->shadow());
}

TEST(CGContextRecording, ListsEveryPaintWithDeviceBounds)
{
    Canvas c;
    c.ctx->setRecording(true);
    c.ctx->clip(CGRect::make(0, 0, 50, 50));
    c.ctx->setShadow({0, 1}, 2, red);
    c.fill(CGRect::make(10, 10, 80, 20), blue);
    c.ctx->setShadow({0, 0}, 0, std::nullopt);
    c.ctx->setLineWidth(3);
    c.ctx->setStrokeColor(red);
    c.ctx->stroke(CGRect::make(10, 10, 10, 10));
    c.ctx->clear(CGRect::make(0, 0, 5, 5));
    c.ctx->beginTransparencyLayer();
    c.ctx->endTransparencyLayer();
    const auto &r = c.ctx->records();
    ASSERT_EQ(r.size(), 4u);
    EXPECT_EQ(r[0].kind, CGDrawKind::fill);
    // The rect spans x 10 to 90, the clip cuts it at 50, and doubling gives 20, 20, 80, 40. The
    // shadow does not widen these bounds.
    EXPECT_EQ(r[0].deviceBounds, CGRect::make(20, 20, 80, 40)) << "clipped to the clip";
    EXPECT_EQ(r[0].color, blue);
    ASSERT_TRUE(r[0].shadow);
    EXPECT_EQ(r[0].shadow->color, red);
    EXPECT_EQ(r[1].kind, CGDrawKind::stroke);
    // Line width is recorded in device pixels: 3 points × 2 = 6.
    EXPECT_EQ(r[1].lineWidth, 6);
    EXPECT_FALSE(r[1].shadow);
    EXPECT_EQ(r[2].kind, CGDrawKind::clear);
    // A layer gets its entry even though nothing was painted in it.
    EXPECT_EQ(r[3].kind, CGDrawKind::layer);
}

TEST(UIBezierPathShape, RoundingOnlyTheBottomCorners)
{
    auto path = UIBezierPath::roundedRect(CGRect::make(0, 0, 20, 20),
                                          {UIRectCorner::bottomLeft | UIRectCorner::bottomRight}, {5, 5});
    // With radius 5 the bottom left arc is centred on (5, 15). The point (0.5, 19.5) is about 6.4
    // away and falls outside; (1.5, 16) is about 3.6 away and stays inside.
    struct Case {
        CGPoint p;
        bool inside;
    } cases[] = {
        {{0.5, 0.5}, true},    // top left, square
        {{19.5, 0.5}, true},   // top right, square
        {{0.5, 19.5}, false},  // bottom left, rounded away
        {{19.5, 19.5}, false}, // bottom right, rounded away
        {{10, 19.5}, true},
        {{1.5, 16}, true},
        {{25, 10}, false},
    };
    for (const auto &k : cases) {
        EXPECT_EQ(path.contains(k.p), k.inside) << k.p.x << ", " << k.p.y;
    }
    // Rounding leaves the bounds alone, because the straight edges still touch all four sides.
    EXPECT_EQ(path.bounds(), CGRect::make(0, 0, 20, 20));
}

TEST(CGPathShape, WindingRulesAndBounds)
{
    // Both rects wind the same way, so (5, 5) has a winding count of 2: not zero, yet even.
    CGMutablePath path;
    path.addRect(CGRect::make(0, 0, 10, 10));
    path.addRect(CGRect::make(2, 2, 6, 6));
    EXPECT_TRUE(path.contains({5, 5})) << "same direction: non-zero keeps the hole filled";
    EXPECT_FALSE(path.contains({5, 5}, true)) << "even-odd makes it a hole";
    EXPECT_FALSE(path.contains({11, 5}));

    CGMutablePath curve;
    curve.move({0, 0});
    // The end point comes first and the control point second. Half way along, the height is 2 ×
    // 0.5 × 0.5 × 10 = 5.
    curve.addQuadCurve({10, 0}, {5, 10});
    EXPECT_EQ(curve.boundingBox(), CGRect::make(0, 0, 10, 10)) << "control point included";
    EXPECT_NEAR(curve.boundingBoxOfPath().height(), 5, 0.01) << "the curve reaches half way";

    CGMutablePath arc;
    arc.addArc({0, 0}, 10, 0, std::numbers::pi / 2, false);
    EXPECT_NEAR(arc.currentPoint().x, 0, 1e-9);
    EXPECT_NEAR(arc.currentPoint().y, 10, 1e-9) << "growing angles run toward +y, down on screen";
    EXPECT_TRUE(CGMutablePath().isEmpty());
}

TEST(CGGeometryValues, RectsAndTransforms)
{
    CGRect r = CGRect::make(10, 10, -4, 6);
    EXPECT_EQ(r.standardized(), CGRect::make(6, 10, 4, 6));
    // Containment works on the standardized rect, x from 6 to 10: the lower edge belongs to it,
    // the upper does not.
    EXPECT_TRUE(r.contains(CGPoint{6, 10}));
    EXPECT_FALSE(r.contains(CGPoint{10, 10}));
    // Rects that do not meet give the zero rect.
    EXPECT_EQ(CGRect::make(0, 0, 4, 4).intersection(CGRect::make(5, 5, 1, 1)), CGRect::zero());
    EXPECT_EQ(CGRect::make(0, 0, 4, 4).unionWith(CGRect::make(5, 5, 1, 1)), CGRect::make(0, 0, 6, 6));

    CGPoint p = CGAffineTransform::makeRotation(std::numbers::pi / 2).apply(CGPoint{1, 0});
    EXPECT_NEAR(p.x, 0, 1e-12);
    EXPECT_NEAR(p.y, 1, 1e-12) << "clockwise on a y-down screen";
    // The receiver applies first: (1, 1) scales to (2, 3), then moves to (7, 10). The other order
    // would give (12, 24).
    auto t = CGAffineTransform::makeScale(2, 3).concatenating(CGAffineTransform::makeTranslation(5, 7));
    EXPECT_EQ(t.apply(CGPoint{1, 1}), (CGPoint{7, 10}));
    CGPoint back = t.inverted().apply(CGPoint{7, 10});
    EXPECT_NEAR(back.x, 1, 1e-12);
    EXPECT_NEAR(back.y, 1, 1e-12);
    // A scale of 0 has no inverse; the result is then identity, so callers get no error to notice.
    EXPECT_TRUE(CGAffineTransform::makeScale(0, 1).inverted().isIdentity());
}
