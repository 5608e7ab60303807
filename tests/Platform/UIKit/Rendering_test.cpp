/*
 * Builds small view trees, renders them through layers, contexts and the image renderer, and
 * checks the result by reading pixels back. Layout is given in points while pixels are read in
 * device units, so a probe's coordinates have to be multiplied by the scale the image was made
 * with. Two tests share one tree from a helper; the others build just the view, image or path they
 * need. The tests on the current context also check that it is set during drawing and, for a view,
 * gone again afterwards.
 */
#include "Platform/UIKit/UIButton.hpp"
#include "Platform/UIKit/UILabel.hpp"
#include "Platform/UIKit/UIGraphics.hpp"
#include "Platform/UIKit/UIBezierPath.hpp"
#include "Platform/UIKit/UIWindow.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace {
// In root coordinates the card covers x 10 to 90 and y 10 to 70, and the spill, placed relative to
// the card, covers x 50 to 130 and y 40 to 100. They overlap in x 50 to 90, y 40 to 70, and the
// pixel probes depend on these numbers.
std::shared_ptr<UIView> panel()
{
    auto root = UIView::make(CGRect::make(0, 0, 160, 100));
    root->setBackgroundColor(UIColor::white());
    auto card = UIView::make(CGRect::make(10, 10, 80, 60));
    card->setBackgroundColor(UIColor::blue());
    card->layer()->cornerRadius = 10;
    card->layer()->borderWidth = 2;
    card->layer()->borderColor = UIColor::red().cgColor();
    card->setClipsToBounds(true);
    auto spill = UIView::make(CGRect::make(40, 30, 80, 60)); // reaches past the card
    spill->setBackgroundColor(UIColor::green());
    card->addSubview(spill);
    root->addSubview(card);
    auto label = UIView::make<UILabel>(CGRect::make(100, 10, 60, 20));
    label->text = "Tessaly";
    label->font = UIFont::named("AvenirNextCondensed-Regular", 14);
    root->addSubview(label);
    auto button = UIView::make<UIButton>(CGRect::make(100, 60, 50, 30));
    button->setTitle("Play", {UIControlState::normal});
    button->setBackgroundColor(UIColor::darkGray());
    root->addSubview(button);
    return root;
}
} // namespace

TEST(UIViewRendering, TreeWritesAPNGAtTwiceItsPointSize)
{
    auto root = panel();
    std::filesystem::path path = "snapshots/UIKit/panel.png";
    // Stops the test here on failure, since the steps below read the file back from the same
    // relative path.
    ASSERT_TRUE(root->writePNG(path));
    std::ifstream in(path, std::ios::binary);
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto image = CGImage::fromPNG(bytes);
    ASSERT_TRUE(image);
    // The root is 160 by 100 points, and writePNG is given no scale, so this pins its default of
    // 2.
    EXPECT_EQ(image->width(), 320);
    EXPECT_EQ(image->height(), 200);
}

TEST(UIViewRendering, LayerMasksContentAndDrawsItsBorderAbove)
{
    auto image = panel()->snapshot(2);
    // Takes points and converts to pixels; the factor 2 must match the scale passed to snapshot.
    // Half points work too: 89.5 becomes column 179.
    auto at = [&](CGFloat x, CGFloat y) { return image->pixel(static_cast<int>(x * 2), static_cast<int>(y * 2)); };
    EXPECT_EQ(at(30, 30), (RGBA8{0, 0, 255, 255})) << "card background";
    EXPECT_EQ(at(70, 60), (RGBA8{0, 255, 0, 255})) << "subview inside the card";
    // The spill would cover this point if the card did not clip.
    EXPECT_EQ(at(95, 75), (RGBA8{255, 255, 255, 255})) << "subview past the card is clipped";
    // The 2 point border fills x 88 to 90, where the spill also lies, so red here means the border
    // is drawn after the subviews.
    EXPECT_EQ(at(89.5, 45), (RGBA8{255, 0, 0, 255})) << "border above the subview";
    // Inside the card's frame but outside its corner: the arc's centre is (20, 20), about 12.7
    // points away, more than the radius of 10.
    EXPECT_EQ(at(11, 11), (RGBA8{255, 255, 255, 255})) << "rounded corner";
}

TEST(UIViewRendering, HalfAlphaViewComposesItsSubtreeOnce)
{
    auto root = UIView::make(CGRect::make(0, 0, 40, 40));
    root->setAlpha(0.5);
    root->setBackgroundColor(UIColor::red());
    auto child = UIView::make(CGRect::make(0, 0, 20, 20));
    child->setBackgroundColor(UIColor::red());
    root->addSubview(child);
    auto ctx = CGContext::bitmap(40, 40, 2);
    root->render(*ctx);
    // Pixel 10 is point 5, where the child covers the root. Were alpha applied to each view in
    // turn, this would come to about 191 (0.5 + 0.5 * 0.5); blending the finished subtree once
    // gives 128, the same as at point 30, where only the root lies.
    EXPECT_NEAR(ctx->image()->pixel(10, 10).a, 128, 1);
    EXPECT_NEAR(ctx->image()->pixel(60, 60).a, 128, 1);
}

