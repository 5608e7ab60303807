/*
 * Checks the geometry of two waveform drawings by reading back the points of the paths they build.
 * The layer turns a table of samples and a size into an outline, scaled by the table's largest
 * magnitude and optionally mirrored about the centre line. It rebuilds its path when updated with
 * a usable size or when some properties change, and the tests clear the path to see which. The
 * table view draws its curve straight from a table, and its recorded drawing calls show what is
 * painted and in which colour.
 */
#include "SonorixUI/Controls/KitTestSupport.hpp"

#include "SonorixUI/Plots/SXTableView.hpp"
#include "SonorixUI/Plots/SXWaveformLayer.hpp"

#include <cmath>
#include <limits>

namespace {

/// The points of a path in order, whatever their element.
std::vector<CGPoint> points(const CGPath &path)
{
    std::vector<CGPoint> all;
    // Moves and lines count; a close or curve element adds no point, so the sizes expected below
    // leave those out.
    for (const auto &e : path.elements()) {
        if (e.type == CGPathElementType::moveToPoint || e.type == CGPathElementType::addLineToPoint) {
            all.push_back(e.points[0]);
        }
    }
    return all;
}

std::shared_ptr<SXWaveformLayer> layer(std::vector<float> samples, bool mirrored)
{
    return SXWaveformLayer::make(std::move(samples), std::nullopt, CGColor{0, 0.5, 1, 1}, std::nullopt,
                                 std::nullopt, 1, mirrored);
}

} // namespace

TEST(SXWaveformLayer, ATableWithANonFiniteElementIsRefusedWhole)
{
    auto l = layer({0.5f, -0.25f}, true);
    for (float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
        EXPECT_FALSE(l->setTable(std::vector<float>{0.1f, bad, 2.0f}));
        // The refusal leaves both table and scale alone: the finite 2.0 after the bad element must
        // not raise absmax from 0.5.
        EXPECT_EQ(*l->table(), (std::vector<float>{0.5f, -0.25f}));
        EXPECT_EQ(l->absmax(), 0.5);
    }
    EXPECT_TRUE(l->setTable(std::nullopt));
    EXPECT_TRUE(l->isEmpty());
    EXPECT_EQ(l->absmax(), 0.5) << "clearing the table leaves the scale";
}

