#pragma once

#include "Platform/CoreGraphics/CGContext.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class UIImage;

/// The top of the drawing-context stack; null outside drawing.
CGContext *UIGraphicsGetCurrentContext();
void UIGraphicsPushContext(CGContext &context);
void UIGraphicsPopContext();

/// Makes bitmaps by running drawing code with a fresh context current.
class UIGraphicsImageRenderer {
  public:
    using Actions = std::function<void(CGContext &)>;
    /// `scale` 0 takes the main screen's scale.
    explicit UIGraphicsImageRenderer(CGSize size, CGFloat scale = 0, bool opaque = false);

    std::shared_ptr<UIImage> image(const Actions &actions) const;
    std::vector<std::uint8_t> pngData(const Actions &actions) const;

  private:
    CGSize size_;
    CGFloat scale_;
    bool opaque_;
};
