// What the drawing kits do most: a rounded rectangle filled under an outer shadow inside a
// transparency layer, then cut into by an inner shadow, on a 100 × 100 point canvas at scale 2.

#include "Platform/UIKit/UIBezierPath.hpp"
#include "Platform/UIKit/UIGraphics.hpp"

#include <benchmark/benchmark.h>

namespace {

void innerShadow(CGContext &ctx, const UIBezierPath &shape, CGSize offset, CGFloat blur, CGColor color)
{
    ctx.saveGState();
    ctx.clip(shape.bounds());
    ctx.setShadow({0, 0}, 0, std::nullopt);
    ctx.setAlpha(color.alpha);
    ctx.beginTransparencyLayer();
    CGColor opaque = color;
    opaque.alpha = 1;
    ctx.setShadow(offset, blur, opaque);
    ctx.setBlendMode(CGBlendMode::sourceOut);
    ctx.beginTransparencyLayer();
    ctx.setFillColor(opaque);
    shape.fill();
    ctx.endTransparencyLayer();
    ctx.endTransparencyLayer();
    ctx.restoreGState();
}

void BM_RoundedRectWithOuterAndInnerShadow(benchmark::State &state)
{
    auto ctx = CGContext::bitmap(100, 100, 2);
    UIGraphicsPushContext(*ctx);
    const auto shape = UIBezierPath::roundedRect(CGRect::make(10, 10, 80, 80), 8);
    for (auto _ : state) {
        ctx->clear(CGRect::make(0, 0, 100, 100));
        ctx->saveGState();
        ctx->setShadow({0, 2}, 6, CGColor{0, 0, 0, 0.5});
        ctx->beginTransparencyLayer();
        ctx->setFillColor({0.3, 0.3, 0.32, 1});
        shape.fill();
        ctx->endTransparencyLayer();
        ctx->restoreGState();
        innerShadow(*ctx, shape, {0, -2}, 8, {0.13, 0.13, 0.13, 1});
        benchmark::DoNotOptimize(ctx->image()->pixel(50, 50));
    }
    UIGraphicsPopContext();
}
BENCHMARK(BM_RoundedRectWithOuterAndInnerShadow)->Unit(benchmark::kMicrosecond);

} // namespace