TEST(SXWaveformLayer, OnePointPerStrideThenTheRightEdge)
{
    struct Case {
        std::size_t samples;
        std::size_t points; // after the start (0, 0)
        // With a width of 100, 8 samples stand 100 / 8 = 12.5 apart, while 10'000 samples are
        // thinned to 100 points, one per unit of width.
        double secondX;
    } cases[] = {{8, 8, 12.5}, {10'000, 100, 1}, {1, 1, 0}};
    for (const auto &c : cases) {
        std::vector<float> samples(c.samples, 0.5f);
        auto l = layer(samples, false);
        const auto p = points(*l->makePath({100, 40}));
        // The two extra points are the start at (0, 0) and the end at (100, 0).
        ASSERT_EQ(p.size(), c.points + 2) << c.samples;
        EXPECT_EQ(p.front(), (CGPoint{0, 0}));
        EXPECT_EQ(p.back(), (CGPoint{100, 0}));
        // With a single sample p[2] is already the right edge, so there is no second sample to
        // look at.
        if (c.points > 1) {
            EXPECT_DOUBLE_EQ(p[2].x, c.secondX) << c.samples;
            // The last sample stops one step short of the right edge: 87.5 for 8 points and 99 for
            // 100.
            EXPECT_DOUBLE_EQ(p[c.points].x, 100.0 * (c.points - 1) / c.points) << c.samples;
        }
        EXPECT_DOUBLE_EQ(p[1].y, 40 * 0.75) << "0.5 of an absmax of 1 at three quarters of the height";
    }
}

TEST(SXWaveformLayer, MirroredOutlinesScaleToTheLargestMagnitude)
{
    auto l = layer({0.5f, -0.8f}, true);
    EXPECT_FLOAT_EQ(l->absmax(), 0.8f);
    // Half the height over the largest magnitude, times three quarters: 50 / 0.8 * 0.75 = 46.875.
    // So 0.5 lies 23.4375 from the centre line and -0.8 lies 37.5 from it.
    const double k = 50 / l->absmax() * 0.75;
    EXPECT_NEAR(k, 46.875, 1e-5);
    const auto p = points(*l->makePath({100, 100}));
    // Two outlines of four points, each with a start, two samples and an end; samples sit at 1 and
    // 2, then at 5 and 6.
    ASSERT_EQ(p.size(), 8u);
    // Down by H, then flipped and down by H: both ways from the line y = 50.
    const double tolerance = 1e-5;
    EXPECT_NEAR(p[1].y, 50 + 0.5 * k, tolerance);
    EXPECT_NEAR(p[2].y, 50 - 0.8 * k, tolerance);
    EXPECT_NEAR(p[5].y, 50 - 0.5 * k, tolerance);
    EXPECT_NEAR(p[6].y, 50 + 0.8 * k, tolerance);

    auto zeros = layer(std::vector<float>(16, 0.0f), true);
    // The scale falls back to 1 for silence, as dividing by a maximum of 0 would give points that
    // are not finite.
    EXPECT_EQ(zeros->absmax(), 1);
    for (const auto &q : points(*zeros->makePath({100, 100}))) {
        EXPECT_TRUE(std::isfinite(q.y));
        EXPECT_EQ(q.y, 50) << "flat on the centre line";
    }
}

TEST(SXWaveformLayer, UpdatesNeedASizeAndGainRebuildsWithoutScaling)
{
    auto l = layer({0.5f, -0.8f}, true);
    EXPECT_FALSE(l->path) << "no path at construction";
    l->updateLayer();
    EXPECT_FALSE(l->path) << "a zero frame is ignored";
    // An explicit size builds the path although the layer's own frame is still zero.
    l->updateLayer(CGSize{100, 100});
    ASSERT_TRUE(l->path);
    const auto withSize = points(*l->path);

    l->setFrame(CGRect::make(0, 0, 100, 100));
    // The path is dropped after the frame is set, so the one found next can only come from
    // setGain.
    l->path.reset();
    l->setGain(4);
    ASSERT_TRUE(l->path) << "setting the gain rebuilds";
    EXPECT_EQ(points(*l->path).size(), withSize.size());
    EXPECT_DOUBLE_EQ(points(*l->path)[1].y, withSize[1].y);
    l->setIsMirrored(false);
    // Unmirrored, the full height of 100 is used in place of half: 0.5 * 100 / 0.8 * 0.75 =
    // 46.875.
    EXPECT_NEAR(points(*l->path)[1].y, 0.5 * 100 / 0.8 * 0.75, 1e-5);

    l->dispose();
    EXPECT_FALSE(l->table());
    EXPECT_EQ(l->absmax(), 1);
    EXPECT_TRUE(l->path) << "dispose leaves the path";

    auto shown = layer({0.2f, 0.9f, -0.6f, 0.4f, -1.0f, 0.3f, 0.7f, -0.2f}, true);
    shown->setFrame(CGRect::make(0, 0, 200, 80));
    shown->updateLayer();
    auto host = UIView::make(CGRect::make(0, 0, 200, 80));
    host->setBackgroundColor(UIColor::white());
    host->layer()->addSublayer(shown);
    writeSnapshot(*host, "waveform-layer");
}

TEST(SXTableView, FirstPointAtFullScaleTheRestAtNineTenths)
{
    KitScreen s;
    auto table = std::make_shared<SXTable>(std::vector<float>{0.5f, -1.0f, 0.25f, 0.0f}, 0.0f);
    auto view = SXTableView::make(table, CGRect::make(0, 0, 200, 100));
    EXPECT_EQ(view->absmax(), 1);
    const auto p = points(view->curve());
    ASSERT_EQ(p.size(), 5u);
    // Four samples over a width of 200 stand 50 apart, about the centre line y = 50. The first is
    // drawn unscaled, 50 * (1 - 0.5) = 25; -1 lands at 95; the closing point repeats the first
    // value at nine tenths, 27.5.
    EXPECT_EQ(p[0], (CGPoint{0, 25}));
    EXPECT_EQ(p[1], (CGPoint{50, 50 * (1 + 0.9)}));
    EXPECT_EQ(p[4], (CGPoint{200, 50 * (1 - 0.9 * 0.5)}));

    auto single = SXTableView::make(std::make_shared<SXTable>(std::vector<float>{0.5f}, 0.0f),
                                    CGRect::make(0, 0, 100, 40));
    EXPECT_EQ(points(single->curve()).size(), 2u) << "the first point and the closing one";
    auto empty =
        SXTableView::make(std::make_shared<SXTable>(std::vector<float>{}, 0.0f), CGRect::make(0, 0, 100, 40));
    EXPECT_TRUE(empty->curve().isEmpty());
    EXPECT_EQ(recordDrawing(*empty).size(), 3u) << "background, frame and centre line only";
    writeSnapshot(*view, "table-view");
}

TEST(SXTableView, TheBackgroundKeepsItsColourAcrossRedraws)
{
    KitScreen s;
    auto view = SXTableView::make(std::make_shared<SXTable>(), CGRect::make(0, 0, 100, 40));
    const UIColor picked = view->color();
    EXPECT_EQ(picked, cycleColor(1)) << "the cycle's next colour after a reset";
    // Several passes are needed: a view that took the next cycle colour while drawing would differ
    // from the picked one on a later pass.
    for (int pass = 0; pass < 3; ++pass) {
        const auto records = recordDrawing(*view);
        ASSERT_FALSE(records.empty());
        EXPECT_EQ(records[0].kind, CGDrawKind::fill);
        EXPECT_EQ(records[0].color, picked.cgColor()) << "pass " << pass;
    }
}
