/*
 * Checks how views find the target of a touch, redraw, animate, resize, pass touches on, recognise
 * taps and send control events. The tests that need a window build a fresh Screen, whose driver
 * feeds synthetic touches into that window; the views there are mostly TouchLogs, whose recorded
 * strings are then compared with the expected sequence of calls. Timed tests also hold a
 * ManualClock and move time by hand through HostClock, so it has to be in place before the first
 * touch or animation.
 */
#include "Platform/Foundation/DispatchQueue.hpp"
#include "Platform/Foundation/HostClock.hpp"
#include "Platform/UIKit/UIButton.hpp"
#include "Platform/UIKit/UIGestureRecognizer.hpp"
#include "Platform/UIKit/UIGraphics.hpp"
#include "Platform/UIKit/UITouchDriver.hpp"
#include "Platform/UIKit/UIWindow.hpp"

#include "Platform/Foundation/ManualClock.hpp"

#include <gtest/gtest.h>

#include <numbers>

namespace {
// Notes every touch call it gets, as "began 1 2" with the touch numbers of the set.
class TouchLog : public UIView {
  public:
    std::vector<std::string> calls;
    // Position here gives a touch its number, counted from 1 in the order this view first saw it.
    // Holding the shared pointers keeps old touches alive, so a later touch cannot reuse an
    // address and be taken for an earlier one.
    std::vector<std::shared_ptr<UITouch>> seen;
    int draws = 0;
    // None of these overrides calls the base class, so a touch that reaches a TouchLog goes no
    // further up the responder chain.
    void touchesBegan(const UITouchSet &t, const UIEvent *) override { note("began", t); }
    void touchesMoved(const UITouchSet &t, const UIEvent *) override { note("moved", t); }
    void touchesEnded(const UITouchSet &t, const UIEvent *) override { note("ended", t); }
    void touchesCancelled(const UITouchSet &t, const UIEvent *) override { note("cancelled", t); }
    void draw(const CGRect &) override { ++draws; }

  private:
    // Numbers are per view and last across calls: after a tap logged as "began 1" and "ended 1", a
    // new touch object in the next tap is logged as 2.
    void note(const char *what, const UITouchSet &touches)
    {
        std::string s = what;
        for (const auto &t : touches) {
            auto it = std::find(seen.begin(), seen.end(), t);
            if (it == seen.end()) {
                seen.push_back(t);
                // push_back may move the storage and invalidate iterators, so the position is
                // taken again from the new end.
                it = seen.end() - 1;
            }
            s += " " + std::to_string(it - seen.begin() + 1);
        }
        calls.push_back(s);
    }
};

// The window must stay declared before the driver: members are initialised in declaration order,
// and the driver is built from the window.
struct Screen {
    std::shared_ptr<UIWindow> window = UIWindow::make(CGRect::make(0, 0, 400, 300));
    UITouchDriver driver{window};
    // Without `to` the view goes straight into the window. Views added later lie in front of
    // earlier siblings, which the hit tests rely on. The cast gives both arms of the conditional
    // the same type.
    template <class T = TouchLog> std::shared_ptr<T> add(const CGRect &frame, const std::shared_ptr<UIView> &to = nullptr)
    {
        auto v = UIView::make<T>(frame);
        (to ? to : std::static_pointer_cast<UIView>(window))->addSubview(v);
        return v;
    }
};
} // namespace

TEST(UIViewHitTest, SkipsHiddenTransparentAndNonInteractiveViews)
{
    Screen s;
    auto back = s.add(CGRect::make(0, 0, 200, 200));
    auto hidden = s.add(CGRect::make(0, 0, 50, 50));
    hidden->setHidden(true);
    auto faint = s.add(CGRect::make(50, 0, 50, 50));
    // UIKit leaves views with an alpha below 0.01 out of hit testing; 0.005 is under that limit
    // but not zero.
    faint->setAlpha(0.005);
    auto inert = s.add(CGRect::make(100, 0, 50, 50));
    inert->setUserInteractionEnabled(false);
    // The child accepts touches itself, yet (105, 5), which lies inside it, is expected to reach
    // `back`: a view that takes no interaction shuts out its whole subtree.
    auto child = s.add(CGRect::make(0, 0, 10, 10), inert);
    auto front = s.add(CGRect::make(150, 0, 50, 50));
    struct Case {
        CGPoint p;
        std::shared_ptr<UIView> want;
    } cases[] = {
        {{25, 25}, back}, {{75, 25}, back}, {{105, 5}, back}, {{175, 25}, front}, {{250, 25}, s.window->rootViewController() ? nullptr : s.window},
    };
    for (const auto &k : cases) {
        EXPECT_EQ(s.window->hitTest(k.p, nullptr), k.want) << k.p.x << ", " << k.p.y;
    }
}

