#pragma once

#include "Platform/CoreGraphics/CGImage.hpp"
#include "Platform/CoreGraphics/CGGeometry.hpp"

#include <memory>
#include <string>
#include <vector>

class Bundle;

/// Accepted where the platform takes one; it changes nothing here.
class UITraitCollection {};

/// A bitmap with a scale: its size in points is pixels ÷ scale.
class UIImage {
  public:
    UIImage(std::shared_ptr<CGImage> image, CGFloat scale = 1);

    /// The process registry first, then the bundle's resources "name" and "name.png" (the main
    /// bundle when none is given); null when missing or unreadable.
    static std::shared_ptr<UIImage> named(const std::string &name, const Bundle *bundle = nullptr,
                                          const UITraitCollection *traits = nullptr);
    static void registerNamed(const std::string &name, std::shared_ptr<UIImage> image);
    static void unregisterNamed(const std::string &name);
    /// Null when the bytes are not a PNG.
    static std::shared_ptr<UIImage> fromPNG(const std::vector<std::uint8_t> &bytes, CGFloat scale = 1);

    CGSize size() const;
    CGFloat scale() const { return scale_; }
    const std::shared_ptr<CGImage> &cgImage() const { return image_; }

    /// Upright, on the current context.
    void draw(const CGRect &rect) const;
    void draw(CGPoint at) const;
    std::vector<std::uint8_t> pngData() const { return image_->pngData(); }
    RGBA8 pixel(int x, int y) const { return image_->pixel(x, y); }

  private:
    std::shared_ptr<CGImage> image_;
    CGFloat scale_;
};
