#pragma once

#include "Platform/CoreGraphics/CGGeometry.hpp"

#include <memory>

class UIView;

enum class NSLayoutAttribute : int { width = 7, height = 8 };

/// A size constraint: while active it fixes its view's width or height in stack layout.
class NSLayoutConstraint {
  public:
    NSLayoutConstraint(NSLayoutAttribute attribute, CGFloat constant) : constant(constant), attribute_(attribute) {}
    NSLayoutAttribute attribute() const { return attribute_; }

    CGFloat constant;
    bool isActive = false;

  private:
    NSLayoutAttribute attribute_;
};

/// A view's width or height, the source of its size constraints.
class NSLayoutDimension {
  public:
    NSLayoutDimension(UIView &view, NSLayoutAttribute attribute) : view_(view), attribute_(attribute) {}
    /// Inactive until activated; the view keeps it.
    std::shared_ptr<NSLayoutConstraint> constraint(CGFloat equalToConstant) const;

  private:
    UIView &view_;
    NSLayoutAttribute attribute_;
};
