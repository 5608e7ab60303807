/*
 * Taps the arrows of a preset loader and checks which names reach its callback, what it draws and
 * when it asks to be redrawn. A touch on an arrow steps the index, wrapping at the ends, and sends
 * the chosen name; a touch elsewhere drops the choice without sending. The view keeps an index and
 * a separate loaded state, and the drawing derives the name and the block colour from both. Names,
 * label and index can get out of step when fields are assigned directly, so those cases are
 * covered too.
 */
#include "../Controls/KitTestSupport.hpp"

#include "SonorixUI/Views/SXLoaderView.hpp"
#include "SonorixUI/Views/SXPresetLoaderView.hpp"

#include <string>
#include <vector>

namespace {

using Names = std::vector<std::string>;

// A 400 × 60 loader: arrows at x 360…388, up above y 30, down below.
constexpr CGPoint up{374, 10}, down{374, 50}, sharedEdge{374, 30}, name{200, 30};

struct Loader : KitScreen {
    Names sent;
    std::shared_ptr<SXPresetLoaderView> view;
    explicit Loader(Names presets = {"A", "B", "C"}, std::int64_t initial = 0)
    {
        view = show(SXPresetLoaderView::make(std::move(presets), CGRect::make(0, 0, 400, 60), nullptr, 24, initial,
                                             [this](const std::string &n) { sent.push_back(n); }));
        recordDrawing(*view);
    }
    /// The texts the view draws, in order.
    Names texts()
    {
        Names out;
        for (const auto &r : recordDrawing(*view)) {
            if (r.kind == CGDrawKind::text) {
                out.push_back(r.text);
            }
        }
        return out;
    }
    // True if at least one fill has this colour; the callers use it to tell the green of a chosen
    // preset from the red of none.
    bool blockIs(const UIColor &c)
    {
        for (const auto &r : recordDrawing(*view)) {
            if (r.kind == CGDrawKind::fill && r.color == c.cgColor()) {
                return true;
            }
        }
        return false;
    }
};

} // namespace

TEST(SXPresetLoaderView, ArrowsStepAndWrap)
{
    Loader s;
    // Up from index 0 wraps to the last of three, "C"; down from there wraps back to "A".
    s.driver.tap(up);
    EXPECT_EQ(s.sent, (Names{"C"}));
    EXPECT_EQ(s.texts(), (Names{"Preset", "C"}));
    EXPECT_TRUE(s.blockIs(SXLoaderViewStyle::chosenGreen()));
    s.driver.tap(down);
    EXPECT_EQ(s.sent, (Names{"C", "A"}));
    writeSnapshot(*s.view, "preset-loader");

    // With one preset a step in either direction lands on the same index, and the name is sent all
    // the same.
    Loader one({"Only"});
    one.driver.tap(up);
    one.driver.tap(down);
    EXPECT_EQ(one.sent, (Names{"Only", "Only"}));
}

TEST(SXPresetLoaderView, TheArrowsSharedEdgeKeepsTheIndexAndSends)
{
    Loader s({"A", "B", "C"}, 1);
    // A y of 30 is the border between the two arrows. The index stays at 1 and "B" is sent once,
    // not once per arrow.
    s.driver.tap(sharedEdge);
    EXPECT_EQ(s.sent, (Names{"B"}));
    EXPECT_EQ(s.view->currentIndex(), 1);
}

TEST(SXPresetLoaderView, ATapElsewhereClearsTheChoiceSilently)
{
    Loader s;
    const int redraws = s.view->displayRequestCount();
    s.driver.tap(name);
    EXPECT_TRUE(s.sent.empty());
    // Dropping the choice requests no redraw, so "None" shows up with the next drawing, which here
    // is the one texts() makes.
    EXPECT_EQ(s.view->displayRequestCount(), redraws);
    EXPECT_EQ(s.texts(), (Names{"Preset", "None"}));
    EXPECT_TRUE(s.blockIs(SXLoaderViewStyle::noneRed()));
}

