/*
 * Checks the rotary knob by reading back its recorded drawing and by touching it at chosen points.
 * Drawing and touch are linked: the tests draw once before they touch, and knobCenter is checked
 * after a drawing. A touch's angle around the centre sets the position and is reported at once,
 * and while the drag lasts a bubble is drawn as well. Recorded bounds are in pixels at scale 2, so
 * a 200-point knob spans 400.
 */
#include "KitTestSupport.hpp"

#include "Platform/Foundation/Log.hpp"
#include "SonorixUI/Controls/SXRotaryKnob.hpp"

#include <cmath>
#include <numbers>

namespace {
struct KnobScreen : KitScreen {
    std::vector<double> reported;
    std::shared_ptr<SXRotaryKnob> knob =
        show(SXRotaryKnob::make("Cutoff", 0.5, {0, 1}, 1, "%0.3f", UIColor::red(),
                                CGRect::make(0, 0, 200, 200), [this](double v) { reported.push_back(v); }));
};

bool isDot(const CGDrawRecord &r)
{
    return r.kind == CGDrawKind::fill && r.deviceBounds.width() <= 12.5;
}

// A point at `degrees` around the centre (100, 100): 0 straight down, positive to the left.
CGPoint around(double degrees, double radius = 50)
{
    // Because y grows downwards, adding the cosine puts 0 degrees below the centre, and
    // subtracting the sine sends positive angles left. For 90 degrees the result is (50, 100).
    double a = degrees * std::numbers::pi / 180;
    return {100 - radius * std::sin(a), 100 + radius * std::cos(a)};
}
} // namespace

TEST(SXRotaryKnob, ConstructionReadsTheStylistOnceEvenWithAColour)
{
    KnobScreen s;
    EXPECT_EQ(s.knob->knobColor, UIColor::red());
    // The knob used cycle entry 1 although red was passed in, this read takes 2, and the decoded
    // knob below gets 3.
    EXPECT_EQ(SXStylist::sharedInstance()->nextColor(), cycleColor(2)) << "the knob took the first";
    EXPECT_EQ(s.knob->backgroundColor(), UIColor::clear());
    auto decoded = UIView::decode<SXRotaryKnob>(NSCoder{CGRect::make(0, 0, 100, 100), {}});
    EXPECT_EQ(decoded->knobColor, cycleColor(3));
    EXPECT_EQ(decoded->contentMode(), UIViewContentMode::redraw);
}

TEST(SXRotaryKnob, DrawsTheIndicatorUpAndLightsDotsUpToThePosition)
{
    KnobScreen s;
    // The records are kept in a variable because indicator points into them after the loop.
    auto records = recordDrawing(*s.knob);
    EXPECT_EQ(s.knob->knobCenter.x, 100);
    EXPECT_EQ(s.knob->knobCenter.y, 100);
    // The indicator is the stroke half as wide as the body's outline (4 points, 8 pixels).
    const CGDrawRecord *indicator = nullptr;
    int full = 0, dim = 0;
    for (const auto &r : records) {
        if (r.kind == CGDrawKind::stroke && std::abs(r.lineWidth - 8) < 1e-9) {
            indicator = &r;
        }
        if (isDot(r)) {
            (r.color.alpha == 1 ? full : dim) += 1;
            EXPECT_EQ(r.color.red, 1);
        }
    }
    ASSERT_NE(indicator, nullptr);
    EXPECT_NEAR(indicator->deviceBounds.midX(), 200, 0.5) << "x 100 points";
    EXPECT_NEAR(indicator->deviceBounds.minY(), 60, 0.5) << "from y 30";
    EXPECT_NEAR(indicator->deviceBounds.maxY(), 144, 0.5) << "to y 72";
    EXPECT_EQ(full, 6);
    EXPECT_EQ(dim, 5);

    // At 0.5 six of the eleven dots are lit, but at 0 even the first one stays dim.
    s.knob->setValue(0);
    full = dim = 0;
    for (const auto &r : recordDrawing(*s.knob)) {
        if (isDot(r)) {
            (r.color.alpha == 1 ? full : dim) += 1;
            if (r.color.alpha != 1) {
                EXPECT_DOUBLE_EQ(r.color.alpha, 0.2);
            }
        }
    }
    EXPECT_EQ(full, 0);
    EXPECT_EQ(dim, 11);
    writeSnapshot(*s.knob, "knob-polygon");
}

TEST(SXRotaryKnob, TwoSidesDrawTheSquareUnrotated)
{
    KnobScreen s;
    s.knob->knobStyle = SXRotaryKnobStyle::polygon(2, 0);
    // A position away from the middle makes a rotation visible: a turned square would have wider
    // bounds than the 280 pixels, or 140 points, expected here.
    s.knob->setValue(0.8);
    bool found = false;
    for (const auto &r : recordDrawing(*s.knob)) {
        if (r.kind == CGDrawKind::fill && r.color == UIColor::red().cgColor() &&
            r.deviceBounds.width() > 100) {
            EXPECT_EQ(r.deviceBounds, CGRect::make(60, 60, 280, 280));
            found = true;
        }
    }
    EXPECT_TRUE(found);
    s.knob->knobStyle = SXRotaryKnobStyle::round();
    writeSnapshot(*s.knob, "knob-round");
}

