/*
 * Draws a push button and turns touches into a press look plus two callbacks. Both initialisers
 * fill in stylist colours before the base class sets up the view, and make then replaces them with
 * the caller's. The setters here store a field and ask for a redraw, so draw reads its look from
 * the fields alone. Touch handlers flip the highlight flag that draw uses to pick the fill.
 */
#include "SonorixUI/Controls/SXButton.hpp"

#include "Platform/UIKit/NSStringDrawing.hpp"
#include "Platform/UIKit/UIBezierPath.hpp"
#include "Platform/UIKit/UIGraphics.hpp"
#include "SonorixUI/Controls/SXStylist.hpp"
#include "SonorixUI/Controls/UIColor+SonorixUI.hpp"

namespace {
// Negative, so lightenedColor yields a darker shade for the pressed look.
constexpr CGFloat highlightPercent = -11;

// Fallback for both border and text. It is asked for on each draw, so a changed theme shows at the
// next redraw.
UIColor themeDefault()
{
    return SXStylist::sharedInstance()->theme() == SXTheme::midnight ? UIColor::white() : UIColor(0.3, 1.0);
}
} // namespace

std::shared_ptr<SXButton> SXButton::make(const std::string &title, const UIColor &color, const CGRect &frame,
                                         Callback callback)
{
    auto button = UIView::make<SXButton>(frame);
    button->title_ = title;
    button->color_ = color;
    button->highlightedColor_ = lightenedColor(color, highlightPercent).value_or(color);
    // Calling an empty std::function throws std::bad_function_call, so an empty argument leaves
    // the do-nothing default in place.
    if (callback) {
        button->callback_ = std::move(callback);
    }
    button->setClipsToBounds(true);
    return button;
}

void SXButton::setDefaults()
{
    auto &stylist = SXStylist::sharedInstance();
    color_ = stylist->nextColor();
    auto darker = lightenedColor(color_, highlightPercent);
    // A second colour is taken from the stylist only when no darker shade can be derived.
    highlightedColor_ = darker ? *darker : stylist->nextColor();
}

void SXButton::initWithFrame(const CGRect &frame)
{
    setDefaults();
    UIView::initWithFrame(frame);
    setBackgroundColor(UIColor::clear());
    // With redraw, a bounds change runs draw again instead of stretching the old picture and its
    // corners.
    setContentMode(UIViewContentMode::redraw);
}

void SXButton::initWithCoder(const NSCoder &coder)
{
    setDefaults();
    UIView::initWithCoder(coder);
    setClipsToBounds(true);
    setBackgroundColor(UIColor::clear());
    setContentMode(UIViewContentMode::redraw);
}

void SXButton::prepareForInterfaceBuilder()
{
    UIView::prepareForInterfaceBuilder();
    setClipsToBounds(true);
}

void SXButton::setTitle(const std::string &t)
{
    title_ = t;
    setNeedsDisplay();
}

// Leaves highlightedColor_ as it is; only make and setDefaults derive one from the other.
void SXButton::setColor(const UIColor &c)
{
    color_ = c;
    setNeedsDisplay();
}

void SXButton::setBorderColor(const std::optional<UIColor> &c)
{
    borderColor_ = c;
    setNeedsDisplay();
}

void SXButton::setHighlightedColor(const UIColor &c)
{
    highlightedColor_ = c;
    setNeedsDisplay();
}

void SXButton::setBorderWidth(CGFloat w)
{
    borderWidth_ = w;
    setNeedsDisplay();
}

void SXButton::setTextColor(const std::optional<UIColor> &c)
{
    textColor_ = c;
    setNeedsDisplay();
}

void SXButton::setStyle(SXButtonStyle s)
{
    style_ = s;
    setNeedsDisplay();
}

void SXButton::touchesBegan(const UITouchSet &, const UIEvent *)
{
    // Runs before the flag changes, so the callback still sees isHighlighted() as false; in
    // touchesEnded the release callback still sees true.
    callback_(*this);
    setTransform(CGAffineTransform::makeScale(0.98, 0.98));
    highlighted_ = true;
    setNeedsDisplay();
}

void SXButton::touchesEnded(const UITouchSet &, const UIEvent *)
{
    releaseCallback_(*this);
    setTransform(CGAffineTransform::identity());
    highlighted_ = false;
    setNeedsDisplay();
}

void SXButton::draw(const CGRect &R)
{
    const CGFloat r = style_ == SXButtonStyle::round ? R.height() / 2 : 3;
    const CGFloat w = borderWidth_;
    // A stroke straddles its path, so the path moves in by half the border to keep the line inside
    // R. A 100 by 40 rect with border 3 gives a 97 by 37 path at 1.5, 1.5.
    const CGRect S = CGRect::make(R.minX() + w / 2, R.minY() + w / 2, R.width() - w, R.height() - w);
    auto path = UIBezierPath::roundedRect(S, UIRectCorner{UIRectCorner::allCorners}, CGSize{r, r});
    (highlighted_ ? highlightedColor_ : color_).setFill();
    path.fill();
    borderColor_.value_or(themeDefault()).setStroke();
    path.lineWidth = w;
    path.stroke();

    const NSStringAttributes attributes{font_, textColor_.value_or(themeDefault()),
                                        NSParagraphStyle{NSTextAlignment::center}};
    const CGRect T = R.insetBy(10, 0);
    // Measures the title wrapped to the text width, to centre it vertically: 28 high in 40 starts
    // 6 down.
    const CGFloat h =
        boundingRect(title_, {T.width(), 0}, {NSStringDrawingOptions::usesLineFragmentOrigin}, attributes)
            .height();
    CGContext *ctx = UIGraphicsGetCurrentContext();
    if (ctx) {
        // The saved state is restored after the title, so the clip does not reach later drawing.
        ctx->saveGState();
        ctx->clip(T);
    }
    ::draw(title_, CGRect::make(T.minX(), T.minY() + (T.height() - h) / 2, T.width(), h), attributes);
    if (ctx) {
        ctx->restoreGState();
    }
}
