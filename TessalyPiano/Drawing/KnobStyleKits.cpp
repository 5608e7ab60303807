/*
 * Paints three knobs whose value shows only in the angle of a pointer. Every draw function builds
 * a StyleKitCanvas, leaves if there is no current context, then works in canvas units until that
 * object's destructor undoes the mapping. The pointer is laid out around the origin, so the
 * context is first moved to the knob's centre and then rotated; in the other order the pointer
 * would swing about the canvas corner instead of turning in place.
 */
#include "TessalyPiano/Drawing/KnobStyleKits.hpp"

#include "Platform/UIKit/UIImage.hpp"
#include "TessalyPiano/Drawing/KitShapes.hpp"
#include "TessalyPiano/Drawing/StyleKitCanvas.hpp"
#include "TessalyPiano/Drawing/UIColor+TessalyPiano.hpp"

using namespace kit;

void TessalyKnobStyleKit::drawKnobOne(const CGRect &frame, ResizingBehavior resizing, CGFloat knobValue)
{
    StyleKitCanvas k(frame, resizing, canvas);
    if (!k) {
        return;
    }
    auto pointer = UIImage::named("knob2Pointer.png");
    // Leaving here is balanced: the only state saved so far is the one k restores when it goes out
    // of scope.
    if (!pointer) {
        return;
    }
    CGContext &ctx = k.ctx();
    ctx.saveGState();
    ctx.translateBy(247.99, 265.38);
    ctx.rotate(StyleKitCanvas::pointerAngle(knobValue));
    ctx.saveGState();
    ctx.clip(CGRect::make(-385.94, -367.87, 673.86, 530.9));
    // In the flipped space y = height lands on -368 and y = 0 on -368 + height, so the image
    // starts at the clip's top left corner.
    const CGSize size = pointer->size();
    // The image is drawn y-up: flip about its height so it stands upright.
    ctx.translateBy(-386, -368 + size.height);
    ctx.scaleBy(1, -1);
    ctx.draw(*pointer->cgImage(), CGRect::make(0, 0, size.width, size.height));
    ctx.restoreGState();
    ctx.restoreGState();
}

void FlatKnobStyleKit::drawFlatKnob(const CGRect &frame, ResizingBehavior resizing, CGFloat knobValue)
{
    StyleKitCanvas k(frame, resizing, canvas);
    if (!k) {
        return;
    }
    const UIColor pointer(0.855, 0.914, 0.918, 1), body(0.169, 0.169, 0.169, 1);
    const KitShadow pointerGlow{pointer.withAlphaComponent(0.5), {0, 0}, 8};
    const KitShadow groupGlow{pointer.withAlphaComponent(0.5), {0, 0}, 11};
    CGContext &ctx = k.ctx();
    ctx.saveGState();
    ctx.translateBy(0, 1);
    k.fill(oval(13, 13, 102, 102), body);
    k.outerShadowGroup(groupGlow, [&] {
        ctx.saveGState();
        ctx.translateBy(64, 64);
        ctx.rotate(StyleKitCanvas::pointerAngle(knobValue));
        // Lies above the centre (y -53.11 to -17.31), so a turn of 360 degrees, value 0.5, points
        // straight up.
        k.outerShadow(pointerGlow, [&] { k.fill(rect(-3.42, -53.11, 6.95, 35.8), pointer); });
        ctx.restoreGState();
    });
    ctx.restoreGState();
}

void KnobStyleKit2::drawFMKnob(const CGRect &frame, ResizingBehavior resizing, CGFloat knobValue)
{
    StyleKitCanvas k(frame, resizing, canvas);
    if (!k) {
        return;
    }
    const UIColor black(0, 0, 0, 1), pointer(0.855, 0.914, 0.918, 1), a(0.18, 0.18, 0.192, 1), b(0.498, 0.498, 0.51, 1),
        c(0.141, 0.141, 0.161, 1);
    const KitShadow drop{UIColor::black().withAlphaComponent(0.46), {2, 8}, 5};
    const KitShadow inner{b.withAlphaComponent(b.alpha() * 0.41), {0, 10}, 5};
    const KitShadow glow{pointer, {0, 0}, 8};
    CGContext &ctx = k.ctx();
    k.fill(oval(4, 4, 120, 120), black);
    // This gradient and the face's run from the bottom edge upwards, so location 0 is the lowest
    // point of the disc.
    k.gradientFill(oval(13, 13, 102, 102), {c, a, b}, {0, 0.51, 1}, {64, 115}, {64, 13});
    const UIBezierPath face = oval(19, 19, 90, 90);
    k.outerShadowGroup(drop, [&] {
        k.gradientFill(face, {a, mixed(a, c, 0.5), c, mixed(c, b, 0.5), b}, {0, 0.23, 0.41, 0.73, 1}, {64, 109},
                       {64, 19});
    });
    // Comes after the face, which would cover it, and before the pointer, which stays unshaded.
    k.innerShadow(face, inner);
    ctx.saveGState();
    ctx.translateBy(64, 64);
    ctx.rotate(StyleKitCanvas::pointerAngle(knobValue));
    k.outerShadow(glow, [&] { k.fill(rect(-3, -45, 6, 35), pointer); });
    ctx.restoreGState();
}
