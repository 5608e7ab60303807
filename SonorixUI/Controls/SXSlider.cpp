/*
 * Draws a bar slider and maps horizontal touches to its position. touchesMoved turns x into a
 * clamped position, converts that to the value and calls back; draw passes val() to
 * drawFlatSlider, which places the handle by the inverse formula. Both formulas use a margin built
 * from indicatorWidth() and sliderBorderWidth, so they have to change together. In the round style
 * that width is sliderHeight, which is set while drawing, so a drawing pass has to come before
 * touches are mapped.
 */
#include "SonorixUI/Controls/SXSlider.hpp"

#include "Platform/UIKit/NSStringDrawing.hpp"
#include "Platform/UIKit/UIBezierPath.hpp"
#include "Platform/UIKit/UIGraphics.hpp"
#include "SonorixUI/Controls/SXStylist.hpp"

#include <algorithm>

namespace {
// A colour set on the slider wins; otherwise the theme picks one of two opaque grey levels, looked
// up at each call.
UIColor themeGrey(const std::optional<UIColor> &set, CGFloat basic, CGFloat midnight)
{
    if (set) {
        return *set;
    }
    return UIColor(SXStylist::sharedInstance()->theme() == SXTheme::basic ? basic : midnight, 1);
}
} // namespace

UIColor SXSlider::defaultAccent()
{
    // Advances the stylist's shared counter, so building a slider shifts the colours handed out
    // afterwards.
    return SXStylist::sharedInstance()->nextColor();
}

std::shared_ptr<SXSlider> SXSlider::make(const std::string &property, double value,
                                         const SXClosedRange<double> &range, double taper,
                                         const std::string &format, const UIColor &color, const CGRect &frame,
                                         Callback callback)
{
    auto slider = UIView::make<SXSlider>(
        frame, Setup{property, value, range, taper, format, std::move(callback)}, color);
    // initWithFrame leaves the background alone, so it is cleared here; the archive path clears
    // its own.
    slider->setBackgroundColor(UIColor::clear());
    return slider;
}

SXSlider::SXSlider(Setup setup, const UIColor &c) : SXPropertyControl(std::move(setup))
{
    // An initializer-list entry would skip the default initializer of `color`, and with it the
    // step in the stylist's colour cycle.
    color = c;
}

void SXSlider::initWithFrame(const CGRect &frame)
{
    SXPropertyControl::initWithFrame(frame);
}

void SXSlider::initWithCoder(const NSCoder &coder)
{
    SXPropertyControl::initWithCoder(coder);
    setBackgroundColor(UIColor::clear());
    setUserInteractionEnabled(true);
    // Bar and handle are sized from the frame, so a resize needs a new drawing, not a stretched
    // one.
    setContentMode(UIViewContentMode::redraw);
}

void SXSlider::prepareForInterfaceBuilder()
{
    SXPropertyControl::prepareForInterfaceBuilder();
    setClipsToBounds(true);
}

std::shared_ptr<const UIFont> SXSlider::labelFont() const
{
    return UIFont::systemFont(fontSize());
}
std::shared_ptr<const UIFont> SXSlider::valueFont() const
{
    return UIFont::systemFont(fontSize());
}
std::shared_ptr<const UIFont> SXSlider::bubbleFont() const
{
    return UIFont::systemFont(bubbleFontSize);
}

// The tab has a fixed width. The round handle is as wide as the bar is high, which makes it a
// circle, and it has no width until sliderHeight has been set.
CGFloat SXSlider::indicatorWidth() const
{
    return sliderStyle == SXSliderStyle::tabIndicator ? 20 : sliderHeight;
}

void SXSlider::touchesBegan(const UITouchSet &touches, const UIEvent *event)
{
    SXPropertyControl::touchesBegan(touches, event);
    touchBeganCallback();
}

void SXSlider::touchesMoved(const UITouchSet &touches, const UIEvent *event)
{
    if (auto touch = touches.first()) {
        const CGPoint p = touch->location(this);
        setLastTouch(p);
        // Half the handle plus half the border: the closest the handle's centre comes to either
        // end.
        const CGFloat m = (indicatorWidth() + sliderBorderWidth) / 2;
        const CGFloat span = bounds().width() - 2 * m;
        // In a view 200 wide with the tab and a border of 3, m is 11.5 and span is 177, so x = 100
        // gives 88.5 / 177 = 0.5. A view too narrow for the handle gives 0 and avoids dividing by
        // zero.
        const double position = span > 0 ? (p.x - m) / span : 0;
        setVal(position);
        // A finger beyond either end stop is held at 0 or 1 before the value is computed, so
        // dragging outside the view stays at the limit.
        setVal(std::clamp(val(), 0.0, 1.0));
        setValueFromPosition(val());
        callback()(value());
    }
    // Runs after the callback, and also when the touch set is empty.
    SXPropertyControl::touchesMoved(touches, event);
}

void SXSlider::touchesEnded(const UITouchSet &touches, const UIEvent *event)
{
    SXPropertyControl::touchesEnded(touches, event);
    touchEndedCallback();
}

void SXSlider::touchesCancelled(const UITouchSet &, const UIEvent *)
{
    touchCancelledCallback();
}

void SXSlider::draw(const CGRect &rect)
{
    CGContext *ctx = UIGraphicsGetCurrentContext();
    if (!ctx) {
        SXLogNoGraphicsContext();
        return;
    }
    ctx->clear(rect);
    drawFlatSlider(val(), initialValue(), property(), valueText());
}

