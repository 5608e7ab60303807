/*
 * Drives the telephone keypad view with simulated touches and checks two things against each
 * other: the key and state pairs its callback reports, and the view's own record of presses. The
 * Keypad fixture hosts the view and collects the callback's pairs in order. Key rectangles exist
 * only once the view has been drawn, so a test that expects a hit must call drawn() before
 * touching.
 */
#include "../Controls/KitTestSupport.hpp"

#include "Platform/Foundation/NSError.hpp"
#include "SonorixUI/Views/SXTelephoneView.hpp"

#include <string>
#include <utility>
#include <vector>

namespace {

using Calls = std::vector<std::pair<std::string, std::string>>;

struct Keypad : KitScreen {
    Calls calls;
    std::shared_ptr<SXTelephoneView> view;
    Keypad()
    {
        window->setFrame(CGRect::make(0, 0, 440, 782));
        // The callback captures this, so a Keypad must stay where it was constructed. The view
        // fills the window from the origin, which lets the tap points double as view coordinates.
        view = show(SXTelephoneView::make(CGRect::make(0, 0, 440, 782), [this](const std::string &key,
                                                                               const std::string &state) {
            calls.emplace_back(key, state);
        }));
    }
    void drawn() { recordDrawing(*view); }
    // Joins the press history, oldest first. Unused slots are empty strings and add nothing, so
    // one press reads "5" although the history holds ten entries.
    std::string display() const
    {
        std::string text;
        for (const auto &k : view->last10Presses()) {
            text += k;
        }
        return text;
    }
};

// Key centres: "5" at (179, 302), "1" at (70, 206), CALL and BUSY circles.
constexpr CGPoint five{220, 343}, one{111, 247}, call{220, 642}, busy{112, 642};

} // namespace

TEST(SXTelephoneView, NothingIsHitBeforeTheFirstDraw)
{
    Keypad s;
    s.driver.tap(five);
    s.driver.tap(call);
    EXPECT_TRUE(s.calls.empty());
    EXPECT_TRUE(s.view->keyRects().empty());
}

TEST(SXTelephoneView, AKeyReportsDownAndUpAndIsShown)
{
    Keypad s;
    s.drawn();
    EXPECT_EQ(s.view->keyRects().size(), 12u);
    // Half of 82 is 41, so the centre is (70 + 41, 206 + 41) = (111, 247), the point `one` taps.
    EXPECT_EQ(s.view->keyRects().at("1"), CGRect::make(70, 206, 82, 82));
    EXPECT_EQ(s.view->keyRects().at("2"), CGRect::make(179, 205, 82, 82));
    auto id = s.driver.begin({five});
    EXPECT_EQ(s.view->currentKey(), "5");
    writeSnapshot(*s.view, "telephone-5-pressed");
    s.driver.end(id);
    EXPECT_EQ(s.calls, (Calls{{"5", "down"}, {"5", "up"}}));
    EXPECT_EQ(s.view->last10Presses().size(), 10u);
    EXPECT_EQ(s.view->last10Presses().back(), "5");
    EXPECT_EQ(s.display(), "5");
    EXPECT_EQ(s.view->currentKey(), "");
}

TEST(SXTelephoneView, CallAndBusyAreNotRecorded)
{
    Keypad s;
    s.drawn();
    s.driver.tap(call);
    s.driver.tap(busy);
    EXPECT_EQ(s.calls, (Calls{{"CALL", "down"}, {"CALL", "up"}, {"BUSY", "down"}, {"BUSY", "up"}}));
    EXPECT_EQ(s.display(), "");
}

TEST(SXTelephoneView, ElevenPressesKeepTheLastTen)
{
    Keypad s;
    s.drawn();
    for (int i = 0; i < 10; ++i) {
        s.driver.tap(one);
    }
    s.driver.tap(five);
    // Eleven presses went in; the first "1" dropped out, leaving nine and the "5".
    EXPECT_EQ(s.display(), "1111111115");
}

TEST(SXTelephoneView, ReleaseFiresWhereverTheFingerLifts)
{
    Keypad s;
    s.drawn();
    auto id = s.driver.begin({five});
    s.driver.move(id[0], {5, 760});
    s.driver.end(id);
    EXPECT_EQ(s.calls, (Calls{{"5", "down"}, {"5", "up"}}));

    // A press outside every key keeps the previous key (none after a release).
    const int redraws = s.view->displayRequestCount();
    s.driver.tap({5, 760});
    EXPECT_EQ(s.calls.size(), 2u);
    EXPECT_EQ(s.view->displayRequestCount(), redraws + 2) << "press and release still redraw";

    // While "5" is held, a press that hits nothing presses "5" again.
    s.driver.begin({five});
    // Called on the view directly, so this touch arrives while the driver's is still down.
    s.view->touchesBegan(UITouchSet{UITouch::make(s.view, {5, 760})}, nullptr);
    EXPECT_EQ(s.calls.back(), (std::pair<std::string, std::string>{"5", "down"}));
    // One "5" from the first press, one from the second begin, one from the miss.
    EXPECT_EQ(s.display(), "555");
}

TEST(SXTelephoneView, DecodingRaisesWithTheText)
{
    try {
        UIView::decode<SXTelephoneView>(NSCoder{});
        FAIL() << "decoding must raise";
    } catch (const NSException &e) {
        EXPECT_EQ(e.reason(), std::optional<std::string>("init(coder:) has not been implemented"));
    }
}
