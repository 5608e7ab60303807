#include "SonorixUI/Views/SXPresetLoaderView.hpp"

#include "Platform/UIKit/NSStringDrawing.hpp"
#include "SonorixUI/Views/SXLoaderViewStyle.hpp"

#include <cmath>

namespace style = SXLoaderViewStyle;

namespace {
const std::vector<std::string> framePresets{"Preset One", "Preset Two", "Preset Three"};
} // namespace

std::shared_ptr<SXPresetLoaderView> SXPresetLoaderView::make(std::vector<std::string> presets, const CGRect &frame,
                                                             std::shared_ptr<const UIFont> font, CGFloat fontSize,
                                                             std::int64_t initialIndex, Callback callback)
{
    auto view = std::make_shared<SXPresetLoaderView>();
    view->callback = callback ? std::move(callback) : [](const std::string &) {};
    view->presets = std::move(presets);
    if (font) {
        view->font = std::move(font);
    }
    view->fontSize = fontSize;
    view->UIView::initWithFrame(frame);
    view->setBackgroundColor(UIColor::clear());
    const auto count = static_cast<std::int64_t>(view->presets.size());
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
    UIView::initWithFrame(frame);
    setBackgroundColor(UIColor::clear());
    setContentMode(UIViewContentMode::redraw);
}

void SXPresetLoaderView::initWithCoder(const NSCoder &coder)
{
    presets = framePresets;
    UIView::initWithCoder(coder);
    setBackgroundColor(UIColor::clear());
    setContentMode(UIViewContentMode::redraw);
}

void SXPresetLoaderView::setBgColor(const std::optional<UIColor> &c)
{
    bgColor_ = c;
    setNeedsDisplay();
}

void SXPresetLoaderView::setTextColor(const std::optional<UIColor> &c)
{
    textColor_ = c;
    setNeedsDisplay();
}

void SXPresetLoaderView::setBorderColor(const std::optional<UIColor> &c)
{
    borderColor_ = c;
    setNeedsDisplay();
}

void SXPresetLoaderView::setBorderWidth(CGFloat w)
{
    borderWidth_ = w;
    setNeedsDisplay();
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
    const CGRect B = bounds();
    const CGFloat W = B.width(), H = B.height(), b = borderWidth_;
    const UIColor text = textColor_.value_or(style::defaultText());
    const UIColor border = borderColor_.value_or(style::defaultBorder());

    bgColor_.value_or(style::defaultBackground()).setFill();
    UIBezierPath::rect(CGRect::make(b, b, W - 2 * b, H - 2 * b)).fill();

    presetOuterPath_ = UIBezierPath::rect(CGRect::make(b, b, 0.25 * W, H - 2 * b));
    (loaded ? style::chosenGreen() : style::noneRed()).setFill();
    presetOuterPath_.fill();

    style::strokeLine({0.25 * W + b, b}, {0.25 * W + b, H - b}, border, 0.5 * b);

    const auto bold = UIFont::boldSystemFont(24);
    style::placeText(label, CGRect::make(0, 0, 0.25 * W, H).insetBy(10, 0),
                     {bold, text, NSParagraphStyle{NSTextAlignment::center}});

    text.setStroke();
    downOuterPath_ = UIBezierPath::rect(CGRect::make(0.9 * W, 0.5 * H, 0.07 * W, 0.5 * H));
    auto down = style::downGlyph(CGRect::make(0.9 * W, 0.58 * H, 0.07 * W, 0.3 * H));
    down.lineWidth = b;
    down.stroke();
    upOuterPath_ = UIBezierPath::rect(CGRect::make(0.9 * W, 0, 0.07 * W, 0.5 * H));
    auto up = style::upGlyph(CGRect::make(0.9 * W, 0.12 * H, 0.07 * W, 0.3 * H));
    up.lineWidth = b;
    up.stroke();

    style::placeText(presetName, CGRect::make(0.25 * W, 0, 0.75 * W, H).insetBy(0.04 * W, 0),
                     {bold, text, NSParagraphStyle{NSTextAlignment::left}});

    auto frameLine = UIBezierPath::roundedRect(CGRect::make(B.minX() + b / 2, B.minY() + b / 2, W - b, H - b),
                                               UIRectCorner{UIRectCorner::allCorners}, CGSize{3, 3});
    border.setStroke();
    frameLine.lineWidth = b;
    frameLine.stroke();
}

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
        const auto d = static_cast<std::int64_t>(std::trunc(touch->previousLocation(this).x - p.x));
        if (d != 0) {
            currentIndex_ += d;
            isPresetLoaded_ = true;
        }
    }
    wrapIndex();
    sendCurrent();
}