TEST(UIViewHitTest, HonoursTransformsAndSkipsSubviewsOutsideTheBounds)
{
    Screen s;
    auto bar = s.add(CGRect::make(100, 100, 100, 20)); // centre (150, 110)
    // A quarter turn about the centre (150, 110) makes the 100 by 20 bar cover x 140 to 160 and y
    // 60 to 160.
    bar->setTransform(CGAffineTransform::makeRotation(std::numbers::pi / 2));
    EXPECT_EQ(s.window->hitTest({150, 150}, nullptr), bar) << "turned upright, it reaches down to 160";
    EXPECT_NE(s.window->hitTest({105, 110}, nullptr), bar) << "its old left end is empty now";
    // A null source view means window coordinates. The point is 40 below the centre; turned back,
    // that is 40 along the bar's length, so from the bounds' centre (50, 10) it becomes (90, 10).
    // The comparison is approximate because the rotation's cosine is not exactly zero in floating
    // point.
    CGPoint local = bar->convertFrom(CGPoint{150, 150}, nullptr);
    EXPECT_NEAR(local.x, 90, 1e-9);
    EXPECT_NEAR(local.y, 10, 1e-9);

    auto box = s.add(CGRect::make(0, 0, 50, 50));
    auto poking = s.add(CGRect::make(40, 40, 30, 30), box);
    EXPECT_EQ(s.window->hitTest({45, 45}, nullptr), poking);
    // In window coordinates `poking` covers 40 to 70 both ways, so it does contain (60, 60), but
    // `box` ends at 50 and is rejected before its subviews are asked.
    EXPECT_NE(s.window->hitTest({60, 60}, nullptr), poking) << "outside its superview's bounds";
}

TEST(UIViewDisplay, RequestsCoalesceIntoOneDraw)
{
    Screen s;
    auto v = s.add(CGRect::make(0, 0, 20, 20));
    auto ctx = CGContext::bitmap(400, 300, 1);
    // A new view is drawn on its first render without any request; this uses that up so the later
    // count shows only the effect of the three requests.
    s.window->render(*ctx);
    int afterFirst = v->draws;
    EXPECT_EQ(afterFirst, 1);
    v->setNeedsDisplay();
    v->setNeedsDisplay();
    v->setNeedsDisplay();
    EXPECT_EQ(v->displayRequestCount(), 3);
    EXPECT_TRUE(v->needsDisplay());
    s.window->render(*ctx);
    EXPECT_EQ(v->draws, afterFirst + 1);
    EXPECT_FALSE(v->needsDisplay());
}

TEST(UIViewAnimation, CompletionRunsOnlyAfterDurationAndDelay)
{
    ManualClock clock;
    auto v = UIView::make(CGRect::make(0, 0, 10, 10));
    bool done = false;
    // Completion is due at 0.02 delay plus 0.03 duration, 0.05 seconds in. The clock stops first
    // at 0.049, just short of it, then at 0.051. `done` takes the `finished` argument, so the last
    // check also shows that the animation was reported as finished.
    UIView::animate(0.03, 0.02, {}, [&] { v->setAlpha(0.5); }, [&](bool finished) { done = finished; });
    EXPECT_EQ(v->alpha(), 0.5) << "the block runs at once";
    DispatchQueue::runMainUntilIdle();
    HostClock::advance(0.049);
    DispatchQueue::runMainUntilIdle();
    EXPECT_FALSE(done);
    HostClock::advance(0.002);
    DispatchQueue::runMainUntilIdle();
    EXPECT_TRUE(done);
}

