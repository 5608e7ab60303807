/*
 * Draws an envelope and lets a finger reshape it. Drawing lays out the regions from the four
 * values and stores the three touch areas; a touch picks one of these areas, and each move changes
 * that area's values, clamps them, reports them and asks for a redraw. The areas therefore match
 * the last drawing, and a touch finds none before the first one. Values are kept in seconds and
 * from 0 to 1, while the layout works in milliseconds and in depth below the top.
 */
#include "SonorixUI/Views/SXADSRView.hpp"

#include "Platform/UIKit/UIGraphics.hpp"
#include "SonorixUI/Controls/SXStylist.hpp"
#include "SonorixUI/Controls/UIBezierPath+SonorixUI.hpp"

#include <algorithm>

namespace {
constexpr CGFloat topMargin = 10;
constexpr CGFloat leftMargin = 30;

// Negative durations become 0. There is no upper limit here; the drawing limits attack and decay
// by itself.
void clampDuration(double &seconds)
{
    if (seconds * 1000 <= 0) {
        seconds = 0;
    }
}
} // namespace

SXADSRView::SXADSRView() : bgColor(SXStylist::sharedInstance()->bgColor()) {}

std::shared_ptr<SXADSRView> SXADSRView::make(Callback callback)
{
    auto view = std::make_shared<SXADSRView>();
    view->callback = std::move(callback);
    view->initWithFrame(CGRect::make(0, 0, 440, 150));
    view->setBackgroundColor(UIColor::clear());
    return view;
}

void SXADSRView::initWithCoder(const NSCoder &coder)
{
    UIView::initWithCoder(coder);
    // A decoded view reports to nobody until a callback is assigned.
    callback = nullptr;
}

void SXADSRView::prepareForInterfaceBuilder()
{
    UIView::prepareForInterfaceBuilder();
    setContentMode(UIViewContentMode::scaleAspectFill);
    setClipsToBounds(true);
}

void SXADSRView::draw(const CGRect &rect)
{
    // The sustain level is turned over because y grows downwards: a level of 0.8 lies 0.2 of the
    // way down from the top margin.
    drawEnvelope(rect.size, attackDuration * 1000, decayDuration * 1000, releaseDuration * 1000, 1 - sustainLevel,
                 0.75);
}

void SXADSRView::drawEnvelope(CGSize size, CGFloat attackMs, CGFloat decayMs, CGFloat releaseMs,
                              CGFloat sustainDepth, CGFloat maxAttackDecayFraction)
{
    CGContext *ctx = UIGraphicsGetCurrentContext();
    const CGFloat W = size.width, H = size.height, Wd = W * 0.65;
    // One second spans Wd, and attack and decay together stop at the given fraction of it. At 440
    // wide, Wd is 286, so an attack of 100 ms ends at 28.6 + 30 = 58.6. With a fraction of 0.75,
    // an attack of 750 ms or more uses up the whole share and leaves the decay no width.
    const CGFloat xA = std::min(Wd * attackMs / 1000, Wd * maxAttackDecayFraction) + leftMargin;
    const CGFloat xD = std::max(xA, std::min(Wd * (attackMs + decayMs) / 1000, Wd * maxAttackDecayFraction) + leftMargin);
    const CGFloat xS = Wd + leftMargin;
    const CGFloat xR = xS + Wd * releaseMs / 1000;
    // Only the touch area is held to the right edge; the release shape and the curve use xR and
    // may run past it. At 440 wide, a release of one second gives xR = 602 and xT = 440.
    const CGFloat xT = std::min(xR, W);
    const CGFloat yS = (H - topMargin) * sustainDepth + topMargin;

    // Drops the colour just used and opens a fresh state for the next shape. One saved state stays
    // open throughout, and the restore at the end of the method closes it.
    auto nextShape = [&] {
        if (ctx) {
            ctx->restoreGState();
            ctx->saveGState();
        }
    };
    auto fill = [&](const UIBezierPath &path, const UIColor &color) {
        color.setFill();
        path.fill();
        nextShape();
    };

    if (ctx) {
        ctx->saveGState();
    }
    attackTouchAreaPath_ = polylinePath({{0, H}, {xA, H}, {xA, topMargin}, {0, topMargin}, {0, H}}, true);
    fill(attackTouchAreaPath_, bgColor);
    decaySustainTouchAreaPath_ = polylinePath({{xA, H}, {xS, H}, {xS, topMargin}, {xA, topMargin}, {xA, H}}, true);
    fill(decaySustainTouchAreaPath_, bgColor);
    releaseTouchAreaPath_ = polylinePath({{xS, H}, {W, H}, {xT, topMargin}, {xS, topMargin}, {xS, H}}, true);
    fill(releaseTouchAreaPath_, bgColor);

    UIBezierPath release;
    release.move({xS, H});
    release.addCurve({xR, H}, {xS, H}, {xR, H});
    release.addCurve({xS, yS}, {xS, H}, {xS, yS});
    release.addLine({xS, H});
    release.close();
    fill(release, releaseColor);

    fill(polylinePath({{xD, H}, {xS, H}, {xS, yS}, {xD, yS}, {xD, H}}, true), sustainColor);

    UIBezierPath decay;
    decay.move({xA, H});
    decay.addLine({xD, H});
    decay.addCurve({xD, yS}, {xD, H}, {xD, yS});
    decay.addCurve({xA, topMargin}, {xA, yS}, {xA, topMargin});
    decay.addLine({xA, topMargin});
    decay.close();
    fill(decay, decayColor);

    UIBezierPath attack;
    attack.move({leftMargin, H});
    attack.addLine({xA, H});
    attack.addLine({xA, topMargin});
    attack.addCurve({leftMargin, H}, {leftMargin, topMargin}, {leftMargin, H});
    attack.close();
    fill(attack, attackColor);

    // Runs through the same control points as the filled shapes, which trace their upper edges in
    // the opposite direction. Change a bend in both places, or the line leaves the edge of its
    // fill.
    UIBezierPath curve;
    curve.move({leftMargin, H});
    curve.addCurve({xA, topMargin}, {leftMargin, H}, {leftMargin, topMargin});
    curve.addCurve({xD, yS}, {xA, topMargin}, {xA, yS});
    curve.addLine({xS, yS});
    curve.addCurve({xR, H}, {xS, yS}, {xS, H});
    curveColor.setStroke();
    curve.lineWidth = curveStrokeWidth;
    curve.stroke();
    if (ctx) {
        ctx->restoreGState();
    }
}

