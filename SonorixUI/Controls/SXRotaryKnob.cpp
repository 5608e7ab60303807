/*
 * Draws a rotary control and turns finger angles into its position and value. draw hands the texts
 * to drawKnob, which takes the position from val(), paints the name, body, indicator, dots and
 * drag bubble, and stores knobCenter. touchesMoved measures the finger's angle around that stored
 * centre, so a drawing pass has to run before touches can be mapped correctly. It then updates the
 * position, the value and the last touch point, which the next drawing pass reads to place the
 * bubble.
 */
#include "SonorixUI/Controls/SXRotaryKnob.hpp"

#include "Platform/UIKit/NSStringDrawing.hpp"
#include "Platform/UIKit/UIGraphics.hpp"
#include "SonorixUI/Controls/SXStylist.hpp"

#include <cmath>
#include <numbers>

namespace {
constexpr double pi = std::numbers::pi;
bool basicTheme()
{
    return SXStylist::sharedInstance()->theme() == SXTheme::basic;
}
} // namespace

// Runs as the default initializer of knobColor. nextColor moves a counter shared through the
// stylist, so building a knob shifts the colours that later controls receive.
UIColor SXRotaryKnob::defaultAccent()
{
    return SXStylist::sharedInstance()->nextColor();
}

std::shared_ptr<SXRotaryKnob> SXRotaryKnob::make(const std::string &property, double value,
                                                 const SXClosedRange<double> &range, double taper,
                                                 const std::string &format, const UIColor &color,
                                                 const CGRect &frame, Callback callback)
{
    return UIView::make<SXRotaryKnob>(
        frame, Setup{property, value, range, taper, format, std::move(callback)}, color);
}

SXRotaryKnob::SXRotaryKnob(Setup setup, const UIColor &color) : SXPropertyControl(std::move(setup))
{
    // Assigned here because an entry in the initializer list would suppress the default
    // initializer of knobColor; nextColor would then not run and later controls would get other
    // colours.
    knobColor = color;
}

void SXRotaryKnob::initWithFrame(const CGRect &frame)
{
    SXPropertyControl::initWithFrame(frame);
    setBackgroundColor(UIColor::clear());
}

void SXRotaryKnob::initWithCoder(const NSCoder &coder)
{
    SXPropertyControl::initWithCoder(coder);
    setBackgroundColor(UIColor::clear());
    setUserInteractionEnabled(true);
    // The geometry is computed from the frame's size, so a resize has to redraw: a stretched
    // picture would leave knobCenter at the old centre.
    setContentMode(UIViewContentMode::redraw);
}

void SXRotaryKnob::prepareForInterfaceBuilder()
{
    SXPropertyControl::prepareForInterfaceBuilder();
    setClipsToBounds(true);
}

// A colour set on the knob wins over the theme. The theme is looked up at each call, so a change
// shows at the next drawing.
UIColor SXRotaryKnob::indicatorColorForTheme() const
{
    if (indicatorColor) {
        return *indicatorColor;
    }
    return basicTheme() ? UIColor(0.3, 1) : UIColor::white();
}

UIColor SXRotaryKnob::knobBorderColorForTheme() const
{
    if (knobBorderColor) {
        return *knobBorderColor;
    }
    return basicTheme() ? UIColor(0.2, 1) : UIColor(1.0, 1);
}

UIColor SXRotaryKnob::textColorForTheme() const
{
    if (textColor) {
        return *textColor;
    }
    return basicTheme() ? UIColor(0.3, 1) : UIColor::white();
}

// The dirty rect is ignored: the whole knob is painted on each pass.
void SXRotaryKnob::draw(const CGRect &)
{
    drawKnob(value(), initialValue(), property(), valueText());
}

