/*
 * Drives the envelope view with synthetic touches and reads back its drawing, its touch areas and
 * the values it reports. Drawing is what lays out the touch areas from the current durations and
 * level, so a test has to draw before a touch can hit one. A touch then picks an area, moves
 * change the values belonging to it, and the callback receives the four values. The chosen area
 * persists between touches, which the last tests depend on.
 */
#include "../Controls/KitTestSupport.hpp"

#include "SonorixUI/Views/SXADSRView.hpp"

#include <array>
#include <vector>

namespace {

struct Envelope : KitScreen {
    std::vector<std::array<double, 4>> reports;
    std::shared_ptr<SXADSRView> view;
    Envelope()
    {
        // The callback captures this, so an Envelope must stay where it was built while its view
        // can still report.
        view = show(SXADSRView::make([this](double a, double d, double s, double r) {
            reports.push_back({a, d, s, r});
        }));
    }
    std::vector<CGDrawRecord> drawn() { return recordDrawing(*view); }
    // One begin, one move and one end; the single move gives a single report.
    void drag(CGPoint from, CGPoint to)
    {
        auto id = driver.begin({from});
        driver.move(id[0], to);
        driver.end(id);
    }
};

} // namespace

TEST(SXADSRView, ConstructionPaths)
{
    KitScreen s;
    SXStylist::sharedInstance()->setTheme(SXTheme::basic);
    const UIColor basic = SXStylist::sharedInstance()->bgColor();
    auto made = SXADSRView::make(nullptr);
    EXPECT_EQ(made->frame(), CGRect::make(0, 0, 440, 150));
    EXPECT_EQ(made->backgroundColor(), std::optional<UIColor>(UIColor::clear()));
    EXPECT_EQ(made->bgColor, basic);
    // Changing the theme after construction shows that the view holds a copy of the colour and
    // does not ask the stylist again.
    SXStylist::sharedInstance()->setTheme(SXTheme::midnight);
    EXPECT_EQ(made->bgColor, basic) << "read once, when made";
    EXPECT_EQ(made->intrinsicContentSize(), (CGSize{440, 150}));
    auto decoded = UIView::decode<SXADSRView>(NSCoder{CGRect::make(0, 0, 300, 100), {}});
    EXPECT_FALSE(decoded->callback);
    EXPECT_FALSE(decoded->backgroundColor());
}

TEST(SXADSRView, TouchAreasFollowTheValues)
{
    Envelope s;
    const auto records = s.drawn();
    // The three touch areas are the first three fills, in pixels at scale 2.
    ASSERT_GE(records.size(), 3u);
    const CGColor bg = s.view->bgColor.cgColor();
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(records[i].color, bg);
    }
    // The time axis starts at x = 30 with 286 points to a second (0.65 of the width 440). The
    // attack of 0.1 ends at 58.6, the decay at 87.2, and the release runs from 316 to 344.6.
    EXPECT_NEAR(records[0].deviceBounds.maxX(), 2 * 58.6, 1e-6) << "attack end";
    EXPECT_NEAR(records[1].deviceBounds.maxX(), 2 * 316.0, 1e-6) << "sustain end";
    EXPECT_NEAR(records[0].deviceBounds.minY(), 2 * 10.0, 1e-6) << "top margin";
    const CGRect sustain = s.view->decaySustainTouchAreaPath().bounds();
    EXPECT_NEAR(sustain.minX(), 58.6, 1e-9);
    // The sustain region spans decay end to sustain end at height yS.
    bool sustainRegion = false;
    for (const auto &r : records) {
        if (r.color == s.view->sustainColor.cgColor()) {
            sustainRegion = true;
            EXPECT_NEAR(r.deviceBounds.minX(), 2 * 87.2, 1e-6);
            EXPECT_NEAR(r.deviceBounds.maxX(), 2 * 316.0, 1e-6);
            // Level 0.5 lies midway between the top margin at 10 and the bottom at 150, hence 80.
            EXPECT_NEAR(r.deviceBounds.minY(), 2 * 80.0, 1e-6);
        }
        if (r.color == s.view->releaseColor.cgColor()) {
            EXPECT_NEAR(r.deviceBounds.maxX(), 2 * 344.6, 1e-6) << "release end";
        }
    }
    EXPECT_TRUE(sustainRegion);
    writeSnapshot(*s.view, "envelope");

    s.view->attackDuration = 5;
    s.view->releaseDuration = 1;
    // Assigning the durations does not move the areas; this drawing recomputes them.
    s.drawn();
    // The drawn attack is capped: 30 + 0.75 * 286 = 244.5, although the duration itself is 5.
    EXPECT_NEAR(s.view->attackTouchAreaPath().bounds().maxX(), 244.5, 1e-9) << "a long attack stops at 0.75";
    EXPECT_NEAR(s.view->decaySustainTouchAreaPath().bounds().minX(), 244.5, 1e-9);
    EXPECT_TRUE(s.view->releaseTouchAreaPath().contains({439, 11})) << "the top edge ends at W";
    EXPECT_NEAR(s.view->releaseTouchAreaPath().bounds().maxX(), 440, 1e-9);
}

