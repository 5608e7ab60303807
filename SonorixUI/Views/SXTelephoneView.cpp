/*
 * Draws a telephone keypad and reports each key as it goes down and up. The draw method lays out
 * the keys from a fixed table and stores their areas in keyRects_ and the two circle paths, which
 * touchesBegan then tests, so no touch finds a key before the first draw. The state that links the
 * methods is currentKey_: touchesBegan sets it, draw paints that key as pressed, and touchesEnded
 * reports its release and clears it.
 */
#include "SonorixUI/Views/SXTelephoneView.hpp"

#include "Platform/Foundation/NSError.hpp"
#include "Platform/UIKit/NSStringDrawing.hpp"
#include "Platform/UIKit/UIGraphics.hpp"
#include "SonorixUI/Views/SXLoaderView.hpp"

#include <numeric>

namespace {
// The origin is the key's top left corner on the canvas. The numeral is also the name under which
// the key is stored, compared and reported. A centred key is drawn without its letters.
struct Key {
    const char *numeral;
    CGPoint origin;
    bool centred;
    const char *letters;
};
// "1" stands a point lower than "2" and "3".
const Key keys[] = {
    {"1", {70, 206}, false, "\n"},      {"2", {179, 205}, false, "A B C"}, {"3", {288, 205}, false, "D E F"},
    {"4", {70, 302}, false, "G H I"},   {"5", {179, 302}, false, "J K L"}, {"6", {288, 302}, false, "M N O"},
    {"7", {70, 397}, false, "P Q R S"}, {"8", {179, 397}, false, "T U V"}, {"9", {288, 397}, false, "W X Y Z"},
    {"0", {179, 494}, false, "+"},      {"*", {70, 494}, true, ""},        {"#", {288, 494}, true, ""},
};
// The two belong together: a key is drawn in a space of 100 and scaled by 0.82, which gives the 82
// of its area. Changing one alone would part the picture from the touch area.
constexpr CGFloat keySize = 82;
constexpr CGFloat keyScale = 0.82;

const CGRect callRect = CGRect::make(181, 603, 79, 79);
const CGRect busyRect = CGRect::make(73, 603, 79, 79);

NSStringAttributes centred(std::shared_ptr<const UIFont> font, const UIColor &color)
{
    return {std::move(font), color, NSParagraphStyle{NSTextAlignment::center}};
}

void placeLabel(const std::string &text, const CGRect &in, const NSStringAttributes &attributes)
{
    SXLoaderViewStyle::placeText(text, in, attributes, true);
}

/// The key face, and the colour its texts take.
UIColor drawKeyFace(bool isPressed)
{
    // The oval starts at 2 and its line of 2.5 reaches 1.25 outwards, to 0.75, so the clip to the
    // key's square does not cut it.
    const UIColor fill = isPressed ? UIColor(0.655, 0.745, 0.804, 1) : UIColor(0.937, 0.941, 0.949, 1);
    auto oval = UIBezierPath::ovalIn(CGRect::make(2, 2, 96, 96));
    fill.setFill();
    oval.fill();
    UIColor::lightGray().setStroke();
    oval.lineWidth = 2.5;
    oval.stroke();
    return isPressed ? UIColor(1, 0.992, 0.988, 1) : UIColor(0, 0, 0, 1);
}

UIBezierPath handset()
{
    // The points are canvas coordinates chosen to lie inside callRect: x runs from about 204.7 to
    // 237.7 within the circle's 181 to 260. Moving callRect does not move the handset.
    UIBezierPath p;
    p.move({214.75, 650.4});
    p.addCurve({228.04, 659.02}, {220.59, 656.33}, {228.04, 659.02});
    p.addCurve({234.15, 659.02}, {228.04, 659.02}, {231.54, 660.1});
    p.addCurve({237.74, 653.99}, {236.75, 657.94}, {237.74, 653.99});
    p.addLine({229.12, 647.89});
    p.addCurve({222.65, 649.32}, {229.12, 647.89}, {225.17, 651.12});
    p.addCurve({213.68, 640.7}, {220.14, 647.53}, {214.75, 642.86});
    p.addCurve({215.83, 635.32}, {212.6, 638.55}, {215.83, 635.32});
    p.addLine({210.8, 626.34});
    p.addCurve({207.57, 627.42}, {210.8, 626.34}, {209.1, 626.43});
    p.addCurve({204.7, 630.29}, {206.05, 628.41}, {204.7, 630.29});
    p.addCurve({205.78, 637.11}, {204.7, 630.29}, {204.34, 634.24});
    p.addCurve({214.75, 650.4}, {207.21, 639.99}, {208.92, 644.48});
    p.close();
    return p;
}
} // namespace

std::shared_ptr<SXTelephoneView> SXTelephoneView::make(const CGRect &frame, Callback callback)
{
    auto view = std::make_shared<SXTelephoneView>();
    view->callback_ = std::move(callback);
    // Calls the base initialiser by name, because this class's own initWithFrame raises.
    view->UIView::initWithFrame(frame);
    return view;
}

void SXTelephoneView::initWithFrame(const CGRect &)
{
    NSException::raise(NSInvalidArgumentException, "init(frame:) is not available: a keypad needs its callback");
}

