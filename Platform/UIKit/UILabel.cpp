/*
 * Draws text and images placed within a view's bounds. Both views measure their content, work out
 * a target from the bounds and ignore the rectangle passed to draw, so the whole content is
 * painted each time.
 */
#include "Platform/UIKit/UILabel.hpp"

UILabel::UILabel() { setUserInteractionEnabled(false); }

NSStringAttributes UILabel::attributes() const { return {font, textColor, NSParagraphStyle{textAlignment}}; }

void UILabel::draw(const CGRect &)
{
    if (!text || text->empty()) {
        return;
    }
    CGRect b = bounds();
    NSStringAttributes a = attributes();
    // A single line is measured unwrapped; with other line counts the text is measured wrapped to
    // the width of the bounds.
    CGFloat height = numberOfLines == 1 ? size(*text, a).height
                                        : boundingRect(*text, {b.width(), 0}, {NSStringDrawingOptions::usesLineFragmentOrigin}, a)
                                              .height();
    if (numberOfLines == 1) {
        // One line: drawn unwrapped, aligned inside the bounds.
        CGFloat width = size(*text, a).width, x = b.minX();
        // In bounds 100 wide, text 60 wide shifts by 20 when centred and 40 when right-aligned.
        // Text 140 wide shifts by -20 when centred, overhanging both sides equally.
        if (textAlignment == NSTextAlignment::center) {
            x += (b.width() - width) / 2;
        } else if (textAlignment == NSTextAlignment::right) {
            x += b.width() - width;
        }
        ::draw(*text, CGPoint{x, b.minY() + (b.height() - height) / 2}, a);
        return;
    }
    ::draw(*text, CGRect::make(b.minX(), b.minY() + (b.height() - height) / 2, b.width(), height), a);
}

std::optional<CGSize> UILabel::intrinsicContentSize() const
{
    return text ? size(*text, attributes()) : CGSize{};
}

UIImageView::UIImageView() { setUserInteractionEnabled(false); }
UIImageView::UIImageView(std::shared_ptr<UIImage> image) : UIImageView() { image_ = std::move(image); }

void UIImageView::setImage(std::shared_ptr<UIImage> image)
{
    image_ = std::move(image);
    setNeedsDisplay();
}

std::optional<CGSize> UIImageView::intrinsicContentSize() const
{
    // No image means no intrinsic size at all, whereas a label without text reports a zero size.
    return image_ ? std::optional<CGSize>(image_->size()) : std::nullopt;
}

void UIImageView::draw(const CGRect &)
{
    if (!image_) {
        return;
    }
    CGRect b = bounds();
    CGSize s = image_->size();
    // An empty size would make the scale factors below divide by zero.
    if (s.width <= 0 || s.height <= 0) {
        return;
    }
    CGRect target = b;
    switch (contentMode()) {
    case UIViewContentMode::scaleAspectFit:
    case UIViewContentMode::scaleAspectFill: {
        // A 200 × 100 image in 100 × 100 bounds has factors 0.5 and 1. Fit takes 0.5 and draws 100
        // × 50, starting 25 down; fill takes 1 and draws 200 × 100, starting 50 left of the
        // bounds.
        CGFloat fx = b.width() / s.width, fy = b.height() / s.height;
        CGFloat f = contentMode() == UIViewContentMode::scaleAspectFit ? std::min(fx, fy) : std::max(fx, fy);
        CGSize d{s.width * f, s.height * f};
        target = CGRect::make(b.midX() - d.width / 2, b.midY() - d.height / 2, d.width, d.height);
        break;
    }
    case UIViewContentMode::center:
        target = CGRect::make(b.midX() - s.width / 2, b.midY() - s.height / 2, s.width, s.height);
        break;
    // The other modes keep the full bounds as target, so the image is stretched to them.
    default: break;
    }
    image_->draw(target);
}