TEST(SXADSRView, DraggingEditsTheTouchedArea)
{
    Envelope s;
    s.drawn();
    s.drag({40, 100}, {60, 95});
    ASSERT_EQ(s.reports.size(), 1u);
    // A point of travel is worth 0.001, and right and up both add to the attack: 0.1 + (20 + 5) /
    // 1000 = 0.125.
    EXPECT_NEAR(s.reports[0][0], 0.125, 1e-12) << "20 right and 5 up lengthen the attack";
    EXPECT_EQ(s.view->currentDragArea(), "a");

    struct Case {
        CGPoint from, to;
        // A pointer to member lets one loop check a different value of the view in each case.
        double SXADSRView::*value;
        double expected;
        const char *name;
    } cases[] = {
        {{200, 100}, {200, 700}, &SXADSRView::sustainLevel, 0, "sustain down past the bottom"},
        {{200, 100}, {200, -900}, &SXADSRView::sustainLevel, 1, "sustain up past the top"},
        {{40, 100}, {-400, 100}, &SXADSRView::attackDuration, 0, "attack far left"},
        {{330, 100}, {400, 100}, &SXADSRView::releaseDuration, 0.17, "release 70 right"},
    };
    for (const auto &c : cases) {
        // A new view per case, so that every drag starts from the default values.
        Envelope e;
        e.drawn();
        e.drag(c.from, c.to);
        // The level is clamped to 0…1: 600 down gives 0.5 - 0.6, held at 0, and 1000 up gives 1.5,
        // held at 1. The attack stops at 0 in the same way, as 0.1 - 0.44 is negative.
        EXPECT_NEAR((*e.view).*c.value, c.expected, 1e-12) << c.name;
    }
    Envelope d;
    d.drawn();
    d.drag({200, 100}, {210, 120});
    // In this area the two directions edit separate values: 10 right adds 0.01 to the decay, 20
    // down takes 0.02 off the sustain.
    EXPECT_NEAR(d.view->decayDuration, 0.11, 1e-12);
    EXPECT_NEAR(d.view->sustainLevel, 0.48, 1e-12);
}

TEST(SXADSRView, ATouchAboveTheAreasKeepsThePreviousOne)
{
    Envelope s;
    s.drawn();
    s.drag({330, 100}, {331, 100});
    ASSERT_EQ(s.view->currentDragArea(), "r");
    s.drawn();
    // A y of 5 is above the top margin of 10, so no area is hit and "r" stays chosen. The release
    // goes from 0.1 to 0.101 in the first drag and to 0.111 here.
    s.drag({40, 5}, {50, 5});
    EXPECT_EQ(s.view->currentDragArea(), "r");
    EXPECT_NEAR(s.view->releaseDuration, 0.111, 1e-12) << "the drag above edits the release";
}

TEST(SXADSRView, MovesReportEvenWithNoAreaChosen)
{
    Envelope s;
    s.drag({40, 100}, {60, 100}); // before any drawing nothing is hit
    ASSERT_EQ(s.reports.size(), 1u);
    // The untouched defaults, in the order attack, decay, sustain, release.
    EXPECT_EQ(s.reports[0], (std::array<double, 4>{0.1, 0.1, 0.5, 0.1}));
    EXPECT_EQ(s.view->currentDragArea(), "");
}
