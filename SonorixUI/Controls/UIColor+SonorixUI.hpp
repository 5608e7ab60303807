#pragma once

#include "Platform/UIKit/UIColor.hpp"

#include <optional>

/// Each of red, green and blue moved by percent / 100 and capped at 1 (no lower bound, so a
/// negative percent darkens, below 0 if need be); alpha kept. None when the colour has no
/// components.
std::optional<UIColor> lightenedColor(const UIColor &color, CGFloat byPercent);