void SXRotaryKnob::touchesMoved(const UITouchSet &touches, const UIEvent *)
{
    auto touch = touches.first();
    if (!touch) {
        return;
    }
    const CGPoint p = touch->location(this);
    // Only the very same point is nothing new: a vertical drag keeps x and still turns the knob.
    if (p.x == lastTouch().x && p.y == lastTouch().y) {
        return;
    }
    const double dx = p.x - knobCenter.x, dy = p.y - knobCenter.y;
    // With y growing downwards, these arguments measure the angle clockwise from straight down:
    // left is 90°, the top is ±180°, right is −90°. The sign therefore tells the left half from
    // the right half.
    const double theta = std::atan2(-dx, dy) * 180 / pi;
    // On the left half 75° gives 0 and 130° gives 55 / 110 · 0.5 = 0.25. On the right half −180°
    // gives 0.5 and −75° gives 1. Angles closer to straight down leave the range: 20° gives −0.25.
    double position = theta < 0 ? (theta + 180) * 0.5 / 105 + 0.5 : (theta - 75) / 110 * 0.5;
    setVal(position);
    // Below the sweep the position leaves 0…1; a negative number has no real power.
    if (taper() != 1) {
        position = std::clamp(position, 0.0, 1.0);
    }
    setValueFromPosition(position);
    // value() is read after the conversion, so the listener gets the value for the new position,
    // not the position itself.
    callback()(value());
    // Stored last, because the comparison at the top needs the previous point.
    setLastTouch(p);
}

UIBezierPath SXRotaryKnob::polygonPath(const CGRect &rect, std::int64_t sides, double curvature,
                                       CGPoint start, double rotation)
{
    if (sides < 3) {
        return UIBezierPath::rect(rect);
    }
    UIBezierPath path;
    path.move(start);
    // Turns the curvature into a radius factor for the control points, held to 0.5…1.5: a
    // curvature of 0.5 gives 1.25, and −3 gives 0.5.
    const double q = curvature < -1 ? 0.5 : curvature > 1 ? 1.5 : 1 + curvature / 2;
    const double n = static_cast<double>(sides);
    const CGFloat mx = rect.midX(), my = rect.midY(), hw = rect.width() / 2, hh = rect.height() / 2;
    // Runs up to and including `sides`: the last vertex lies a full turn after the first, so the
    // closing edge is bent like the others.
    for (std::int64_t i = 0; i <= sides; ++i) {
        const double a = 2 * pi * static_cast<double>(i) / n + rotation;
        const CGPoint vertex{mx + std::cos(a) * hw, my + std::sin(a) * hh};
        // Zero needs its own branch, since a factor of 1 does not give a straight edge. With nine
        // sides the middle of an edge lies at cos 20° ≈ 0.94 of the radius, so a control point at
        // 1 would bulge outwards.
        if (curvature == 0) {
            path.addLine(vertex);
        } else {
            // Half a step back puts the control point midway, in angle, between the previous
            // vertex and this one.
            const double b = 2 * pi * (static_cast<double>(i) - 0.5) / n + rotation;
            path.addQuadCurve(vertex, CGPoint{mx + std::cos(b) * q * hw, my + std::sin(b) * q * hh});
        }
    }
    path.close();
    return path;
}

