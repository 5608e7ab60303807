#pragma once

#include <cstdint>
#include <memory>
#include <vector>

typedef struct _cairo_surface cairo_surface_t;

struct RGBA8 {
    std::uint8_t r = 0, g = 0, b = 0, a = 0;
    friend bool operator==(const RGBA8 &, const RGBA8 &) = default;
};

/// Pixels in ARGB32, premultiplied: a Cairo image surface shared by every copy.
class CGImage {
  public:
    /// A transparent image; sizes below one pixel become one.
    static std::shared_ptr<CGImage> make(int width, int height);
    /// Null when the bytes are not a PNG.
    static std::shared_ptr<CGImage> fromPNG(const std::vector<std::uint8_t> &bytes);
    /// Takes a reference to the surface (an ARGB32 image surface).
    explicit CGImage(cairo_surface_t *surface);
    ~CGImage();
    CGImage(const CGImage &) = delete;
    CGImage &operator=(const CGImage &) = delete;

    int width() const;
    int height() const;
    std::vector<std::uint8_t> pngData() const;
    /// The pixel, not premultiplied; transparent outside the image.
    RGBA8 pixel(int x, int y) const;
    cairo_surface_t *surface() const { return surface_; }

  private:
    cairo_surface_t *surface_;
};
