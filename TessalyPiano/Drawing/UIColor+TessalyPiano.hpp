#pragma once

#include "Platform/UIKit/UIColor.hpp"

/// Each component (alpha included) self × (1 − fraction) + other × fraction.
UIColor mixed(const UIColor &color, const UIColor &other, CGFloat fraction);
