/*
 * Lays out stack views with equal filling and compares the frames with sums worked out by hand.
 * Arranged views share the length along the axis after the gaps and any fixed sizes are taken off,
 * while the alignment decides their place and size across it. Each test adds its views first and
 * then asks for layout, because the frames are set by the layout pass.
 */
#include "Platform/UIKit/UIStackView.hpp"

#include <gtest/gtest.h>

TEST(UIStackView, FillEquallySharesTheAxisLessTheSpacing)
{
    // Across: 200 less two gaps of 10 leaves 180, so 60 each, starting at 0, 70 and 140. Down: 50
    // less 20 leaves 30, so 10 each, starting at 0, 20 and 40. Centring keeps a view's own cross
    // size, so a 10 point view in a height of 50 starts at (50 - 10) / 2 = 20.
    struct Case {
        UILayoutConstraintAxis axis;
        UIStackViewAlignment alignment;
        std::vector<CGRect> want;
    } cases[] = {
        {UILayoutConstraintAxis::horizontal,
         UIStackViewAlignment::fill,
         {CGRect::make(0, 0, 60, 50), CGRect::make(70, 0, 60, 50), CGRect::make(140, 0, 60, 50)}},
        {UILayoutConstraintAxis::horizontal,
         UIStackViewAlignment::center,
         {CGRect::make(0, 20, 60, 10), CGRect::make(70, 15, 60, 20), CGRect::make(140, 10, 60, 30)}},
        {UILayoutConstraintAxis::vertical,
         UIStackViewAlignment::fill,
         {CGRect::make(0, 0, 200, 10), CGRect::make(0, 20, 200, 10), CGRect::make(0, 40, 200, 10)}},
        {UILayoutConstraintAxis::vertical,
         UIStackViewAlignment::center,
         {CGRect::make(95, 0, 10, 10), CGRect::make(90, 20, 20, 10), CGRect::make(85, 40, 30, 10)}},
    };
    for (const auto &c : cases) {
        // The origin of (5, 5) must not show up in the results, as arranged frames are relative to
        // the stack.
        auto stack = UIView::make<UIStackView>(CGRect::make(5, 5, 200, 50));
        stack->setAxis(c.axis);
        stack->setDistribution(UIStackViewDistribution::fillEqually);
        stack->setAlignment(c.alignment);
        stack->setSpacing(10);
        std::vector<std::shared_ptr<UIView>> views;
        for (int i = 1; i <= 3; ++i) {
            // Squares of 10, 20 and 30 make centring visible across the axis and show that the
            // size along it is overridden.
            views.push_back(UIView::make(CGRect::make(0, 0, 10.0 * i, 10.0 * i)));
            stack->addArrangedSubview(views.back());
        }
        stack->layoutIfNeeded();
        for (std::size_t i = 0; i < views.size(); ++i) {
            EXPECT_EQ(views[i]->frame(), c.want[i]) << static_cast<int>(c.axis) << " " << i;
        }
    }
}

TEST(UIStackView, RemovedViewsStaySubviewsButAreNoLongerLaidOut)
{
    auto stack = UIView::make<UIStackView>(CGRect::make(0, 0, 100, 20));
    stack->setDistribution(UIStackViewDistribution::fillEqually);
    auto a = UIView::make(CGRect::make(0, 0, 1, 1)), b = UIView::make(CGRect::make(0, 0, 1, 1));
    stack->addArrangedSubview(a);
    stack->addArrangedSubview(b);
    stack->removeArrangedSubview(a);
    stack->layoutIfNeeded();
    EXPECT_EQ(a->superview(), stack);
    EXPECT_EQ(stack->arrangedSubviews().size(), 1u);
    // The only view still arranged gets the whole length, with no gap taken off for the one
    // removed.
    EXPECT_EQ(b->frame(), CGRect::make(0, 0, 100, 20));
    // The reverse does not hold: leaving the superview also ends being arranged.
    b->removeFromSuperview();
    stack->setNeedsLayout();
    stack->layoutIfNeeded();
    EXPECT_TRUE(stack->arrangedSubviews().empty());
}

TEST(UIStackView, ActiveSizeConstraintsFixTheirViewsAndTheRestShare)
{
    auto stack = UIView::make<UIStackView>(CGRect::make(0, 0, 100, 200));
    stack->setAxis(UILayoutConstraintAxis::vertical);
    stack->setDistribution(UIStackViewDistribution::fillEqually);
    stack->setAlignment(UIStackViewAlignment::center);
    stack->setSpacing(10);
    auto fixed = UIView::make(CGRect::make(0, 0, 5, 5));
    auto loose = UIView::make(CGRect::make(0, 0, 20, 5));
    auto inactive = UIView::make(CGRect::make(0, 0, 20, 5));
    fixed->widthAnchor().constraint(60)->isActive = true;
    fixed->heightAnchor().constraint(80)->isActive = true;
    // Made but never activated, so the 30 must have no effect and this view shares like the loose
    // one.
    inactive->heightAnchor().constraint(30);
    for (const auto &v : {fixed, loose, inactive}) {
        stack->addArrangedSubview(v);
    }
    stack->layoutIfNeeded();
    // 200 less two gaps and the fixed 80 leaves 100 for the two others.
    EXPECT_EQ(fixed->frame(), CGRect::make(20, 0, 60, 80));
    // The fixed view ends at 80 and the gap at 90; 50 more and another gap give 150. A width of 20
    // is centred at (100 - 20) / 2 = 40.
    EXPECT_EQ(loose->frame(), CGRect::make(40, 90, 20, 50));
    EXPECT_EQ(inactive->frame(), CGRect::make(40, 150, 20, 50));
    // The widest view gives the width; the heights and the two gaps add up to the height.
    EXPECT_EQ(*stack->intrinsicContentSize(), (CGSize{60, 80 + 50 + 50 + 20}));

    loose->heightAnchor().constraint(10)->isActive = true;
    // The new constraint counts at once, without a layout pass: loose adds 10 in place of the 50
    // in its frame.
    EXPECT_EQ(*stack->intrinsicContentSize(), (CGSize{60, 80 + 10 + 50 + 20}));
    // With nothing arranged there is no size at all, not a zero one.
    EXPECT_FALSE(UIView::make<UIStackView>(CGRect::make(0, 0, 1, 1))->intrinsicContentSize());
    // Building constraints from the anchors leaves this flag as it was.
    EXPECT_TRUE(loose->translatesAutoresizingMaskIntoConstraints());
}
