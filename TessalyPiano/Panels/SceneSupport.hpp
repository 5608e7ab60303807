#pragma once

// Scenes built in code: a controller of one class and a view builder of a fixed size.

#include "Platform/UIKit/UIStoryboard.hpp"

#include <memory>
#include <vector>

namespace scenes {

/// The phone screen's content area between its top bar and its row of buttons, which every
/// phone panel fills.
inline constexpr CGSize phonePanelSize{667, 144};

template <class T>
SceneDefinition scene(std::shared_ptr<UIView> (*build)(UIViewController &, CGSize), CGSize size,
                      std::vector<SegueDefinition> segues = {})
{
    return {[](const NSCoder &c) -> std::shared_ptr<UIViewController> { return UIViewController::decode<T>(c); },
            [build, size](UIViewController &owner) { return build(owner, size); }, std::move(segues)};
}

} // namespace scenes