TEST(UIViewAutoresizing, FlexibleWidthFollowsTheSuperview)
{
    auto parent = UIView::make(CGRect::make(0, 0, 100, 100));
    auto bar = UIView::make(CGRect::make(10, 10, 80, 20));
    bar->setAutoresizingMask({UIViewAutoresizing::flexibleWidth | UIViewAutoresizing::flexibleTopMargin});
    parent->addSubview(bar);
    // The parent grows by 100 across and 50 down. The flexible width takes all 100 (80 to 180)
    // with both side margins still 10, and the flexible top margin takes all 50 (10 to 60) with
    // the height still 20.
    parent->setFrame(CGRect::make(0, 0, 200, 150));
    EXPECT_EQ(bar->frame(), CGRect::make(10, 60, 180, 20));
}

TEST(UITouchDelivery, TouchesBegunTogetherArriveAsOneOrderedSet)
{
    Screen s;
    auto v = s.add(CGRect::make(0, 0, 200, 200));
    v->setMultipleTouchEnabled(true);
    auto ids = s.driver.begin({{10, 10}, {50, 50}, {90, 90}});
    ASSERT_EQ(v->calls, (std::vector<std::string>{"began 1 2 3"}));
    // The log alone can't prove the order, since numbers are given on first sight and any order
    // would read "1 2 3". Comparing the touches themselves with the driver's ids does.
    EXPECT_EQ(v->seen[0], s.driver.touch(ids[0]));
    EXPECT_EQ(v->seen[2], s.driver.touch(ids[2]));
    s.driver.move(ids[1], {60, 60});
    // The ids are passed in reverse, yet the log expects "ended 1 3": the set keeps the order in
    // which the touches began.
    s.driver.end({ids[2], ids[0]});
    s.driver.end({ids[1]});
    EXPECT_EQ(v->calls, (std::vector<std::string>{"began 1 2 3", "moved 2", "ended 1 3", "ended 2"}));
}

TEST(UITouchDelivery, EventListsEveryTouchIncludingThoseEnding)
{
    struct Probe : TouchLog {
        std::vector<std::size_t> allCounts;
        std::vector<UITouchPhase> otherPhases;
        void touchesEnded(const UITouchSet &t, const UIEvent *e) override
        {
            // The first end sees both touches, the one ending and the one still down; the second
            // sees just the last, hence 2 then 1. Only the first end has a touch outside its set,
            // so there is a single other phase, stationary.
            allCounts.push_back(e->allTouches().size());
            for (const auto &x : e->allTouches()) {
                if (!t.contains(x)) {
                    otherPhases.push_back(x->phase());
                }
            }
            TouchLog::touchesEnded(t, e);
        }
    };
    Screen s;
    auto v = s.add<Probe>(CGRect::make(0, 0, 200, 200));
    v->setMultipleTouchEnabled(true);
    auto ids = s.driver.begin({{10, 10}, {20, 20}});
    s.driver.end({ids[0]});
    s.driver.end({ids[1]});
    EXPECT_EQ(v->allCounts, (std::vector<std::size_t>{2, 1}));
    EXPECT_EQ(v->otherPhases, (std::vector<UITouchPhase>{UITouchPhase::stationary}));
}

TEST(UITouchDelivery, TouchKeepsItsViewWhenItMovesOut)
{
    Screen s;
    auto a = s.add(CGRect::make(0, 0, 100, 100));
    auto b = s.add(CGRect::make(100, 0, 100, 100));
    auto ids = s.driver.begin({{50, 50}});
    s.driver.move(ids[0], {150, 50});
    s.driver.end(ids);
    EXPECT_EQ(a->calls, (std::vector<std::string>{"began 1", "moved 1", "ended 1"}));
    EXPECT_TRUE(b->calls.empty());
    auto touch = s.driver.touch(ids[0]);
    EXPECT_EQ(touch->view(), a);
    // The touch can still be looked up after it ends. Location (150, 50) lies outside `a` but is
    // given in its coordinates, and the previous location is still the starting point because the
    // end brought no movement.
    EXPECT_EQ(touch->location(a.get()), (CGPoint{150, 50}));
    EXPECT_EQ(touch->previousLocation(a.get()), (CGPoint{50, 50}));
}

