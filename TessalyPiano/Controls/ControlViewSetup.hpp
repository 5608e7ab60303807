#pragma once

// What the self-drawn controls set up alike when they are made and previewed.

#include "Platform/UIKit/UIView.hpp"

namespace control_setup {
/// Redrawn whenever its size changes; a layout-made control also takes touches.
inline void redrawing(UIView &view, bool fromLayout)
{
    if (fromLayout) {
        view.setUserInteractionEnabled(true);
    }
    view.setContentMode(UIViewContentMode::redraw);
}
/// The design-time preview: fitted and clipped.
inline void preview(UIView &view)
{
    view.setContentMode(UIViewContentMode::scaleAspectFit);
    view.setClipsToBounds(true);
}
} // namespace control_setup