TEST(SXPresetLoaderView, MovesResendTheChosenName)
{
    Loader s;
    // The touch itself steps from "A" to "B" and sends it. The two moves send "B" again without
    // stepping, even though they have left the arrow.
    auto id = s.driver.begin({down});
    s.driver.move(id[0], {300, 50});
    s.driver.move(id[0], {200, 50});
    EXPECT_EQ(s.sent, (Names{"B", "B", "B"}));
}

TEST(SXPresetLoaderView, ConstructionPaths)
{
    KitScreen s;
    auto framed = s.show(UIView::make<SXPresetLoaderView>(CGRect::make(0, 0, 400, 60)));
    EXPECT_EQ(framed->presets, (Names{"Preset One", "Preset Two", "Preset Three"}));
    EXPECT_EQ(framed->contentMode(), UIViewContentMode::redraw);
    EXPECT_EQ(framed->backgroundColor(), std::optional<UIColor>(UIColor::clear()));
    EXPECT_FALSE(framed->isPresetLoaded());
    recordDrawing(*framed);
    // Nothing is loaded yet, but the index is 0 underneath, so a step down gives the second preset
    // and not the first.
    s.driver.tap(down);
    EXPECT_EQ(framed->presets[static_cast<std::size_t>(framed->currentIndex())], "Preset Two");
    auto decoded = UIView::decode<SXPresetLoaderView>(NSCoder{CGRect::make(0, 0, 400, 60), {}});
    EXPECT_EQ(decoded->presets.size(), 3u);
    EXPECT_EQ(decoded->contentMode(), UIViewContentMode::redraw);

    // An initial index equal to the count is already out of range; the view starts at 0 with
    // nothing loaded.
    Loader pastTheEnd({"A", "B"}, 2);
    EXPECT_FALSE(pastTheEnd.view->isPresetLoaded());
    EXPECT_EQ(pastTheEnd.view->currentIndex(), 0);
    // The content mode depends on the way of construction: make() leaves scaleToFill, while the
    // frame and decoding paths set redraw.
    EXPECT_EQ(pastTheEnd.view->contentMode(), UIViewContentMode::scaleToFill);
}

TEST(SXPresetLoaderView, SettersAndAShorterList)
{
    Loader s({"A", "B", "C"}, 2);
    int redraws = s.view->displayRequestCount();
    // The label is a plain field, so assigning it requests no redraw; the two setters below
    // request one each.
    s.view->label = "Bank";
    EXPECT_EQ(s.view->displayRequestCount(), redraws);
    s.view->setBorderWidth(5);
    s.view->setTextColor(UIColor::blue());
    EXPECT_EQ(s.view->displayRequestCount(), redraws + 2);

    // Index 2 is past a list of one: "None" in red, the state as it was.
    s.view->presets = {"X"};
    EXPECT_EQ(s.texts(), (Names{"Bank", "None"}));
    EXPECT_TRUE(s.blockIs(SXLoaderViewStyle::noneRed()));
    EXPECT_TRUE(s.view->isPresetLoaded());
    EXPECT_EQ(s.view->currentIndex(), 2);

    s.view->presets = {};
    EXPECT_EQ(s.texts(), (Names{"Bank", "None"}));
    // Stepping has no valid index in an empty list, so the touch must be dropped before a name is
    // looked up.
    s.driver.tap(up);
    EXPECT_TRUE(s.sent.empty()) << "an empty list ignores touches";
}

TEST(SXPresetLoaderView, ThemeDefaultsFollowTheStylist)
{
    KitScreen s;
    EXPECT_EQ(SXLoaderViewStyle::defaultText(), UIColor::white());
    EXPECT_EQ(SXLoaderViewStyle::defaultBackground(), UIColor(0.7, 1));
    // The defaults are looked up from the current theme at each call, so the same functions now
    // give other colours.
    SXStylist::sharedInstance()->setTheme(SXTheme::basic);
    EXPECT_EQ(SXLoaderViewStyle::defaultText(), UIColor(0.3, 1));
    EXPECT_EQ(SXLoaderViewStyle::defaultBorder(), UIColor(0.3, 0.8));
    EXPECT_EQ(SXLoaderViewStyle::defaultBackground(), UIColor(0.8, 1));
}
