/*
 * Strokes rows of waveform or filter icons and picks each icon's colour by comparing the control's
 * value with the icon's own range or number. The filter picker maps a reference canvas into its
 * frame through StyleKitCanvas. The other two draw straight into the current context, one in
 * proportions of its frame and one at fixed points, and share strokeOn for that. Unselected icons
 * are drawn too, in grey, so a value that matches nothing still gives a full row.
 */
#include "TessalyPiano/Drawing/PickerStyleKits.hpp"

#include "Platform/UIKit/UIGraphics.hpp"
#include "TessalyPiano/Drawing/KitShapes.hpp"
#include "TessalyPiano/Drawing/StyleKitCanvas.hpp"

#include <cmath>

using namespace kit;

namespace {
// Does for a bare context what StyleKitCanvas::stroke does for a mapped one. The save and restore
// keep colour, width and cap from leaking into the caller's drawing, since the pickers that use it
// save nothing themselves.
void strokeOn(CGContext &ctx, const UIBezierPath &path, const UIColor &color, CGFloat width, CGLineCap cap)
{
    ctx.saveGState();
    ctx.setStrokeColor(color.cgColor());
    ctx.setLineWidth(width);
    ctx.setLineCap(cap);
    ctx.beginPath();
    ctx.addPath(path.cgPath());
    ctx.strokePath();
    ctx.restoreGState();
}
} // namespace

void LFOPickerStyleKit::drawLFOWaveformPicker(const CGRect &frame, CGFloat fraction)
{
    CGContext *ctx = UIGraphicsGetCurrentContext();
    if (!ctx) {
        return;
    }
    const UIColor selected(0.455, 0.624, 0.725, 1), unselected(0.533, 0.533, 0.533, 1);
    // Insets the origin by 1 and rounds the scaled size to whole units by adding 0.5 before the
    // floor: a 198 × 40 frame gives 197 × 0.99492 = 195.999, so 196, and 39 × 0.97436 = 38.00004,
    // so 38.
    const CGRect g = CGRect::make(frame.minX() + 1, frame.minY() + 1, std::floor((frame.width() - 1) * 0.99492 + 0.5),
                                  std::floor((frame.height() - 1) * 0.97436 + 0.5));
    auto at = [&](CGFloat px, CGFloat py) { return CGPoint{g.minX() + g.width() * px, g.minY() + g.height() * py}; };
    // The ranges meet without overlapping, so at most one icon is lit: 0.3 is still sine, 0.31 is
    // square. A negative value counts as sine; NaN fails every comparison and lights none.
    const bool sine = fraction <= 0.3, square = fraction > 0.3 && fraction <= 0.6,
               rising = fraction > 0.6 && fraction <= 0.85, falling = fraction > 0.85 && fraction <= 1;
    auto colour = [&](bool on) { return on ? selected : unselected; };
    strokeOn(*ctx,
             polyline({at(0.32277, 0.52381), at(0.32277, 0.33333), at(0.36913, 0.33333), at(0.36913, 0.71429),
                       at(0.4155, 0.71429), at(0.4155, 0.33333), at(0.46186, 0.33333), at(0.46186, 0.52381)}),
             colour(square), 2, CGLineCap::butt);
    strokeOn(*ctx, polyline({at(0.85403, 0.775), at(0.85403, 0.375), at(0.91973, 0.775)}), colour(falling), 2,
             CGLineCap::butt);
    strokeOn(*ctx, polyline({at(0.66706, 0.775), at(0.66706, 0.375), at(0.60136, 0.775)}), colour(rising), 2,
             CGLineCap::butt);
    UIBezierPath wave;
    wave.move(at(0.05053, 0.52333));
    wave.addCurve(at(0.0758, 0.325), at(0.05727, 0.4), at(0.0658, 0.325));
    wave.addCurve(at(0.11623, 0.75), at(0.0958, 0.325), at(0.1, 0.75));
    // The second half is drawn inwards from the right end and mirrors the first; both finish at
    // the trough (0.11623, 0.75), so the two subpaths look like one curve.
    wave.move(at(0.18192, 0.52333));
    wave.addCurve(at(0.15666, 0.325), at(0.17518, 0.4), at(0.16666, 0.325));
    wave.addCurve(at(0.11623, 0.75), at(0.13666, 0.325), at(0.13246, 0.75));
    strokeOn(*ctx, wave, colour(sine), 2, CGLineCap::butt);
}

void FilterPickerStyleKit::drawFilterIcons(const CGRect &frame, ResizingBehavior resizing, CGFloat controlValue)
{
    StyleKitCanvas k(frame, resizing, canvas);
    if (!k) {
        return;
    }
    const UIColor selected(0.537, 0.898, 0.976, 1), unselected(0.333, 0.333, 0.333, 1);
    // An exact comparison: 2 lights the middle icon, 1.5 lights nothing.
    auto colour = [&](CGFloat n) { return controlValue == n ? selected : unselected; };
    k.stroke(polyline({{10, 32}, {10, 16}, {20.34, 16}, {32, 32}}), colour(1), 2.5, CGLineCap::round);
    k.stroke(polyline({{10, 91}, {21.66, 75}, {32, 75}, {32, 91}}), colour(2), 2.5, CGLineCap::round);
    UIBezierPath bell;
    bell.move({6, 143});
    bell.addLine({10.24, 143});
    bell.addCurve({20.5, 127}, {14, 143}, {16, 127});
    bell.addCurve({30.76, 143}, {25, 127}, {27, 143});
    bell.addLine({35, 143});
    k.stroke(bell, colour(3), 2.5, CGLineCap::round);
}

void SynthWaveKit::drawSynthWavePicker(CGFloat controlValue)
{
    CGContext *ctx = UIGraphicsGetCurrentContext();
    if (!ctx) {
        return;
    }
    const UIColor selected(0.537, 0.898, 0.976, 1), unselected(0.333, 0.333, 0.333, 1);
    auto colour = [&](CGFloat n) { return controlValue == n ? selected : unselected; };
    auto draw = [&](const UIBezierPath &p, CGFloat n) { strokeOn(*ctx, p, colour(n), 1.5, CGLineCap::round); };
    // The left half of the square wave. The last call in this function draws the right half with
    // the same number, and both include the bottom edge from x 73 to 82, so they must keep the
    // same colour.
    draw(polyline({{64, 22}, {64, 14}, {73, 14}, {73, 31}, {82, 31}}), 2);
    UIBezierPath sine;
    sine.move({12, 22});
    sine.addCurve({17, 14}, {13, 18}, {15, 14});
    sine.addCurve({24.34, 31}, {21, 14}, {21, 31});
    sine.addCurve({32, 14}, {28, 31}, {28, 14});
    sine.addCurve({37, 22}, {35, 14}, {36, 18});
    draw(sine, 1);
    // Three separate subpaths gathered into one, so the whole sawtooth is stroked in a single
    // call.
    UIBezierPath saw = polyline({{71, 74}, {71, 58}, {64, 67}});
    saw.append(polyline({{84, 74}, {84, 58}, {71, 74}}));
    saw.append(polyline({{84, 74}, {90, 64}}));
    draw(saw, 4);
    UIBezierPath tri = polyline({{24, 58}, {14, 74}});
    tri.append(polyline({{24, 58}, {35, 74}}));
    draw(tri, 3);
    draw(polyline({{91, 22}, {91, 14}, {82, 14}, {82, 31}, {73, 31}}), 2);
}
