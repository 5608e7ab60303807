/*
 * Draws the piano's buttons, steppers and tempo display from vector shapes. Each draw method sets
 * up a StyleKitCanvas from the frame, the resizing behaviour and its canvas, returns without
 * drawing when that canvas tests false, and then paints from back to front, so a later shape
 * covers an earlier one. Shape coordinates are fixed numbers that do not depend on the frame. What
 * is lit or pressed comes in through the arguments on each call.
 */
#include "TessalyPiano/Drawing/ButtonStyleKits.hpp"

#include "Platform/UIKit/UIFont.hpp"
#include "TessalyPiano/Drawing/KitShapes.hpp"
#include "TessalyPiano/Drawing/StyleKitCanvas.hpp"
#include "TessalyPiano/Drawing/UIColor+TessalyPiano.hpp"

using namespace kit;

namespace {
// A segment or button: filled, then outlined in black.
void segment(const StyleKitCanvas &k, const UIBezierPath &path, const UIColor &fill)
{
    k.fill(path, fill);
    k.stroke(path, UIColor::black(), 1);
}
} // namespace

void ButtonStyleKit::drawRoundButton(const CGRect &frame, ResizingBehavior resizing, bool isToggled)
{
    StyleKitCanvas k(frame, resizing, canvas);
    if (!k) {
        return;
    }
    const UIColor orange(0.902, 0.533, 0.008, 1), body(0.306, 0.306, 0.325, 1), bar(0.243, 0.243, 0.263, 1);
    k.fill(oval(2, 2, 30, 30), body);
    k.fill(rect(15, 11, 4, 12), bar);
    if (isToggled) {
        // Painting the body again hides the grey bar before the orange one is drawn with its glow.
        // The bar is centred in the disc: 15 + 4/2 and 2 + 30/2 are both 17, as are 11 + 12/2 and
        // 2 + 30/2 downwards.
        k.fill(oval(2, 2, 30, 30), body);
        k.outerShadow({orange, {0, 0}, 8}, [&] { k.fill(rect(15, 11, 4, 12), orange); });
    }
}

void TopUIButtonStyleKit::drawUIButton(const CGRect &frame, ResizingBehavior resizing, bool isOn,
                                       const std::string &text, CGFloat textSize, const UIColor &onColor)
{
    StyleKitCanvas k(frame, resizing, canvas);
    if (!k) {
        return;
    }
    const UIColor off(0.169, 0.169, 0.169, 1), edge(0.067, 0.067, 0.067, 1);
    const UIBezierPath body = rounded(2, 2, 66, 30, 2);
    k.fill(body, isOn ? onColor : off);
    k.stroke(body, edge, 1);
    // The text box equals the body's rectangle, so the text has to come after the fill. Its colour
    // is the same in both states; onColor affects the body alone.
    k.drawText(text, CGRect::make(2, 2, 66, 30), "AvenirNext-Regular", textSize, UIColor::lightGray());
}

void ArpButtonStyleKit::drawArpButton(const CGRect &frame, ResizingBehavior resizing, bool isToggled)
{
    StyleKitCanvas k(frame, resizing, canvas);
    if (!k) {
        return;
    }
    const UIColor c1(0.173, 0.173, 0.188, 1), c2(0.388, 0.388, 0.409, 1), c3(0.282, 0.282, 0.303, 1),
        c4(0.333, 0.333, 0.365, 1), lit = rgb255(181, 198, 194), unlit(0.157, 0.157, 0.157, 1),
        edge(0.173, 0.173, 0.125, 1);
    const KitShadow drop{UIColor::black().withAlphaComponent(0.31), {0, 3}, 3}, glow{lit, {0, 0}, 6};
    const UIBezierPath body = rounded(1, 1, 33, 21, 4);
    k.outerShadowGroup(drop, [&] {
        // The gradient runs up the middle of the body, from its bottom edge at 1 + 21 = 22 to its
        // top at 1, so c1 lies at the bottom and c2 at the top. The mixed colour at 0.1 sits about
        // halfway between its neighbours at 0 and 0.19.
        k.gradientFill(body, {c1, mixed(c1, c3, 0.5), c3, c4, c2}, {0, 0.1, 0.19, 0.61, 1}, {17.5, 22}, {17.5, 1});
    });
    k.stroke(body, edge, 1);
    k.fill(rect(7, 9, 21, 4), unlit);
    if (isToggled) {
        // The lit bar has the unlit bar's rectangle and covers it completely; just the glow
        // reaches beyond.
        k.outerShadow(glow, [&] { k.fill(rect(7, 9, 21, 4), lit); });
    }
}