void SXADSRView::touchesBegan(const UITouchSet &touches, const UIEvent *)
{
    if (auto touch = touches.first()) {
        const CGPoint p = touch->location(this);
        // Later areas win on a shared edge; no hit keeps the previous area.
        if (decaySustainTouchAreaPath_.contains(p)) {
            currentDragArea_ = "ds";
        }
        if (attackTouchAreaPath_.contains(p)) {
            currentDragArea_ = "a";
        }
        if (releaseTouchAreaPath_.contains(p)) {
            currentDragArea_ = "r";
        }
        lastPoint_ = p;
    }
    setNeedsDisplay();
}

void SXADSRView::touchesMoved(const UITouchSet &touches, const UIEvent *)
{
    auto touch = touches.first();
    if (!touch) {
        setNeedsDisplay();
        return;
    }
    const CGPoint p = touch->location(this);
    const double dx = p.x - lastPoint_.x, dy = p.y - lastPoint_.y;
    if (currentDragArea_ == "ds") {
        // Upward movement has a negative dy and raises the level: 50 points up turn 0.5 into 0.55.
        sustainLevel = (sustainLevel * 100 + dy / -10) / 100;
        decayDuration = (dx + decayDuration * 1000) / 1000;
    } else if (currentDragArea_ == "a") {
        attackDuration = (dx + attackDuration * 1000) / 1000;
        // Both directions add to the time, so 20 points right and 30 up lengthen an attack of 0.1
        // to 0.15. The release works the same way.
        attackDuration = (attackDuration * 1000 - dy) / 1000;
    } else if (currentDragArea_ == "r") {
        releaseDuration = (dx + releaseDuration * 1000) / 1000;
        releaseDuration = (releaseDuration * 1000 - dy) / 1000;
    }
    // Clamping comes before the callback, so negative durations and levels outside 0 to 1 are not
    // reported.
    clampDuration(attackDuration);
    clampDuration(decayDuration);
    clampDuration(releaseDuration);
    if (sustainLevel * 100 <= 0) {
        sustainLevel = 0;
    } else if (sustainLevel * 100 > 100) {
        sustainLevel = 1;
    }
    if (callback) {
        callback(attackDuration, decayDuration, sustainLevel, releaseDuration);
    }
    // The next move is measured from here; keeping the starting point would add the earlier
    // distance again at each step.
    lastPoint_ = p;
    setNeedsDisplay();
}
