/*
 * Finds, decodes and draws bitmaps. Lookup by name tries a process-wide registry and then bundle
 * files, which are read and decoded again on each call because nothing found there is registered.
 */
#include "Platform/UIKit/UIImage.hpp"

#include "Platform/Foundation/Bundle.hpp"
#include "Platform/UIKit/UIGraphics.hpp"

#include <fstream>
#include <iterator>
#include <map>

namespace {
std::map<std::string, std::shared_ptr<UIImage>> &registry()
{
    static std::map<std::string, std::shared_ptr<UIImage>> images;
    return images;
}
} // namespace

// A null image becomes a 1 × 1 bitmap and a scale of zero or less becomes 1, so size() and draw()
// need no checks.
UIImage::UIImage(std::shared_ptr<CGImage> image, CGFloat scale)
    : image_(image ? std::move(image) : CGImage::make(1, 1)), scale_(scale > 0 ? scale : 1)
{
}

std::shared_ptr<UIImage> UIImage::named(const std::string &name, const Bundle *bundle, const UITraitCollection *)
{
    // A registered image wins whichever bundle the caller passes.
    if (auto it = registry().find(name); it != registry().end()) {
        return it->second;
    }
    // Owns the main bundle until return, so the raw pointer taken from it stays valid.
    std::shared_ptr<Bundle> main;
    if (!bundle) {
        main = Bundle::main();
        bundle = main.get();
    }
    if (!bundle || name.empty()) {
        return nullptr;
    }
    for (const auto &candidate : {bundle->path(name), bundle->path(name, "png")}) {
        if (!candidate) {
            continue;
        }
        std::ifstream in(*candidate, std::ios::binary);
        std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // A candidate that does not decode is passed over, so "name.png" still gets its turn.
        // Images found here have scale 1.
        if (auto image = fromPNG(bytes)) {
            return image;
        }
    }
    return nullptr;
}

void UIImage::registerNamed(const std::string &name, std::shared_ptr<UIImage> image)
{
    if (image) {
        registry()[name] = std::move(image);
    } else {
        registry().erase(name);
    }
}

void UIImage::unregisterNamed(const std::string &name) { registry().erase(name); }

std::shared_ptr<UIImage> UIImage::fromPNG(const std::vector<std::uint8_t> &bytes, CGFloat scale)
{
    auto image = CGImage::fromPNG(bytes);
    return image ? std::make_shared<UIImage>(std::move(image), scale) : nullptr;
}

// A bitmap of 200 × 100 pixels at scale 2 measures 100 × 50 points.
CGSize UIImage::size() const { return {image_->width() / scale_, image_->height() / scale_}; }

void UIImage::draw(const CGRect &rect) const
{
    if (auto *ctx = UIGraphicsGetCurrentContext()) {
        ctx->drawUpright(*image_, rect);
    }
}

void UIImage::draw(CGPoint at) const { draw(CGRect{at, size()}); }