TEST(UIViewRendering, DrawHasTheViewsContextCurrentOnlyWhileDrawing)
{
    struct Probe : UIView {
        CGContext *seen = nullptr;
        CGRect rect;
        void draw(const CGRect &r) override
        {
            seen = UIGraphicsGetCurrentContext();
            rect = r;
        }
    };
    auto v = UIView::make<Probe>(CGRect::make(5, 5, 30, 20));
    auto ctx = CGContext::bitmap(40, 40, 2);
    EXPECT_EQ(UIGraphicsGetCurrentContext(), nullptr);
    v->render(*ctx);
    EXPECT_EQ(v->seen, ctx.get());
    // draw receives the view's own bounds, with origin zero, and not its frame at (5, 5).
    EXPECT_EQ(v->rect, CGRect::make(0, 0, 30, 20));
    EXPECT_EQ(UIGraphicsGetCurrentContext(), nullptr);
}

TEST(UIGraphicsRenderer, MakesImagesAndPNGsWithItsContextCurrent)
{
    UIGraphicsImageRenderer renderer({10, 5}, 3);
    auto image = renderer.image([](CGContext &ctx) {
        EXPECT_EQ(UIGraphicsGetCurrentContext(), &ctx);
        UIColor::green().setFill();
        ctx.fill(CGRect::make(0, 0, 10, 5));
    });
    // The size stays in points, while the bitmap behind it is 10 * 3 = 30 pixels wide.
    EXPECT_EQ(image->size(), (CGSize{10, 5}));
    EXPECT_EQ(image->cgImage()->width(), 30);
    EXPECT_EQ(image->pixel(0, 0), (RGBA8{0, 255, 0, 255}));
    auto png = renderer.pngData({});
    // A PNG opens with an 8 byte signature whose second byte is 'P', so more than 8 bytes means
    // that something follows it.
    ASSERT_GT(png.size(), 8u);
    EXPECT_EQ(png[1], 'P');
    EXPECT_EQ(UIImage::fromPNG({1, 2, 3}), nullptr);
}

TEST(UIImageNamed, RegistryFirstThenTheBundleElseNull)
{
    auto image = std::make_shared<UIImage>(CGImage::make(4, 4), 2);
    UIImage::registerNamed("dot", image);
    EXPECT_EQ(UIImage::named("dot"), image);
    // The registry outlives the test, so the name is taken out again, which also shows that a
    // lookup then finds nothing.
    UIImage::unregisterNamed("dot");
    EXPECT_EQ(UIImage::named("dot"), nullptr);
    EXPECT_EQ(UIImage::named("no-such-image-anywhere"), nullptr);
}

TEST(UIBezierPathContains, TheOutlineCountsAsInside)
{
    // Two areas sharing the edge y = 30 both claim a point on it; the rectangle's own
    // containment stays half-open.
    auto upper = UIBezierPath::rect(CGRect::make(360, 0, 28, 30));
    auto lower = UIBezierPath::rect(CGRect::make(360, 30, 28, 30));
    // Points on, just inside and just outside the outlines: (388, 60) is the lower area's far
    // corner and still counts, while 359.9 is a tenth of a point too far left.
    struct Case {
        CGPoint p;
        bool upper, lower;
    } cases[] = {
        {{374, 30}, true, true}, {{374, 29.9}, true, false}, {{374, 30.1}, false, true},
        {{360, 10}, true, false}, {{388, 60}, false, true},  {{359.9, 10}, false, false},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(upper.contains(c.p), c.upper) << c.p.x << ", " << c.p.y;
        EXPECT_EQ(lower.contains(c.p), c.lower) << c.p.x << ", " << c.p.y;
    }
    EXPECT_FALSE(CGRect::make(360, 0, 28, 30).contains(CGPoint{374, 30}));
    // A circle of radius 5 around (5, 5): (0, 5) lies on the outline, while (0.5, 0.5) is in the
    // bounding box but about 6.4 from the centre.
    auto oval = UIBezierPath::ovalIn(CGRect::make(0, 0, 10, 10));
    EXPECT_TRUE(oval.contains({0, 5}));
    EXPECT_FALSE(oval.contains({0.5, 0.5}));
    EXPECT_FALSE(UIBezierPath().contains({0, 0}));
}