void SXTelephoneView::initWithCoder(const NSCoder &)
{
    NSException::raise(NSInternalInconsistencyException, "init(coder:) has not been implemented");
}

void SXTelephoneView::drawKey(const std::string &text, const std::string &numeral, bool isPressed)
{
    const UIColor textColor = drawKeyFace(isPressed);
    // Letters and numeral have separate boxes in the key's space of 100; sizes shrink with the
    // scale, so the 48 point numeral comes out at about 39 on the canvas.
    placeLabel(text, CGRect::make(0, 60, 100, 23), centred(UIFont::systemFont(11), textColor));
    placeLabel(numeral, CGRect::make(27, 18, 45, 46), centred(UIFont::systemFont(48), textColor));
}

void SXTelephoneView::drawCenteredKey(const std::string &numeral, bool isPressed)
{
    const UIColor textColor = drawKeyFace(isPressed);
    // With no letters below, the box starts at 27 instead of 18, which puts its middle at 27 + 23
    // = 50, the middle of the key.
    placeLabel(numeral, CGRect::make(27, 27, 45, 46), centred(UIFont::systemFont(48), textColor));
}

void SXTelephoneView::draw(const CGRect &)
{
    CGContext *ctx = UIGraphicsGetCurrentContext();
    UIColor(0.937, 0.941, 0.949, 1).setFill();
    UIBezierPath::rect(CGRect::make(1, 0, 440, 782)).fill();

    bool first = true;
    for (const auto &key : keys) {
        const CGRect r = CGRect::make(key.origin.x, key.origin.y, keySize, keySize);
        if (ctx) {
            // Drops the previous key's clip and transform before this key saves its own; otherwise
            // they would add up from key to key. The last key's state is restored after the loop.
            if (!first) {
                ctx->restoreGState();
            }
            ctx->saveGState();
            // The clip is set while coordinates are still the canvas's, and the move comes before
            // the scale so that the origin itself is not scaled. The middle of "5", (50, 50),
            // lands at (179 + 41, 302 + 41) = (220, 343).
            ctx->clip(r);
            ctx->translateBy(r.minX(), r.minY());
            ctx->scaleBy(keyScale, keyScale);
        }
        first = false;
        // Stored in canvas coordinates, with or without a context. The touch area is the whole
        // square, including the corners outside the oval.
        keyRects_[key.numeral] = r;
        // Always this class's own key drawing, whatever a subclass does with its own.
        if (key.centred) {
            SXTelephoneView::drawCenteredKey(key.numeral, currentKey_ == key.numeral);
        } else {
            SXTelephoneView::drawKey(key.letters, key.numeral, currentKey_ == key.numeral);
        }
    }
    if (ctx) {
        ctx->restoreGState();
    }

    // Kept as an oval, so unlike the keys a touch in the corner of callRect does not count.
    callCirclePath_ = UIBezierPath::ovalIn(callRect);
    UIColor(0.306, 0.851, 0.392, 1).setFill();
    callCirclePath_.fill();
    UIColor::white().setFill();
    handset().fill();

    busyCirclePath_ = UIBezierPath::ovalIn(busyRect);
    UIColor(1, 0.151, 0, 1).setFill();
    busyCirclePath_.fill();
    placeLabel("BUSY", busyRect, centred(UIFont::boldSystemFont(UIFont::labelFontSize()), UIColor::white()));

    // Unused places are empty strings and add nothing, so the display grows from nothing up to ten
    // characters.
    const std::string display = std::accumulate(last10Presses_.begin(), last10Presses_.end(), std::string());
    placeLabel(display, CGRect::make(0, 52, 440, 72), centred(UIFont::systemFont(48), UIColor::black()));
}

void SXTelephoneView::touchesBegan(const UITouchSet &touches, const UIEvent *)
{
    auto touch = touches.first();
    if (!touch) {
        return;
    }
    const CGPoint p = touch->location(this);
    // Not cleared first: a press outside every key keeps the previous one.
    for (const auto &[name, rect] : keyRects_) {
        if (rect.contains(p)) {
            currentKey_ = name;
        }
    }
    if (callCirclePath_.contains(p)) {
        currentKey_ = "CALL";
    }
    if (busyCirclePath_.contains(p)) {
        currentKey_ = "BUSY";
    }
    if (!currentKey_.empty()) {
        if (callback_) {
            callback_(currentKey_, "down");
        }
        // Only one-character names enter the display; "CALL" and "BUSY" are reported but not
        // shown.
        if (currentKey_.size() == 1) {
            // Dropping the oldest entry and adding the newest keeps the length at ten. This relies
            // on the vector starting with ten empty strings, since erasing from an empty one is
            // undefined.
            last10Presses_.erase(last10Presses_.begin());
            last10Presses_.push_back(currentKey_);
        }
    }
    setNeedsDisplay();
}

void SXTelephoneView::touchesEnded(const UITouchSet &, const UIEvent *)
{
    // The release is reported for the key that went down, wherever the finger is lifted. The name
    // is cleared only after the callback has received it, and the redraw then shows no key
    // pressed.
    if (!currentKey_.empty()) {
        if (callback_) {
            callback_(currentKey_, "up");
        }
        currentKey_.clear();
    }
    setNeedsDisplay();
}