TEST(UITouchDelivery, SingleTouchViewGetsOnlyItsFirstTouch)
{
    Screen s;
    auto v = s.add(CGRect::make(0, 0, 200, 200));
    auto first = s.driver.begin({{10, 10}, {20, 20}});
    // The first touch is still down here, so this one is dropped just like the second of the
    // opening pair. Ending the two dropped touches must then log nothing.
    auto third = s.driver.begin({{30, 30}});
    s.driver.end({first[1], third[0]});
    s.driver.end({first[0]});
    EXPECT_EQ(v->calls, (std::vector<std::string>{"began 1", "ended 1"}));
}

TEST(UITouchDelivery, UnhandledTouchesTravelUpTheChain)
{
    Screen s;
    auto parent = s.add(CGRect::make(0, 0, 200, 200));
    // A plain UIView doesn't handle touches, so although it is the view hit, they pass to its
    // superview, which logs them.
    auto plain = s.add<UIView>(CGRect::make(0, 0, 50, 50), parent);
    s.driver.tap({10, 10});
    EXPECT_EQ(parent->calls, (std::vector<std::string>{"began 1", "ended 1"}));
}

TEST(UITapRecognition, DoubleTapRunsOnceAndCancelsTheSecondTapsTouches)
{
    ManualClock clock;
    Screen s;
    auto v = s.add(CGRect::make(0, 0, 200, 200));
    int runs = 0;
    auto tap = std::make_shared<UITapGestureRecognizer>(2, 1, [&](UIGestureRecognizer &r) {
        ++runs;
        EXPECT_EQ(r.state(), UIGestureRecognizerState::ended);
    });
    v->addGestureRecognizer(tap);
    s.driver.doubleTap({40, 40});
    EXPECT_EQ(runs, 1);
    // The first tap is delivered whole because one tap is not yet a match. When the second lifts,
    // the recogniser succeeds and the view gets a cancel in place of the end.
    EXPECT_EQ(v->calls, (std::vector<std::string>{"began 1", "ended 1", "began 2", "cancelled 2"}));
    EXPECT_EQ(tap->state(), UIGestureRecognizerState::possible) << "reset after the event";
    EXPECT_EQ(v->seen[1]->tapCount(), 2);
}

TEST(UITapRecognition, TapsTooFarApartInTimeOrSpaceOrADragAreNoTap)
{
    struct Case {
        const char *name;
        std::function<void(UITouchDriver &)> act;
        int taps;
        int runs;
    };
    // Each row gives the taps the recogniser requires and the runs expected. Together the rows fix
    // the tolerances loosely: 30 points of movement still count as a tap and 60 do not, while a
    // gap of 0.4 seconds or 60 points breaks a double tap.
    std::vector<Case> cases = {
        {"single tap", [](UITouchDriver &d) { d.tap({40, 40}); }, 1, 1},
        {"60-point drag", [](UITouchDriver &d) { d.drag({40, 40}, {100, 40}, 6); }, 1, 0},
        {"30-point drag", [](UITouchDriver &d) { d.drag({40, 40}, {70, 40}, 3); }, 1, 1},
        {"second tap late",
         [](UITouchDriver &d) {
             d.tap({40, 40});
             HostClock::advance(0.4);
             d.tap({40, 40});
         },
         2, 0},
        {"second tap far",
         [](UITouchDriver &d) {
             d.tap({40, 40});
             d.tap({100, 40});
         },
         2, 0},
    };
    for (const auto &k : cases) {
        // A new clock and screen for each row keep the taps of one row from counting towards the
        // next.
        ManualClock clock;
        Screen s;
        auto v = s.add(CGRect::make(0, 0, 200, 200));
        int runs = 0;
        v->addGestureRecognizer(std::make_shared<UITapGestureRecognizer>(k.taps, 1, [&](auto &) { ++runs; }));
        k.act(s.driver);
        EXPECT_EQ(runs, k.runs) << k.name;
        if (k.runs == 0) {
            EXPECT_EQ(std::count(v->calls.begin(), v->calls.end(), "cancelled 1"), 0) << k.name;
        }
    }
}

