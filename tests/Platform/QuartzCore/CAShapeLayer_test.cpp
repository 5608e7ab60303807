/*
 * Renders a shape layer into a recording bitmap context and compares the draw records and a few
 * pixels, first with fill, stroke and shadow, then with the fill alone.
 */
#include "Platform/QuartzCore/CAShapeLayer.hpp"

#include <gtest/gtest.h>

TEST(CAShapeLayer, FillsThenStrokesItsPathWithTheLayerShadow)
{
    auto layer = CAShapeLayer::make();
    layer->setFrame(CGRect::make(0, 0, 40, 40));
    CGMutablePath square;
    square.addRect(CGRect::make(10, 10, 20, 20));
    layer->path = square;
    layer->fillColor = CGColor{1, 0, 0, 1};
    layer->strokeColor = CGColor{0, 0, 1, 1};
    layer->lineWidth = 2;
    layer->shadowColor = CGColor{0, 0, 0, 1};
    layer->shadowOpacity = 0.4f;
    layer->shadowOffset = {1, -1};
    layer->shadowRadius = 2;

    auto ctx = CGContext::bitmap(40, 40, 1);
    ctx->setRecording(true);
    layer->render(*ctx);
    const auto records = ctx->records();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].kind, CGDrawKind::fill);
    EXPECT_EQ(records[0].color, (CGColor{1, 0, 0, 1}));
    EXPECT_EQ(records[0].deviceBounds, CGRect::make(10, 10, 20, 20));
    EXPECT_EQ(records[1].kind, CGDrawKind::stroke);
    EXPECT_EQ(records[1].lineWidth, 2);
    for (const auto &r : records) {
        ASSERT_TRUE(r.shadow);
        // Opacity scales the colour's alpha, 1 · 0.4. The radius of 2 arrives as a blur of 4, and
        // the offset passes through unchanged.
        EXPECT_NEAR(r.shadow->color.alpha, 0.4, 1e-6);
        EXPECT_EQ(r.shadow->blur, 4);
        EXPECT_EQ(r.shadow->offset, (CGSize{1, -1}));
    }
    // The shadow lies one point right and one up of the square, where the fill does not reach.
    EXPECT_GT(ctx->image()->pixel(31, 9).a, 0);
    // The shadow of the fill spans 11 to 31 across and 9 to 29 down; this pixel lies beyond its
    // blur.
    EXPECT_EQ(ctx->image()->pixel(5, 35).a, 0);

    // Zero opacity drops the shadow from the record, and a layer without a stroke colour makes no
    // stroke record.
    layer->shadowOpacity = 0;
    layer->strokeColor.reset();
    ctx->clearRecords();
    layer->render(*ctx);
    ASSERT_EQ(ctx->records().size(), 1u);
    EXPECT_FALSE(ctx->records()[0].shadow);
}
