/*
 * Sends simulated finger events to a recognizer on a multitouch pad and compares the ordered
 * delegate calls with what is expected. Fingers wires the pad, the recognizer and Reports
 * together, and Reports numbers the touches and writes one string a call. The tests follow two
 * things that can differ: what the delegate was told and which touches the recognizer still
 * tracks. Sustain is on by default, which is why a lifted finger can stay tracked.
 */
#include "../Controls/KitTestSupport.hpp"

#include "Platform/Foundation/Log.hpp"
#include "SonorixUI/Keyboard/MultitouchGestureRecognizer.hpp"

#include <map>
#include <string>
#include <vector>

namespace {

using Mode = MultitouchGestureRecognizer::Mode;
using State = MultitouchGestureRecognizer::MultitouchState;
using Calls = std::vector<std::string>;

struct Reports : MultitouchGestureRecognizerDelegate {
    /// Fingers named 1, 2, 3 … in the order they touch down.
    std::map<const UITouch *, int> names;
    Calls calls;
    void note(const char *what, const std::shared_ptr<UITouch> &t)
    {
        // The new number is worked out before the insertion, so the first touch gets 0 + 1 = 1. A
        // touch already in the map keeps its number, even after a test clears calls.
        auto [it, added] = names.try_emplace(t.get(), static_cast<int>(names.size()) + 1);
        calls.push_back(what + std::to_string(it->second));
    }
    void touchDidBegin(MultitouchGestureRecognizer &, const std::shared_ptr<UITouch> &t) override { note("began ", t); }
    void touchDidMove(MultitouchGestureRecognizer &, const std::shared_ptr<UITouch> &t) override { note("moved ", t); }
    void touchDidCancel(MultitouchGestureRecognizer &, const std::shared_ptr<UITouch> &t) override { note("cancelled ", t); }
    void touchDidEnd(MultitouchGestureRecognizer &, const std::shared_ptr<UITouch> &t) override { note("ended ", t); }
};

struct Fingers : KitScreen {
    std::shared_ptr<UIView> pad = show(UIView::make(CGRect::make(0, 0, 400, 300)));
    std::shared_ptr<MultitouchGestureRecognizer> recognizer = std::make_shared<MultitouchGestureRecognizer>();
    std::shared_ptr<Reports> reports = std::make_shared<Reports>();
    Fingers()
    {
        // Without this a UIKit view passes on just the first finger.
        pad->setMultipleTouchEnabled(true);
        pad->addGestureRecognizer(recognizer);
        recognizer->delegate = reports;
    }
    /// Fingers down one event each.
    std::vector<UITouchDriver::TouchID> down(std::vector<CGPoint> points)
    {
        std::vector<UITouchDriver::TouchID> ids;
        for (auto p : points) {
            // One event a finger fixes the order in which touches begin, and so their numbers; the
            // returned list holds one ID here.
            auto id = driver.begin({p})[0];
            ids.push_back(id);
        }
        return ids;
    }
    std::vector<int> tracked() const
    {
        std::vector<int> out;
        for (const auto &t : recognizer->touches()) {
            // at throws for a touch that was never reported, so this needs reports to be the
            // delegate when the touch begins.
            out.push_back(reports->names.at(t.get()));
        }
        return out;
    }
};

} // namespace

TEST(MultitouchGestureRecognizer, Defaults)
{
    Fingers s;
    EXPECT_EQ(s.recognizer->mode(), Mode::stack);
    // Zero means no cap: LoweringTheCountEndsNewestOrOldest puts three fingers down at this
    // default and all three are tracked.
    EXPECT_EQ(s.recognizer->count(), 0);
    EXPECT_TRUE(s.recognizer->sustain());
    EXPECT_TRUE(s.recognizer->touches().empty());
    EXPECT_EQ(s.recognizer->multitouchState(), State::ready);
    EXPECT_FALSE(s.recognizer->centroid());
    s.recognizer->setCount(-3);
    EXPECT_EQ(s.recognizer->count(), 0) << "a negative count counts as no cap";
}

TEST(MultitouchGestureRecognizer, TheCapRefusesOrEndsTheOldest)
{
    // With a cap of 2 the stack refuses finger 3, which then gets no calls at all. The queue ends
    // finger 1 before it begins finger 3, and the later move of finger 1, still down, goes
    // unreported.
    struct Case {
        Mode mode;
        Calls calls;
        std::vector<int> tracked;
    } cases[] = {
        {Mode::stack, {"began 1", "began 2", "moved 1", "moved 2"}, {1, 2}},
        {Mode::queue, {"began 1", "began 2", "ended 1", "began 3", "moved 2", "moved 3"}, {2, 3}},
    };
    for (const auto &c : cases) {
        Fingers s;
        s.recognizer->setMode(c.mode);
        s.recognizer->setCount(2);
        auto ids = s.down({{10, 10}, {20, 20}, {30, 30}});
        s.driver.move({{ids[0], {11, 11}}, {ids[1], {21, 21}}, {ids[2], {31, 31}}});
        EXPECT_EQ(s.reports->calls, c.calls) << static_cast<int>(c.mode);
        EXPECT_EQ(s.tracked(), c.tracked) << static_cast<int>(c.mode);
        EXPECT_EQ(s.recognizer->state(), UIGestureRecognizerState::possible);
    }
}

