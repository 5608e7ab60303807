#include "Platform/UIKit/UIStackView.hpp"

#include <algorithm>

void UIStackView::setAxis(UILayoutConstraintAxis a)
{
    axis_ = a;
    setNeedsLayout();
}

void UIStackView::setDistribution(UIStackViewDistribution d)
{
    distribution_ = d;
    setNeedsLayout();
}

void UIStackView::setAlignment(UIStackViewAlignment a)
{
    alignment_ = a;
    setNeedsLayout();
}

void UIStackView::setSpacing(CGFloat s)
{
    spacing_ = s;
    setNeedsLayout();
}

void UIStackView::addArrangedSubview(const std::shared_ptr<UIView> &view)
{
    if (!view) {
        return;
    }
    if (std::find(arranged_.begin(), arranged_.end(), view) == arranged_.end()) {
        arranged_.push_back(view);
    }
    addSubview(view);
    setNeedsLayout();
}

void UIStackView::removeArrangedSubview(const std::shared_ptr<UIView> &view)
{
    std::erase(arranged_, view);
    setNeedsLayout();
}

void UIStackView::layoutSubviews()
{
    UIView::layoutSubviews();
    // A view taken away from the stack's subviews is no longer arranged.
    std::erase_if(arranged_,
                  [this](const std::shared_ptr<UIView> &v) { return v->superview().get() != this; });
    const std::size_t n = arranged_.size();
    if (n == 0) {
        return;
    }
    const bool horizontal = axis_ == UILayoutConstraintAxis::horizontal;
    const CGRect b = bounds();
    const CGFloat along = horizontal ? b.width() : b.height();
    const CGFloat across = horizontal ? b.height() : b.width();
    const CGFloat room = along - spacing_ * static_cast<CGFloat>(n - 1);
    CGFloat position = horizontal ? b.minX() : b.minY();
    for (std::size_t i = 0; i < n; ++i) {
        const auto &view = arranged_[i];
        const CGSize own = view->frame().size;
        CGFloat length = room / static_cast<CGFloat>(n);
        if (distribution_ == UIStackViewDistribution::fill) {
            const CGFloat end = (horizontal ? b.maxX() : b.maxY());
            length =
                i + 1 == n ? std::max<CGFloat>(0, end - position) : (horizontal ? own.width : own.height);
        }
        CGFloat extent = across, offset = 0;
        if (alignment_ != UIStackViewAlignment::fill) {
            extent = horizontal ? own.height : own.width;
            offset = alignment_ == UIStackViewAlignment::center    ? (across - extent) / 2
                     : alignment_ == UIStackViewAlignment::leading ? 0
                                                                   : across - extent;
        }
        const CGFloat start = horizontal ? b.minY() : b.minX();
        view->setFrame(horizontal ? CGRect::make(position, start + offset, length, extent)
                                  : CGRect::make(start + offset, position, extent, length));
        position += length + spacing_;
    }
}