// The first two arguments are not used; all angles come from val(). Without a graphics context the
// method returns early and knobCenter keeps its earlier value.
void SXRotaryKnob::drawKnob(double, double, const std::string &propertyName,
                            const std::string &currentValueText)
{
    CGContext *ctx = UIGraphicsGetCurrentContext();
    if (!ctx) {
        SXLogNoGraphicsContext();
        return;
    }
    const CGFloat W = frame().width(), H = frame().height();

    const UIColor text = textColorForTheme();
    const NSStringAttributes nameAttributes{UIFont::boldSystemFont(fontSize()), text,
                                            NSParagraphStyle{NSTextAlignment::center}};
    // The name is wrapped at the view's width, and its measured height places it on the bottom
    // edge.
    const CGFloat h =
        boundingRect(propertyName, {W, 0}, {NSStringDrawingOptions::usesLineFragmentOrigin}, nameAttributes)
            .height();
    // Saving and restoring the state limits the clip to the name.
    ctx->saveGState();
    ctx->clip(CGRect::make(0, 0, W, H));
    ::draw(propertyName, CGRect::make(0, H - h, W, h), nameAttributes);
    ctx->restoreGState();

    // The 30-point margin holds the border and the dots, which reach R + 21. A 160×180 view gives
    // L = 100, R = 50 and c = 80, leaving the extra height below for the name.
    const CGFloat L = std::min(W, H) - 60, R = L / 2, c = R + 30;
    knobCenter = {c, c};
    // Position 0 is 135° (lower left), 0.5 is 270° (top) and 1 is 405° (lower right), clockwise on
    // screen.
    const double alpha = (val() * 1.5 + 0.75) * pi;
    const CGPoint rim{c + R * std::cos(alpha), c + R * std::sin(alpha)};
    const CGRect body = CGRect::make(30, 30, L, L);

    // The rim point and alpha put the polygon's first vertex at the indicator's tip, so the body
    // turns with the position.
    UIBezierPath outline = knobStyle.kind == SXRotaryKnobStyle::Kind::round
                               ? UIBezierPath::roundedRect(body, R)
                               : polygonPath(body, knobStyle.numberOfSides, knobStyle.curvature, rim, alpha);
    outline.lineWidth = knobBorderWidth;
    knobBorderColorForTheme().setStroke();
    // Stroked before the fill, so an opaque knobColor covers the inner half of the line: a width
    // of 8 shows as 4 points.
    outline.stroke();
    knobColor.setFill();
    outline.fill();

    UIBezierPath indicator;
    indicator.move(CGPoint{c + (L / 5) * std::cos(alpha), c + (L / 5) * std::sin(alpha)});
    indicator.addLine(rim);
    indicator.lineWidth = knobBorderWidth * 0.5;
    indicatorColorForTheme().setStroke();
    indicator.stroke();

    const std::int64_t N = numberOfIndicatorPoints;
    const double ring = R + 18;
    for (std::int64_t i = 0; i < N; ++i) {
        // With one dot it sits at the start of the sweep.
        const double f = N > 1 ? static_cast<double>(i) / static_cast<double>(N - 1) : 0;
        const double beta = (f * 1.5 + 0.75) * pi;
        const CGPoint dot{c + ring * std::cos(beta), c + ring * std::sin(beta)};
        // Dots up to the position are lit: at 0.5 with 11 dots, the first six. The val() > 0 test
        // keeps the first dot dim at position 0, where f <= val() alone would light it.
        auto path = UIBezierPath::roundedRect(CGRect::make(dot.x - 3, dot.y - 3, 6, 6), 3);
        (val() > 0 && f <= val() ? knobColor : knobColor.withAlphaComponent(0.2)).setFill();
        path.fill();
    }

    if (isDragging()) {
        const NSStringAttributes bubbleAttributes{UIFont::boldSystemFont(bubbleFontSize),
                                                  bubbleTextColor.value_or(text),
                                                  NSParagraphStyle{NSTextAlignment::center}};
        const CGSize t = boundingRect(currentValueText, {W, 0},
                                      {NSStringDrawingOptions::usesLineFragmentOrigin}, bubbleAttributes)
                             .size;
        const CGFloat bw = t.width + 10, bh = t.height + 2, b = valueBubbleBorderWidth;
        // Centred on the finger, then pushed back inside the view. With a 40-point bubble, a
        // border of 1 and a touch at x = 10, left is −11 and becomes 1.
        CGFloat left = lastTouch().x - bw / 2 - b;
        if (left < 0) {
            left = b;
        } else if (left + bw > bounds().width()) {
            left = bounds().width() - bw - b;
        }
        // Three bubble heights above the finger keep the text visible, until the top edge stops
        // it.
        const CGFloat top = std::max<CGFloat>(0, lastTouch().y - 3 * bh - b);
        auto bubble = UIBezierPath::roundedRect(CGRect::make(left, top, bw, bh), 2);
        knobColor.setFill();
        bubble.fill();
        bubble.lineWidth = b;
        knobBorderColorForTheme().setStroke();
        bubble.stroke();
        ctx->saveGState();
        ctx->clip(CGRect::make(0, 0, W, H));
        ::draw(currentValueText, CGRect::make(left + (bw - t.width) / 2, top + 1, t.width, t.height),
               bubbleAttributes);
        ctx->restoreGState();
    }
}
