#pragma once

#include "Platform/CoreGraphics/CGGeometry.hpp"

#include <vector>

struct CGGradientDrawingOptions {
    unsigned rawValue = 0;
    static constexpr unsigned drawsBeforeStartLocation = 1;
    static constexpr unsigned drawsAfterEndLocation = 2;
};

/// Colours at locations in 0…1 along an axis. A repeated location makes a hard step.
class CGGradient {
  public:
    struct Stop {
        CGFloat location;
        CGColor color;
    };
    /// No locations spreads the colours evenly; locations are clamped to 0…1 and sorted,
    /// equal ones keeping their order.
    CGGradient(std::vector<CGColor> colors, std::vector<CGFloat> locations = {});
    const std::vector<Stop> &stops() const { return stops_; }

  private:
    std::vector<Stop> stops_;
};
