#pragma once

#include "Platform/UIKit/UIView.hpp"

enum class UILayoutConstraintAxis : int { horizontal = 0, vertical = 1 };

enum class UIStackViewDistribution : int { fill = 0, fillEqually = 1 };

enum class UIStackViewAlignment : int { fill = 0, leading = 1, center = 3, trailing = 4 };

/// A row or column of arranged views, laid out in `layoutSubviews`.
class UIStackView : public UIView {
  public:
    UILayoutConstraintAxis axis() const { return axis_; }
    void setAxis(UILayoutConstraintAxis a);
    UIStackViewDistribution distribution() const { return distribution_; }
    void setDistribution(UIStackViewDistribution d);
    UIStackViewAlignment alignment() const { return alignment_; }
    void setAlignment(UIStackViewAlignment a);
    CGFloat spacing() const { return spacing_; }
    void setSpacing(CGFloat s);

    const std::vector<std::shared_ptr<UIView>> &arrangedSubviews() const { return arranged_; }
    /// Also a subview, at the end.
    void addArrangedSubview(const std::shared_ptr<UIView> &view);
    /// Stays a subview; only no longer laid out.
    void removeArrangedSubview(const std::shared_ptr<UIView> &view);

    /// A view with an active size constraint gets that size. Fill equally: the others share
    /// what remains after the spacing and the fixed lengths along the axis. Fill: each keeps its
    /// own length and the last unfixed view takes what remains. Across the axis the full extent
    /// (fill) or the view's own size, placed by the alignment.
    void layoutSubviews() override;
    /// The arranged views' lengths (constrained, else their frames') and the spacing along the
    /// axis; the largest of them across it. None without arranged views.
    std::optional<CGSize> intrinsicContentSize() const override;

  private:
    std::vector<std::shared_ptr<UIView>> arranged_;
    UILayoutConstraintAxis axis_ = UILayoutConstraintAxis::horizontal;
    UIStackViewDistribution distribution_ = UIStackViewDistribution::fill;
    UIStackViewAlignment alignment_ = UIStackViewAlignment::fill;
    CGFloat spacing_ = 0;
};
