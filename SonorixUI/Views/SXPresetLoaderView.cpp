/*
 * Shows one name from a list of presets and steps through the list by touch. A touch moves the
 * index, wrapIndex brings it back into the list, and sendCurrent passes the name to the callback
 * and requests a redraw. That order matters because sendCurrent reads the list without checking
 * the index. The arrow areas tested by a touch are those stored by the last drawing.
 */
#include "SonorixUI/Views/SXPresetLoaderView.hpp"

#include "Platform/UIKit/NSStringDrawing.hpp"
#include "SonorixUI/Views/SXLoaderView.hpp"

#include <cmath>

namespace style = SXLoaderViewStyle;

namespace {
// Views built from a frame or a coder start with these names; with an empty list, touches would do
// nothing.
const std::vector<std::string> framePresets{"Preset One", "Preset Two", "Preset Three"};
} // namespace

std::shared_ptr<SXPresetLoaderView> SXPresetLoaderView::make(std::vector<std::string> presets, const CGRect &frame,
                                                             std::shared_ptr<const UIFont> font, CGFloat fontSize,
                                                             std::int64_t initialIndex, Callback callback)
{
    auto view = std::make_shared<SXPresetLoaderView>();
    // An empty callback is replaced by one that does nothing, since sendCurrent calls it
    // unchecked.
    view->callback = callback ? std::move(callback) : [](const std::string &) {};
    view->presets = std::move(presets);
    if (font) {
        view->font = std::move(font);
    }
    view->fontSize = fontSize;
    // Names the base version on purpose: this class's own initWithFrame would overwrite the
    // presets just stored.
    view->UIView::initWithFrame(frame);
    view->setBackgroundColor(UIColor::clear());
    const auto count = static_cast<std::int64_t>(view->presets.size());
    // An index outside the list is ignored, and the view starts with no preset loaded.
    if (count > 0 && initialIndex >= 0 && initialIndex < count) {
        view->isPresetLoaded_ = true;
        view->currentIndex_ = initialIndex;
        view->setNeedsDisplay();
    }
    return view;
}

void SXPresetLoaderView::initWithFrame(const CGRect &frame)
{
    presets = framePresets;
    SXLoaderView::initWithFrame(frame);
}

void SXPresetLoaderView::initWithCoder(const NSCoder &coder)
{
    presets = framePresets;
    SXLoaderView::initWithCoder(coder);
}

void SXPresetLoaderView::draw(const CGRect &)
{
    // After a shorter list the index may lie outside it: nothing is chosen then.
    const bool valid = currentIndex_ >= 0 && currentIndex_ < static_cast<std::int64_t>(presets.size());
    if (isPresetLoaded_ && valid) {
        drawLoader(presets[static_cast<std::size_t>(currentIndex_)], true);
    } else {
        drawLoader("None", false);
    }
}

void SXPresetLoaderView::drawLoader(const std::string &presetName, bool loaded)
{
    const CGFloat W = bounds().width(), H = bounds().height(), b = borderWidth();
    const UIColor text = resolvedText();

    fillBackground();
    // At 440 wide with a border of 3, the coloured band runs from 3 to 113, and the dividing line
    // is centred on its right edge.
    presetOuterPath_ = UIBezierPath::rect(CGRect::make(b, b, 0.25 * W, H - 2 * b));
    (loaded ? style::chosenGreen() : style::noneRed()).setFill();
    presetOuterPath_.fill();
    style::strokeLine({0.25 * W + b, b}, {0.25 * W + b, H - b}, resolvedBorder(), 0.5 * b);

    const auto bold = UIFont::boldSystemFont(24);
    style::placeText(label, CGRect::make(0, 0, 0.25 * W, H).insetBy(10, 0),
                     {bold, text, NSParagraphStyle{NSTextAlignment::center}});
    drawArrows();
    style::placeText(presetName, CGRect::make(0.25 * W, 0, 0.75 * W, H).insetBy(0.04 * W, 0),
                     {bold, text, NSParagraphStyle{NSTextAlignment::left}});
    // Drawn last, so the frame lies over whatever the band and the texts leave at the edges.
    strokeBorder();
}

// Goes to the opposite end rather than counting round: with three presets, -1 and -5 both become
// 2, and 3 and 7 both become 0. It needs a filled list, as an index of -1 stays -1 in an empty
// one; both touch methods return early in that case.
void SXPresetLoaderView::wrapIndex()
{
    const auto count = static_cast<std::int64_t>(presets.size());
    if (currentIndex_ < 0) {
        currentIndex_ = count - 1;
    }
    if (currentIndex_ >= count) {
        currentIndex_ = 0;
    }
}

void SXPresetLoaderView::sendCurrent()
{
    if (isPresetLoaded_) {
        callback(presets[static_cast<std::size_t>(currentIndex_)]);
        setNeedsDisplay();
    }
}

void SXPresetLoaderView::touchesBegan(const UITouchSet &touches, const UIEvent *)
{
    auto touch = touches.first();
    if (presets.empty() || !touch) {
        return;
    }
    // A touch outside both arrows leaves this false, so no name is sent. The index is kept, and
    // the next arrow touch steps on from it.
    isPresetLoaded_ = false;
    const CGPoint p = touch->location(this);
    // A point on the arrows' shared edge takes both steps and keeps its index.
    if (upOuterPath_.contains(p)) {
        --currentIndex_;
        isPresetLoaded_ = true;
    }
    if (downOuterPath_.contains(p)) {
        ++currentIndex_;
        isPresetLoaded_ = true;
    }
    wrapIndex();
    sendCurrent();
}

void SXPresetLoaderView::touchesMoved(const UITouchSet &touches, const UIEvent *)
{
    auto touch = touches.first();
    if (presets.empty() || !touch) {
        return;
    }
    const CGPoint p = touch->location(this);
    if (turboScrollPath_.contains(p)) {
        // Moving left raises the index, one preset per whole point: from x = 50 to 46.4 gives 3.
        // Truncation drops the fraction in both directions, so a move of less than a point changes
        // nothing.
        const auto d = static_cast<std::int64_t>(std::trunc(touch->previousLocation(this).x - p.x));
        if (d != 0) {
            currentIndex_ += d;
            isPresetLoaded_ = true;
        }
    }
    wrapIndex();
    // While a preset is loaded, each move sends its name again, even when the index has not
    // changed.
    sendCurrent();
}
