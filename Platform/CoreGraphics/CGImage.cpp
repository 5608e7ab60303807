/*
 * Wraps a reference-counted Cairo image surface and moves its pixels to and from PNG bytes held in
 * memory. The two stream callbacks let Cairo read from and append to byte vectors. Factories
 * create a surface, hand it to a CGImage, which takes its own reference, and then drop theirs, so
 * the surface lives as long as the image or another holder needs it.
 */
#include "Platform/CoreGraphics/CGImage.hpp"

#include <cairo.h>
#include <cstring>

namespace {
// Borrows the byte vector, which must outlive the decoding call.
struct ReadCursor {
    const std::vector<std::uint8_t> *bytes;
    std::size_t at = 0;
};

cairo_status_t readBytes(void *closure, unsigned char *data, unsigned int length)
{
    auto *cur = static_cast<ReadCursor *>(closure);
    // A request that runs past the end fails as a whole, so truncated data ends in an error status
    // that fromPNG() turns into null.
    if (cur->at + length > cur->bytes->size()) {
        return CAIRO_STATUS_READ_ERROR;
    }
    std::memcpy(data, cur->bytes->data() + cur->at, length);
    cur->at += length;
    return CAIRO_STATUS_SUCCESS;
}

// Cairo delivers the encoded file in pieces, and each is appended in order.
cairo_status_t writeBytes(void *closure, const unsigned char *data, unsigned int length)
{
    auto *out = static_cast<std::vector<std::uint8_t> *>(closure);
    out->insert(out->end(), data, data + length);
    return CAIRO_STATUS_SUCCESS;
}
} // namespace

std::shared_ptr<CGImage> CGImage::make(int width, int height)
{
    cairo_surface_t *s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, std::max(width, 1), std::max(height, 1));
    auto image = std::make_shared<CGImage>(s);
    // The constructor has added its own reference; releasing this one leaves the image as sole
    // owner.
    cairo_surface_destroy(s);
    return image;
}

std::shared_ptr<CGImage> CGImage::fromPNG(const std::vector<std::uint8_t> &bytes)
{
    ReadCursor cursor{&bytes};
    cairo_surface_t *s = cairo_image_surface_create_from_png_stream(readBytes, &cursor);
    // Cairo reports failure through the surface's status instead of a null pointer, and the error
    // surface is released like an ordinary one.
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(s);
        return nullptr;
    }
    if (cairo_image_surface_get_format(s) != CAIRO_FORMAT_ARGB32) {
        // Opaque PNGs load as RGB24: redraw into ARGB32 so every image has one layout.
        cairo_surface_t *argb = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, cairo_image_surface_get_width(s),
                                                           cairo_image_surface_get_height(s));
        cairo_t *cr = cairo_create(argb);
        cairo_set_source_surface(cr, s, 0, 0);
        cairo_paint(cr);
        cairo_destroy(cr);
        cairo_surface_destroy(s);
        s = argb;
    }
    auto image = std::make_shared<CGImage>(s);
    cairo_surface_destroy(s);
    return image;
}

CGImage::CGImage(cairo_surface_t *surface) : surface_(cairo_surface_reference(surface)) {}
CGImage::~CGImage() { cairo_surface_destroy(surface_); }

int CGImage::width() const { return cairo_image_surface_get_width(surface_); }
int CGImage::height() const { return cairo_image_surface_get_height(surface_); }

std::vector<std::uint8_t> CGImage::pngData() const
{
    std::vector<std::uint8_t> out;
    // Finishes pending drawing so that the encoded pixels are current.
    cairo_surface_flush(surface_);
    cairo_surface_write_to_png_stream(surface_, writeBytes, &out);
    return out;
}

RGBA8 CGImage::pixel(int x, int y) const
{
    if (x < 0 || y < 0 || x >= width() || y >= height()) {
        return {};
    }
    cairo_surface_flush(surface_);
    // Rows are stepped by the stride, which may be larger than four bytes times the width.
    const unsigned char *row = cairo_image_surface_get_data(surface_) + y * cairo_image_surface_get_stride(surface_);
    std::uint32_t v;
    // Cairo stores a pixel as one 32-bit word in native byte order with alpha in the top bits.
    // Copying the whole word keeps the shifts below correct on either byte order.
    std::memcpy(&v, row + 4 * x, 4);
    std::uint8_t a = v >> 24;
    // Also keeps the division below from dividing by zero.
    if (a == 0) {
        return {};
    }
    // Divides out the alpha, rounding to nearest: a stored 64 at alpha 128 gives (16320 + 64) /
    // 128 = 128. The cap handles a component stored larger than its alpha.
    auto un = [a](std::uint32_t c) { return static_cast<std::uint8_t>(std::min<std::uint32_t>(255, (c * 255 + a / 2) / a)); };
    return {un((v >> 16) & 0xff), un((v >> 8) & 0xff), un(v & 0xff), a};
}