// Despite the header's name for it, the first argument is the position, 0…1, not the value. The
// second is not used.
void SXSlider::drawFlatSlider(double cv, double, const std::string &propertyName,
                              const std::string &currentValueText)
{
    CGContext *ctx = UIGraphicsGetCurrentContext();
    if (!ctx) {
        SXLogNoGraphicsContext();
        return;
    }
    const CGFloat W = frame().width(), H = frame().height();
    const UIColor T = themeGrey(textColor, 0.3, 1.0);
    const NSStringAttributes nameAttributes{UIFont::systemFont(fontSize()), T,
                                            NSParagraphStyle{NSTextAlignment::left}};
    const CGFloat h =
        boundingRect(propertyName, {W, 0}, {NSStringDrawingOptions::usesLineFragmentOrigin}, nameAttributes)
            .height();

    ctx->saveGState();
    const CGFloat bw = sliderBorderWidth;
    // Has to be set before indicatorWidth() is called, since the round style returns this height.
    // A view 60 high with a 15-point name leaves 60 − 20 − 5 = 35.
    sliderHeight = H - (h + 5) - 5;
    const CGFloat iw = indicatorWidth();
    // A quarter of the width gives the tab soft corners; half of it makes the round style's ends
    // semicircles.
    const CGFloat cr = sliderStyle == SXSliderStyle::tabIndicator ? iw / 4 : iw / 2;
    const CGRect A = CGRect::make(0, 0, W, H).insetBy(cr, 2 * bw);
    ctx->clip(A);
    ::draw(propertyName, CGRect::make(A.minX(), A.minY() + sliderHeight, A.width(), h), nameAttributes);
    ctx->restoreGState();

    const CGFloat m = (iw + bw) / 2;
    // The inverse of the touch mapping: 0.5 in a 200-wide view gives 11.5 + 177 · 0.5 = 100.
    // Positions outside 0…1 stop at the margins.
    const CGFloat cx = cv < 0 ? m : cv >= 1 ? W - m : m + (W - 2 * m) * cv;

    auto bar = UIBezierPath::roundedRect(CGRect::make(bw / 2, 1.5 * bw, W - bw, sliderHeight), cr);
    themeGrey(bgColor, 0.3, 0.7).setFill();
    bar.fill();
    bar.lineWidth = bw;

    // Ends at the outer edge of the handle's border: with cx = 100, iw = 20 and bw = 3, both are
    // at 111.5. The max() keeps a minimum width near the left end.
    const CGRect filledRect = CGRect::make(bw / 2, 1.5 * bw, std::max(cx, iw) + iw / 2, sliderHeight - bw);
    // Near the left end the minimum width reaches past the handle: at position 0 the fill ends at
    // 31.5 and the handle at 21.5. That visible end is rounded; further along, only the left
    // corners are.
    const unsigned corners =
        cx < iw ? UIRectCorner::allCorners : (UIRectCorner::topLeft | UIRectCorner::bottomLeft);
    auto filled = UIBezierPath::roundedRect(filledRect, UIRectCorner{corners}, CGSize{cr, cr});
    color.withAlphaComponent(0.6).setFill();
    filled.fill();

    themeGrey(sliderBorderColor, 0.2, 0.9).setStroke();
    // Stroked after the fill so that the coloured part does not cover the border; the handle is
    // painted later, over both.
    bar.stroke();

    const UIColor outline = themeGrey(indicatorBorderColor, 0.3, 1.0);
    auto indicator = UIBezierPath::roundedRect(CGRect::make(cx - iw / 2, bw, iw, sliderHeight), cr);
    color.setFill();
    indicator.fill();
    indicator.lineWidth = bw;
    outline.setStroke();
    indicator.stroke();

    // With the bubble enabled, the value is shown only during a drag; otherwise it stands
    // permanently beside the name.
    if (showsValueBubble && isDragging()) {
        const NSStringAttributes attributes{UIFont::systemFont(bubbleFontSize), T,
                                            NSParagraphStyle{NSTextAlignment::center}};
        const CGSize t = boundingRect(currentValueText, {W, 0},
                                      {NSStringDrawingOptions::usesLineFragmentOrigin}, attributes)
                             .size;
        const CGFloat width = t.width + 10, height = t.height + 2, b = valueBubbleBorderWidth;
        // Centred on the handle, not on the finger, then shifted so that neither side leaves the
        // view.
        CGFloat left = cx - width / 2 - b;
        if (left < 0) {
            left = b;
        } else if (left + width > bounds().width()) {
            left = bounds().width() - width - b;
        }
        // Kept inside the view: the bubble's top never rises above the top edge.
        const CGFloat top = std::max<CGFloat>(0, bw - t.height - 10);
        auto bubble = UIBezierPath::roundedRect(CGRect::make(left, top, width, height), 2);
        color.setFill();
        bubble.fill();
        bubble.lineWidth = b;
        outline.setStroke();
        bubble.stroke();
        ctx->saveGState();
        ctx->clip(CGRect::make(0, 0, W, H));
        ::draw(currentValueText, CGRect::make(left + (width - t.width) / 2, top + 1, t.width, t.height),
               attributes);
        ctx->restoreGState();
    } else if (!showsValueBubble) {
        // Right-aligned in the same rectangle in which the name is left-aligned, so the two share
        // one line.
        const NSStringAttributes attributes{UIFont::systemFont(fontSize()), T,
                                            NSParagraphStyle{NSTextAlignment::right}};
        const CGFloat vh = boundingRect(currentValueText, {A.width(), 0},
                                        {NSStringDrawingOptions::usesLineFragmentOrigin}, attributes)
                               .height();
        ctx->saveGState();
        ctx->clip(A);
        ::draw(currentValueText, CGRect::make(A.minX(), A.minY() + sliderHeight, A.width(), vh), attributes);
        ctx->restoreGState();
    }
}
