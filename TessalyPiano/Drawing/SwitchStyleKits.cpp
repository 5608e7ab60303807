/*
 * Paints the on/off controls, the touch marker and the vertical slider from plain shapes, back to
 * front, so the order of the calls decides what covers what. Each function maps its canvas through
 * StyleKitCanvas and gives up when there is no context. Moving parts are built around a local
 * origin and placed by translating the context, which lets fill, shadow and outline share one
 * path.
 */
#include "TessalyPiano/Drawing/SwitchStyleKits.hpp"

#include "TessalyPiano/Drawing/KitShapes.hpp"
#include "TessalyPiano/Drawing/StyleKitCanvas.hpp"
#include "TessalyPiano/Drawing/UIColor+TessalyPiano.hpp"

using namespace kit;

void ToggleSwitchStyleKit::drawToggleSwitch(const CGRect &frame, ResizingBehavior resizing, bool isToggled)
{
    StyleKitCanvas k(frame, resizing, canvas);
    if (!k) {
        return;
    }
    const UIColor thumb(0.306, 0.306, 0.325, 1), dark(0.133, 0.133, 0.133, 1);
    const KitShadow inner{dark, {0, -2}, 8};
    k.fill(rounded(8, 6, 36, 17, 6), dark);
    k.ctx().saveGState();
    // The 26-wide thumb covers x 3 to 29 when off and 23 to 49 when on, overhanging the track (8
    // to 44) by 5 at either end.
    k.ctx().translateBy(isToggled ? 23 : 3, 2);
    const UIBezierPath circle = oval(0, 0, 26, 26);
    k.fill(circle, thumb);
    k.innerShadow(circle, inner);
    k.stroke(circle, dark, 0.5);
    k.ctx().restoreGState();
}

void FlatToggleStyleKit::drawRoundButton(const CGRect &frame, ResizingBehavior resizing, bool isToggled,
                                         const UIColor &offColor)
{
    StyleKitCanvas k(frame, resizing, canvas);
    if (!k) {
        return;
    }
    k.fill(oval(2, 2, 30, 30), isToggled ? UIColor(0.863, 1, 0.973, 1) : offColor);
}

void LedToggleStyleKit::drawLedButton(const CGRect &frame, ResizingBehavior resizing, bool isToggled,
                                      const UIColor &offColor)
{
    StyleKitCanvas k(frame, resizing, canvas);
    if (!k) {
        return;
    }
    const UIColor white(1, 1, 1, 1);
    const UIBezierPath bar = rect(8, 8, 15, 7);
    k.fill(bar, isToggled ? white : offColor);
    if (isToggled) {
        // Paints the bar again over the plain one, this time casting a white glow; the off state
        // has none.
        k.outerShadow({white, {0, 0}, 8}, [&] { k.fill(bar, white); });
    }
}

void TouchPointStyleKit::drawTouchPoint(const CGRect &frame, ResizingBehavior resizing)
{
    StyleKitCanvas k(frame, resizing, canvas);
    if (!k) {
        return;
    }
    const UIColor marker(0.235, 0.239, 0.259, 1), half(0.235, 0.239, 0.259, 0.5);
    const KitShadow glow{marker, {0, 0}, 12}, groupGlow{marker.withAlphaComponent(0.2), {0, 0}, 8};
    k.outerShadowGroup(groupGlow, [&] {
        // The 4-wide line straddles its outline, so its inner edge lies 2 further in and leaves a
        // gap of 3 around the solid block.
        k.outerShadow(glow, [&] { k.stroke(rounded(2, 10, 34, 24, 6), half, 4); });
        k.outerShadow(glow, [&] { k.fill(rounded(7, 15, 24, 14, 3), marker); });
    });
}

void SliderStyleKit::drawVerticalSlider(const CGRect &frame, ResizingBehavior resizing, CGFloat sliderY, CGFloat minY,
                                        CGFloat maxY)
{
    StyleKitCanvas k(frame, resizing, canvas);
    if (!k) {
        return;
    }
    const UIColor tick(0.804, 0.8, 0.792, 0.3), line = rgb255(141, 158, 154), g1(0.235, 0.235, 0.252, 1),
        g2(0.282, 0.282, 0.303, 1), g3(0.243, 0.243, 0.263, 1), g4(0.388, 0.388, 0.409, 1), haze(0, 0, 0, 0.042),
        track(0.133, 0.133, 0.133, 1);
    const KitShadow drop{UIColor::black().withAlphaComponent(0.31), {0, 3}, 3};
    const KitShadow lineGlow{line, {0, 0}, 6};
    const KitShadow inner{UIColor::black().withAlphaComponent(0.98), {-1, -1}, 2};
    // In canvas units, like minY and maxY, not in points of the frame. With limits 5 and 120, 130
    // becomes 120; NaN fails both comparisons and also gives maxY.
    const CGFloat thumbY = sliderY < minY ? minY : sliderY <= maxY ? sliderY : maxY;
    // Drawn before the track, which then covers the middle of each tick.
    for (CGFloat y : {11, 28, 45, 61, 78, 95, 111, 128, 145}) {
        k.fill(rect(2, y, 38, 2), tick);
    }
    k.fill(rounded(18, 5, 6, 150, 2), track);
    CGContext &ctx = k.ctx();
    ctx.saveGState();
    // The body reaches 13.5 above its local origin, so this puts its top at thumbY and its bottom
    // at thumbY + 28.
    ctx.translateBy(21, thumbY + 13.5);
    const UIBezierPath body = rounded(-20, -13.5, 40, 28, 4);
    k.outerShadowGroup(drop, [&] {
        // Runs from the bottom up. The two stops at 0.1 make a hard step 2.8 units above the lower
        // edge instead of a blend.
        k.gradientFill(body, {g1, mixed(g1, g2, 0.5), g2, g3, g4}, {0.1, 0.1, 0.19, 0.61, 1}, {0, 14.5}, {0, -13.5});
    });
    k.outerShadow(lineGlow, [&] { k.fill(rect(-16, -1.5, 32, 3), line); });
    // A faint veil over body and line together, so it has to follow both.
    k.outerShadow(drop, [&] { k.fill(body, haze); });
    k.innerShadow(body, inner);
    ctx.restoreGState();
}
