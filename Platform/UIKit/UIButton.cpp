/*
 * Keeps a button's titles, colours and images in maps keyed by the raw control state, and draws
 * the ones that fit the current state. Setters and state changes only request a redraw; draw looks
 * the values up afresh, so nothing has to be copied when the state changes. The title label
 * supplies the font and other text attributes, and both initialisers must create it before the
 * first draw.
 */
#include "Platform/UIKit/UIButton.hpp"

void UIButton::makeParts()
{
    // Keeps the existing parts, and any font set on the label, if initialisation runs more than
    // once.
    if (!titleLabel_) {
        titleLabel_ = UIView::make<UILabel>(CGRect::zero());
        titleLabel_->font = UIFont::systemFont(15);
        imageView_ = UIView::make<UIImageView>(CGRect::zero());
    }
}

void UIButton::initWithFrame(const CGRect &frame)
{
    UIControl::initWithFrame(frame);
    makeParts();
}

void UIButton::initWithCoder(const NSCoder &coder)
{
    UIControl::initWithCoder(coder);
    makeParts();
}

namespace {
// Tries the exact state, then normal. A combined state is not split up: selected plus highlighted
// without an entry of its own takes the normal value, even if selected has one. Null means neither
// exists. The pointer refers into the map, so callers copy the value out at once.
template <class Map> auto lookUp(const Map &m, UIControlState state) -> const typename Map::mapped_type *
{
    if (auto it = m.find(state.rawValue); it != m.end()) {
        return &it->second;
    }
    if (auto it = m.find(UIControlState::normal); it != m.end()) {
        return &it->second;
    }
    return nullptr;
}
} // namespace

void UIButton::setTitle(const std::optional<std::string> &title, UIControlState state)
{
    if (title) {
        titles_[state.rawValue] = *title;
    } else {
        // Without an entry the state falls back to normal again. An empty string, by contrast, is
        // stored and hides the normal title.
        titles_.erase(state.rawValue);
    }
    setNeedsDisplay();
}

std::optional<std::string> UIButton::title(UIControlState state) const
{
    auto *t = lookUp(titles_, state);
    return t ? std::optional<std::string>(*t) : std::nullopt;
}

void UIButton::setTitleColor(const std::optional<UIColor> &color, UIControlState state)
{
    if (color) {
        colors_[state.rawValue] = *color;
    } else {
        colors_.erase(state.rawValue);
    }
    setNeedsDisplay();
}

std::optional<UIColor> UIButton::titleColor(UIControlState state) const
{
    auto *c = lookUp(colors_, state);
    return c ? std::optional<UIColor>(*c) : std::nullopt;
}

void UIButton::setImage(std::shared_ptr<UIImage> image, UIControlState state)
{
    if (image) {
        images_[state.rawValue] = std::move(image);
    } else {
        images_.erase(state.rawValue);
    }
    setNeedsDisplay();
}

std::shared_ptr<UIImage> UIButton::image(UIControlState state) const
{
    auto *i = lookUp(images_, state);
    return i ? *i : nullptr;
}

void UIButton::setSelected(bool s)
{
    UIControl::setSelected(s);
    // The state decides which title, colour and image are shown, so a change of it needs a redraw.
    setNeedsDisplay();
}
void UIButton::setHighlighted(bool h)
{
    UIControl::setHighlighted(h);
    setNeedsDisplay();
}
void UIButton::setEnabled(bool e)
{
    UIControl::setEnabled(e);
    setNeedsDisplay();
}

void UIButton::draw(const CGRect &)
{
    CGRect b = bounds();
    auto img = currentImage();
    auto text = currentTitle();
    NSStringAttributes a = titleLabel_->attributes();
    // The button's own colour for the state replaces the label's, with the tint colour when none
    // is set.
    a.foregroundColor = titleColor(state()).value_or(tintColor());
    CGSize textSize = text ? size(*text, a) : CGSize{};
    CGSize imageSize = img ? img->size() : CGSize{};
    // Image and title are centred as one row with no gap. In a 100 wide button at x = 0, a 20 wide
    // image and a 40 wide title give x = 20, with the title starting at 40.
    CGFloat total = imageSize.width + textSize.width, x = b.midX() - total / 2;
    if (img) {
        img->draw(CGRect::make(x, b.midY() - imageSize.height / 2, imageSize.width, imageSize.height));
    }
    if (text) {
        ::draw(*text, CGPoint{x + imageSize.width, b.midY() - textSize.height / 2}, a);
    }
}
