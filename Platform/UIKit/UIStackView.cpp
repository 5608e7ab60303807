/*
 * Places views one after another along an axis. The setters store a value and ask for layout;
 * `layoutSubviews` then measures every view through `arrangedSize` and sets the frames in a single
 * pass. Without a constraint a view's current frame stands in for its size, so frames written by
 * one layout feed the next one and `intrinsicContentSize`.
 */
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
    // A view added twice keeps its first place in the arrangement, though `addSubview` runs again.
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

namespace {

// A view's size turned to the stack's axis. `along` and `across` are empty when no constraint
// gives that length; `own` is the frame's size, still as width and height.
struct ArrangedSize {
    std::optional<CGFloat> along, across;
    CGSize own;
};

ArrangedSize arrangedSize(const UIView &view, bool horizontal)
{
    auto w = view.constrainedSize(NSLayoutAttribute::width);
    auto h = view.constrainedSize(NSLayoutAttribute::height);
    return {horizontal ? w : h, horizontal ? h : w, view.frame().size};
}

} // namespace

void UIStackView::layoutSubviews()
{
    UIView::layoutSubviews();
    // A view taken away from the stack's subviews is no longer arranged.
    std::erase_if(arranged_,
                  [this](const std::shared_ptr<UIView> &v) { return v->superview().get() != this; });
    // Counted after the removal above, so it matches the loops below. The early return for zero
    // also keeps the unsigned `n - 1` from wrapping.
    const std::size_t n = arranged_.size();
    if (n == 0) {
        return;
    }
    const bool horizontal = axis_ == UILayoutConstraintAxis::horizontal;
    const CGRect b = bounds();
    const CGFloat along = horizontal ? b.width() : b.height();
    const CGFloat across = horizontal ? b.height() : b.width();
    std::vector<ArrangedSize> sizes;
    CGFloat fixed = 0;
    std::size_t unfixed = 0;
    for (const auto &view : arranged_) {
        sizes.push_back(arrangedSize(*view, horizontal));
        if (sizes.back().along) {
            fixed += *sizes.back().along;
        } else {
            ++unfixed;
        }
    }
    // With 300 along the axis, three views, spacing 10 and one view fixed at 80, this is 300 - 20
    // - 80 = 200, and filling equally gives the other two 100 each.
    const CGFloat room = along - spacing_ * static_cast<CGFloat>(n - 1) - fixed;
    // Stays `n` when every view is fixed, which no index in the loop equals.
    std::size_t lastUnfixed = n;
    for (std::size_t i = 0; i < n; ++i) {
        if (!sizes[i].along) {
            lastUnfixed = i;
        }
    }
    CGFloat position = horizontal ? b.minX() : b.minY();
    const CGFloat end = horizontal ? b.maxX() : b.maxY();
    for (std::size_t i = 0; i < n; ++i) {
        const auto &view = arranged_[i];
        const ArrangedSize &size = sizes[i];
        CGFloat length = 0;
        if (size.along) {
            length = *size.along;
        } else if (distribution_ == UIStackViewDistribution::fillEqually) {
            // This view is itself unfixed, so the divisor is at least 1. A negative room gives
            // zero lengths.
            length = std::max<CGFloat>(0, room / static_cast<CGFloat>(unfixed));
        } else if (i == lastUnfixed) {
            // What the views after it leave.
            CGFloat after = 0;
            // Every view past the last unfixed one has a fixed length, so the dereference finds a
            // value. At position 90 with the end at 300, one following view of 80 and spacing 10
            // leave 300 - 90 - 90 = 120.
            for (std::size_t j = i + 1; j < n; ++j) {
                after += spacing_ + *sizes[j].along;
            }
            length = std::max<CGFloat>(0, end - position - after);
        } else {
            length = horizontal ? size.own.width : size.own.height;
        }
        // Under `fill` a constrained view keeps its own extent and sits at the leading edge.
        CGFloat extent = size.across.value_or(across), offset = 0;
        if (alignment_ != UIStackViewAlignment::fill) {
            extent = size.across.value_or(horizontal ? size.own.height : size.own.width);
            // An extent of 20 in 50 is centred at 15; an extent larger than the stack's gives a
            // negative offset and overhangs both sides.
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

std::optional<CGSize> UIStackView::intrinsicContentSize() const
{
    if (arranged_.empty()) {
        return std::nullopt;
    }
    const bool horizontal = axis_ == UILayoutConstraintAxis::horizontal;
    // The empty case has returned, so the unsigned subtraction cannot wrap.
    CGFloat along = spacing_ * static_cast<CGFloat>(arranged_.size() - 1), across = 0;
    for (const auto &view : arranged_) {
        const ArrangedSize size = arrangedSize(*view, horizontal);
        along += size.along.value_or(horizontal ? size.own.width : size.own.height);
        across = std::max(across, size.across.value_or(horizontal ? size.own.height : size.own.width));
    }
    return horizontal ? CGSize{along, across} : CGSize{across, along};
}
