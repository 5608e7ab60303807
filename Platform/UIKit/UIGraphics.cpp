/*
 * Keeps a stack of drawing contexts and renders bitmaps by making a fresh context current while
 * the drawing code runs. Colours apply to the top of the stack, so a nested render paints its own
 * bitmap and then hands back to the outer context. The stack holds plain pointers, so a pushed
 * context must outlive its pop.
 */
#include "Platform/UIKit/UIGraphics.hpp"

#include "Platform/UIKit/UIColor.hpp"
#include "Platform/UIKit/UIImage.hpp"
#include "Platform/UIKit/UIScreen.hpp"

namespace {
std::vector<CGContext *> &contextStack()
{
    static std::vector<CGContext *> stack;
    return stack;
}
} // namespace

CGContext *UIGraphicsGetCurrentContext() { return contextStack().empty() ? nullptr : contextStack().back(); }
void UIGraphicsPushContext(CGContext &context) { contextStack().push_back(&context); }
void UIGraphicsPopContext()
{
    if (!contextStack().empty()) {
        contextStack().pop_back();
    }
}

void UIColor::setFill() const
{
    if (auto *ctx = UIGraphicsGetCurrentContext()) {
        ctx->setFillColor(c_);
    }
}
void UIColor::setStroke() const
{
    if (auto *ctx = UIGraphicsGetCurrentContext()) {
        ctx->setStrokeColor(c_);
    }
}
void UIColor::set() const
{
    setFill();
    setStroke();
}

UIGraphicsImageRenderer::UIGraphicsImageRenderer(CGSize size, CGFloat scale, bool opaque)
    : size_(size), scale_(scale > 0 ? scale : UIScreen::main().scale()), opaque_(opaque)
{
}

std::shared_ptr<UIImage> UIGraphicsImageRenderer::image(const Actions &actions) const
{
    auto ctx = CGContext::bitmap(size_.width, size_.height, scale_);
    if (opaque_) {
        ctx->setFillColor({0, 0, 0, 1});
        ctx->fill(CGRect{{0, 0}, size_});
        ctx->setFillColor({0, 0, 0, 1});
    }
    UIGraphicsPushContext(*ctx);
    // Pops on a normal return and on an exception from the actions. Being declared after ctx, it
    // is destroyed first, so the pointer leaves the stack before the context is released.
    struct Pop {
        ~Pop() { UIGraphicsPopContext(); }
    } pop;
    if (actions) {
        actions(*ctx);
    }
    return std::make_shared<UIImage>(ctx->image(), scale_);
}

std::vector<std::uint8_t> UIGraphicsImageRenderer::pngData(const Actions &actions) const
{
    return image(actions)->pngData();
}