TEST(UITapRecognition, AncestorRecognisersSeeTouchesAndDisabledOnesDoNot)
{
    Screen s;
    auto parent = s.add(CGRect::make(0, 0, 200, 200));
    auto child = s.add(CGRect::make(0, 0, 50, 50), parent);
    int parentRuns = 0, disabledRuns = 0;
    parent->addGestureRecognizer(std::make_shared<UITapGestureRecognizer>(1, 1, [&](auto &) { ++parentRuns; }));
    auto off = std::make_shared<UITapGestureRecognizer>(1, 1, [&](auto &) { ++disabledRuns; });
    off->isEnabled = false;
    child->addGestureRecognizer(off);
    s.driver.tap({10, 10});
    EXPECT_EQ(parentRuns, 1);
    EXPECT_EQ(disabledRuns, 0);
    // The cancel comes from the parent's recogniser: it takes over touches delivered to a
    // descendant, not just those of its own view.
    EXPECT_EQ(child->calls, (std::vector<std::string>{"began 1", "cancelled 1"}));
}

TEST(UIControlTracking, TouchUpInsideOnlyWhenEndingInside)
{
    Screen s;
    auto button = s.add<UIButton>(CGRect::make(0, 0, 100, 40));
    std::vector<std::string> events;
    button->addTarget([&](UIControl &) { events.push_back("down"); }, {UIControlEvents::touchDown});
    button->addTarget([&](UIControl &) { events.push_back("up inside"); }, {UIControlEvents::touchUpInside});
    button->addTarget([&](UIControl &) { events.push_back("up outside"); }, {UIControlEvents::touchUpOutside});
    s.driver.tap({50, 20});
    // The drag starts inside the 100 by 40 button and ends 200 points right of it and 160 below,
    // so the release counts as outside.
    s.driver.drag({50, 20}, {300, 200}, 2);
    EXPECT_EQ(events, (std::vector<std::string>{"down", "up inside", "down", "up outside"}));
    EXPECT_FALSE(button->isHighlighted());
    EXPECT_FALSE(button->isTracking());
}

TEST(UIControlTracking, SubclassKeepingTouchDownToItselfSendsNoActions)
{
    struct OwnTouches : UIButton {
        // Control tracking starts in the inherited version of this method. With that not called,
        // the inherited end and cancel handlers have no tracked touch to report, even to a target
        // listening for all events.
        void touchesBegan(const UITouchSet &, const UIEvent *) override {}
    };
    Screen s;
    auto button = s.add<OwnTouches>(CGRect::make(0, 0, 100, 40));
    int actions = 0;
    button->addTarget([&](UIControl &) { ++actions; }, {UIControlEvents::allEvents});
    s.driver.tap({50, 20});
    s.driver.cancel(s.driver.begin({{50, 20}}));
    EXPECT_EQ(actions, 0);
}

TEST(UIButtonStates, PerStateValuesFallBackToNormal)
{
    auto button = UIView::make<UIButton>(CGRect::make(0, 0, 100, 40));
    button->setTitle("Play", {UIControlState::normal});
    button->setTitle("Stop", {UIControlState::selected});
    button->setTitleColor(UIColor::red(), {UIControlState::normal});
    EXPECT_EQ(button->currentTitle(), "Play");
    button->setSelected(true);
    EXPECT_EQ(button->currentTitle(), "Stop");
    EXPECT_EQ(button->titleColor({UIControlState::selected}), UIColor::red());
    // The button is selected at this point, but the state asked for decides: highlighted has no
    // title of its own, so the answer is the normal "Play", not "Stop".
    EXPECT_EQ(button->title({UIControlState::highlighted}), "Play");
    // Normal is the last fallback, so a value never set there comes back as null.
    EXPECT_EQ(button->image({UIControlState::normal}), nullptr);
}