TEST(MultitouchGestureRecognizer, SustainKeepsLiftedTouchesUntilTheNextBegins)
{
    Fingers s;
    auto ids = s.down({{10, 10}, {20, 20}});
    // Under sustain the lift is reported as a move and the touches stay tracked.
    s.driver.end(ids);
    EXPECT_EQ(s.reports->calls, (Calls{"began 1", "began 2", "moved 1", "moved 2"}));
    EXPECT_EQ(s.tracked(), (std::vector<int>{1, 2}));
    EXPECT_EQ(s.recognizer->multitouchState(), State::sustained);
    s.reports->calls.clear();
    s.down({{30, 30}});
    EXPECT_EQ(s.reports->calls, (Calls{"ended 1", "ended 2", "began 3"}));
    EXPECT_EQ(s.recognizer->multitouchState(), State::live);
}

TEST(MultitouchGestureRecognizer, SustainOffEndsLiftedTouchesOnce)
{
    Fingers s;
    auto ids = s.down({{10, 10}, {20, 20}});
    // Finger 1 is now lifted but sustained and finger 2 is still down, so turning sustain off ends
    // just finger 1. Turning it off again finds nothing left to end.
    s.driver.end({ids[0]});
    s.reports->calls.clear();
    s.recognizer->setSustain(true);
    EXPECT_TRUE(s.reports->calls.empty());
    s.recognizer->setSustain(false);
    EXPECT_EQ(s.reports->calls, (Calls{"ended 1"}));
    s.recognizer->setSustain(false);
    EXPECT_EQ(s.reports->calls, (Calls{"ended 1"}));
    s.driver.end({ids[1]});
    EXPECT_EQ(s.reports->calls, (Calls{"ended 1", "ended 2"})) << "without sustain a lift ends at once";
    EXPECT_EQ(s.recognizer->multitouchState(), State::ready);
}

TEST(MultitouchGestureRecognizer, LoweringTheCountEndsNewestOrOldest)
{
    // A stack drops from the newest end, 3 then 2; a queue from the oldest, 1 then 2.
    struct Case {
        Mode mode;
        Calls ended;
        std::vector<int> kept;
    } cases[] = {{Mode::stack, {"ended 3", "ended 2"}, {1}}, {Mode::queue, {"ended 1", "ended 2"}, {3}}};
    for (const auto &c : cases) {
        Fingers s;
        s.recognizer->setMode(c.mode);
        s.down({{10, 10}, {20, 20}, {30, 30}});
        s.reports->calls.clear();
        s.recognizer->setCount(1);
        EXPECT_EQ(s.reports->calls, c.ended);
        EXPECT_EQ(s.tracked(), c.kept);
    }
}

TEST(MultitouchGestureRecognizer, CentroidOfTheTrackedTouches)
{
    Fingers s;
    auto ids = s.down({{0, 0}, {100, 50}});
    ASSERT_TRUE(s.recognizer->centroid());
    EXPECT_EQ(*s.recognizer->centroid(), (CGPoint{50, 25}));
    // Finger 1 stays at (0, 0), so the mean becomes (120 / 2, 70 / 2) = (60, 35), while the
    // previous centroid still uses (100, 50).
    s.driver.move(ids[1], {120, 70});
    EXPECT_EQ(*s.recognizer->centroid(), (CGPoint{60, 35}));
    EXPECT_EQ(*s.recognizer->previousCentroid(), (CGPoint{50, 25}));
}

TEST(MultitouchGestureRecognizer, CancelEndsATouchEvenWhileSustained)
{
    Fingers s;
    auto ids = s.down({{10, 10}, {20, 20}});
    s.driver.end({ids[0]});
    s.driver.cancel({ids[1]});
    // "moved 1" is the lift of finger 1 under sustain; the cancel drops finger 2 at once.
    EXPECT_EQ(s.reports->calls, (Calls{"began 1", "began 2", "moved 1", "cancelled 2"}));
    EXPECT_EQ(s.tracked(), (std::vector<int>{1}));
}

TEST(MultitouchGestureRecognizer, ADelegateThatDoesNotAdoptGetsNothing)
{
    struct Plain : UIGestureRecognizerDelegate {};
    Fingers s;
    auto plain = std::make_shared<Plain>();
    // Plain lacks the multitouch calls, so no touch gets a number and tracked() would throw; the
    // remaining touch is compared through the driver instead.
    s.recognizer->delegate = plain;
    s.recognizer->setCount(1);
    s.recognizer->setMode(Mode::queue);
    auto ids = s.down({{10, 10}, {20, 20}});
    EXPECT_TRUE(s.reports->calls.empty());
    ASSERT_EQ(s.recognizer->touches().size(), 1u);
    EXPECT_EQ(s.recognizer->touches()[0], s.driver.touch(ids[1])) << "the list still changes";
}

TEST(MultitouchGestureRecognizer, AnUnknownPhaseIsLoggedAndSkipped)
{
    Fingers s;
    LogCapture log;
    auto touch = UITouch::make(s.pad, {10, 10});
    touch->setPhase(static_cast<UITouchPhase>(9));
    // The touch goes straight to updateTouches, without the driver, so that it arrives with a
    // phase the recognizer does not know.
    s.recognizer->updateTouches(UITouchSet{touch});
    ASSERT_EQ(log.messages().size(), 1u);
    EXPECT_NE(log.messages()[0].find("Unknown touch phase!"), std::string::npos);
    EXPECT_TRUE(s.recognizer->touches().empty());
}
