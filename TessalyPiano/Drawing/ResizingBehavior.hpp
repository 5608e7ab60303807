#pragma once

// How a drawing kit maps its reference canvas into the frame a control gives it.

#include "Platform/CoreGraphics/CGGeometry.hpp"

#include <optional>

class ResizingBehavior {
  public:
    enum Value : int { aspectFit = 0, aspectFill = 1, stretch = 2, center = 3 };
    constexpr ResizingBehavior(Value v) : value_(v) {}
    /// 0 … 3; anything else is none.
    static std::optional<ResizingBehavior> fromRawValue(int raw);
    constexpr int rawValue() const { return value_; }
    /// Where the canvas `rect` lands inside `target`, centred; a zero target (or one equal to
    /// the canvas) leaves the canvas where it is.
    CGRect apply(const CGRect &rect, const CGRect &target) const;
    friend constexpr bool operator==(ResizingBehavior, ResizingBehavior) = default;

  private:
    Value value_;
};
