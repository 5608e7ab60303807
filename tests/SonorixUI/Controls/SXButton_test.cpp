/*
 * Presses buttons through the window's touch driver and checks what the press and release
 * callbacks see, which colours a button takes and which pixels its two styles paint. KitScreen
 * resets the shared stylist before and after each test, so the colour checks can count from the
 * start of its cycle. Making a button moves that cycle on, so the order of construction within a
 * test is part of what it checks.
 */
#include "KitTestSupport.hpp"

#include "SonorixUI/Controls/SXButton.hpp"

TEST(SXButton, CallbacksRunBeforeTheLookChanges)
{
    KitScreen s;
    std::vector<std::string> seen;
    auto note = [&](const char *what, SXButton &b) {
        // The state is read while the callback runs, so each entry shows whether the highlight and
        // the 0.98 scale came before or after it.
        seen.push_back(std::string(what) + (b.isHighlighted() ? " highlighted" : " normal") +
                       (b.transform().isIdentity() ? " identity" : " scaled"));
    };
    auto button = s.show(SXButton::make("Go", UIColor::green(), CGRect::make(10, 10, 120, 40),
                                        [&](SXButton &b) { note("down", b); }));
    button->setReleaseCallback([&](SXButton &b) { note("up", b); });
    auto id = s.driver.begin({{70, 30}});
    EXPECT_TRUE(button->isHighlighted());
    EXPECT_DOUBLE_EQ(button->transform().a, 0.98);
    EXPECT_DOUBLE_EQ(button->transform().d, 0.98);
    writeSnapshot(*button, "button-pressed");
    s.driver.end({id});
    EXPECT_EQ(seen, (std::vector<std::string>{"down normal identity", "up highlighted scaled"}));
    EXPECT_FALSE(button->isHighlighted());
    EXPECT_TRUE(button->transform().isIdentity());

    id = s.driver.begin({{70, 30}});
    s.driver.cancel({id});
    EXPECT_TRUE(button->isHighlighted()) << "a cancelled touch leaves it pressed";
}

TEST(SXButton, ColoursComeFromTheCycleAndDarkenBy11Percent)
{
    KitScreen s;
    auto framed = UIView::make<SXButton>(CGRect::make(0, 0, 50, 50));
    EXPECT_EQ(framed->color(), cycleColor(1));
    const CGColor h = framed->highlightedColor().cgColor();
    EXPECT_NEAR(h.red, cycleColor(1).cgColor().red - 0.11, 1e-12);

    int redraws = 0;
    // Though given red, this button uses up cycle entry 2, so the test's own read gets entry 3.
    // Its highlight is 1 - 0.11 = 0.89 in red and 0 - 0.11 = -0.11 in green and blue, not held at
    // zero.
    auto made = SXButton::make("A", UIColor::red(), CGRect::make(0, 0, 50, 50), {});
    EXPECT_EQ(SXStylist::sharedInstance()->nextColor(), cycleColor(3)) << "making it read the cycle too";
    const CGColor red = made->highlightedColor().cgColor();
    EXPECT_NEAR(red.red, 0.89, 1e-12);
    EXPECT_NEAR(red.green, -0.11, 1e-12);
    EXPECT_NEAR(red.blue, -0.11, 1e-12);
    EXPECT_TRUE(made->clipsToBounds());
    redraws = made->displayRequestCount();
    made->setFont(UIFont::systemFont(10));
    EXPECT_EQ(made->displayRequestCount(), redraws);
    made->setTitle("B");
    EXPECT_EQ(made->displayRequestCount(), redraws + 1);
}

TEST(SXButton, RoundStyleRoundsByHalfTheHeight)
{
    KitScreen s;
    // A point 4 points in from the corner lies inside a 3-point corner, outside a 20-point one.
    struct Case {
        SXButtonStyle style;
        bool cornerPainted;
        const char *name;
    } cases[] = {{SXButtonStyle::standard, true, "button-standard"},
                 {SXButtonStyle::round, false, "button-round"}};
    for (const auto &c : cases) {
        auto button = SXButton::make("Play", UIColor::blue(), CGRect::make(0, 0, 120, 40), {});
        button->setStyle(c.style);
        auto image = button->snapshot(2);
        // Pixel 8 at scale 2 is 4 points. From the centre (20, 20) of a 20-point corner that is
        // about 22.6 points away, hence unpainted.
        EXPECT_EQ(image->cgImage()->pixel(8, 8).a > 0, c.cornerPainted) << c.name;
        EXPECT_GT(image->cgImage()->pixel(120, 40).a, 0) << c.name;
        writeSnapshot(*button, c.name);
    }
}