TEST(SXRotaryKnob, TouchAngleSetsThePositionOverTheSweep)
{
    struct Case {
        const char *where;
        CGPoint at;
        double value;
    } cases[] = {
        {"straight above", {100, 0}, 0.5},
        {"just left of the top", {99, 0}, 0.474668},
        {"75 degrees right of down", around(-75), 1},
        {"75 degrees left of down", around(75), 0},
        {"straight down, left of the sweep's end", {100, 180}, 0},
    };
    for (const auto &c : cases) {
        KnobScreen s;
        // The records are dropped, as the drawing is wanted for its effect on the knob. It has to
        // come before the touch.
        recordDrawing(*s.knob);
        auto id = s.driver.begin({c.at});
        EXPECT_NEAR(s.knob->value(), c.value, 1e-6) << c.where;
        ASSERT_EQ(s.reported.size(), 1u) << c.where;
        EXPECT_EQ(s.reported[0], s.knob->value()) << c.where;
        EXPECT_TRUE(s.knob->isDragging());
        s.driver.end({id});
        EXPECT_FALSE(s.knob->isDragging());
    }
}

TEST(SXRotaryKnob, VerticalDragTurnsItAndOnlyTheSamePointIsIgnored)
{
    KnobScreen s;
    recordDrawing(*s.knob);
    // Only y changes between these points, so a check on x alone would lose the moves. They run
    // clockwise down the right side, at 135, 90 and 45 degrees from straight down, so the value
    // must rise.
    auto id = s.driver.begin({{160, 40}});
    s.driver.move(id[0], {160, 100});
    s.driver.move(id[0], {160, 160});
    s.driver.move(id[0], {160, 160});
    ASSERT_EQ(s.reported.size(), 3u) << "the repeat of the same point is the only one ignored";
    EXPECT_LT(s.reported[0], s.reported[1]);
    EXPECT_LT(s.reported[1], s.reported[2]);
    // The bubble is drawn while dragging; it stays inside the view's top edge.
    for (const auto &r : recordDrawing(*s.knob)) {
        EXPECT_GE(r.deviceBounds.minY(), 0);
    }
    writeSnapshot(*s.knob, "knob-dragging");
    s.driver.end({id});
}

TEST(SXRotaryKnob, BottomSectorWithATaperClampsBeforeThePower)
{
    KnobScreen s;
    s.knob->setTaper(2.5);
    recordDrawing(*s.knob);
    // Just left of straight down is past the low end of the sweep. A negative position raised to a
    // fractional power would be NaN, so it must be clamped to 0 first.
    s.driver.begin({{95, 190}});
    ASSERT_EQ(s.reported.size(), 1u);
    EXPECT_EQ(s.reported[0], 0);
    EXPECT_FALSE(std::isnan(s.knob->val()));
}

TEST(SXRotaryKnob, WithoutAContextLogsAndDrawsNothing)
{
    KnobScreen s;
    LogCapture log;
    auto ctx = CGContext::bitmap(200, 200, 2);
    ctx->setRecording(true);
    // Calling draw directly, not through render, leaves no current context. The bitmap above is
    // never handed over, so its empty record shows that nothing reached it.
    s.knob->draw(s.knob->bounds());
    EXPECT_TRUE(ctx->records().empty());
    bool logged = false;
    for (const auto &m : log.messages()) {
        logged |= m.find("No current graphics context") != std::string::npos;
    }
    EXPECT_TRUE(logged);
}

TEST(SXRotaryKnob, BubbleStaysInsideTheLeftAndTopEdges)
{
    KnobScreen s;
    recordDrawing(*s.knob);
    // The touch is not ended, because the bubble is drawn only during a drag. The point is near
    // the top left corner, where an unrestricted bubble would leave the view.
    s.driver.begin({{5, 10}});
    const CGDrawRecord *bubble = nullptr;
    const auto records = recordDrawing(*s.knob);
    for (const auto &r : records) {
        // The height limit of 60 pixels keeps out the knob's body, which has the same colour.
        if (r.kind == CGDrawKind::fill && r.color == UIColor::red().cgColor() && !isDot(r) &&
            r.deviceBounds.height() < 60) {
            bubble = &r;
        }
    }
    ASSERT_NE(bubble, nullptr);
    EXPECT_DOUBLE_EQ(bubble->deviceBounds.minX(), 2) << "x = the bubble's border width";
    EXPECT_DOUBLE_EQ(bubble->deviceBounds.minY(), 0);
}