void ArpDirectionStyleKit::drawArpDirectionButton(const CGRect &frame, ResizingBehavior resizing,
                                                  CGFloat directionSelected)
{
    StyleKitCanvas k(frame, resizing, canvas);
    if (!k) {
        return;
    }
    const UIColor selected(0.306, 0.306, 0.325, 1), unselected(0.2, 0.2, 0.2, 1), arrow(0.855, 0.855, 0.855, 1);
    // Each segment's left edge and the directionSelected value that lights it: 0 left, 1 middle, 2
    // right. The middle one comes last so that its outline lies over the edges shared at 35.5 and
    // 70.5. The comparison is exact, so a value such as 0.5 lights none.
    const struct {
        CGFloat x;
        CGFloat lights;
    } segments[] = {{0.5, 0}, {70.5, 2}, {35.5, 1}};
    for (const auto &s : segments) {
        segment(k, rounded(s.x, 2, 35, 29, 1), directionSelected == s.lights ? selected : unselected);
    }
    // Arrows follow the segments, which would otherwise cover them. With y growing downwards, the
    // right segment shows a down arrow, the left an up arrow and the middle one both.
    k.fill(polyline({{83, 14}, {88.5, 21}, {94, 14}}, true), arrow);
    k.fill(polyline({{44, 14.8}, {49.5, 7.8}, {55, 14.8}}, true), arrow);
    k.fill(polyline({{51, 18}, {56.5, 25}, {62, 18}}, true), arrow);
    k.fill(polyline({{12.5, 19.8}, {18, 12.8}, {23.5, 19.8}}, true), arrow);
}

void StepperStyleKit::drawStepper(const CGRect &frame, ResizingBehavior resizing, CGFloat valuePressed,
                                  const std::string &text)
{
    StyleKitCanvas k(frame, resizing, canvas);
    if (!k) {
        return;
    }
    const UIColor pressed(0.369, 0.369, 0.388, 1), normal(0.243, 0.243, 0.263, 1), centre(0.2, 0.2, 0.2, 1),
        light(0.855, 0.855, 0.855, 1);
    // A valuePressed of 1 darkens or lightens nothing but the left button, 2 the right one; other
    // values leave both normal. The centre segment is drawn last, over the edges it shares with
    // them, and holds the text.
    segment(k, rounded(0.5, 2, 35, 31, 1), valuePressed == 1 ? pressed : normal);
    segment(k, rounded(70.5, 2, 35, 31, 1), valuePressed == 2 ? pressed : normal);
    segment(k, rounded(35.5, 2, 35, 31, 1), centre);
    k.drawText(text, CGRect::make(35.5, 2, 35, 31), "AvenirNextCondensed-Regular", UIFont::systemFontSize(), light);
    k.fill(polyline({{86, 22.83}, {93, 17.5}, {86, 12.17}}, true), light);
    k.fill(polyline({{20.5, 12.17}, {13.5, 17.5}, {20.5, 22.83}}, true), light);
}

void TempoStyleKit::drawTempoStepper(const CGRect &frame, ResizingBehavior resizing, CGFloat valuePressed,
                                     const std::string &text)
{
    StyleKitCanvas k(frame, resizing, canvas);
    if (!k) {
        return;
    }
    const UIColor pressed(0.369, 0.369, 0.388, 1), normal(0.306, 0.306, 0.325, 1), display(0.212, 0.208, 0.216, 1),
        light(0.855, 0.855, 0.855, 1);
    // Here 1 is the left button with the down arrow and 2 the right one with the up arrow.
    // Together with the gap of 5 they span 35 + 5 + 35 = 75, the width of the display above them.
    segment(k, rounded(3.5, 38.5, 35, 32, 1), valuePressed == 1 ? pressed : normal);
    segment(k, rounded(43.5, 38.5, 35, 32, 1), valuePressed == 2 ? pressed : normal);
    k.fill(polyline({{56, 58}, {61.5, 51}, {67, 58}}, true), light);
    k.fill(polyline({{15, 52}, {20.5, 59}, {26, 52}}, true), light);
    segment(k, rounded(3.5, 0.5, 75, 33, 1), display);
    // Uses the display's own rectangle, so it must follow that fill. The size is fixed at 15,
    // whereas drawStepper takes the system font size.
    k.drawText(text, CGRect::make(3.5, 0.5, 75, 33), "AvenirNextCondensed-Regular", 15, light);
}
