/*
 * Builds the stop list once, in the constructor, so that readers get it in ascending order of
 * location.
 */
#include "Platform/CoreGraphics/CGGradient.hpp"

#include <algorithm>

CGGradient::CGGradient(std::vector<CGColor> colors, std::vector<CGFloat> locations)
{
    for (std::size_t i = 0; i < colors.size(); ++i) {
        // Three colours without locations land at 0, 0.5 and 1; a lone colour lands at 0, which
        // avoids dividing by zero.
        CGFloat at = i < locations.size() ? locations[i]
                     : colors.size() > 1  ? static_cast<CGFloat>(i) / static_cast<CGFloat>(colors.size() - 1)
                                          : 0.0;
        // NaN would pass through the clamp and break the ordering that the sort relies on.
        stops_.push_back({std::isfinite(at) ? std::clamp(at, 0.0, 1.0) : 0.0, colors[i]});
    }
    std::stable_sort(stops_.begin(), stops_.end(), [](const Stop &a, const Stop &b) { return a.location < b.location; });
}
