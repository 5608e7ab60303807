/*
 * Checks the shared stylist's theme colours and colour cycle, and the lightenedColor helper. The
 * stylist is one instance whose theme and counter persist between calls, so the order of reads
 * within a test matters, and resetForTesting brings both back to their start.
 */
#include "KitTestSupport.hpp"

#include "SonorixUI/Controls/UIColor+SonorixUI.hpp"

TEST(SXStylist, StartsMidnightWithItsColoursPerTheme)
{
    KitScreen screen;
    auto &stylist = SXStylist::sharedInstance();
    EXPECT_EQ(stylist, SXStylist::sharedInstance()) << "one instance";
    EXPECT_EQ(stylist->theme(), SXTheme::midnight);
    // Divided in float and then widened, which keeps the float rounding; 26 / 255.0 in double
    // would give a slightly different number.
    const double grey = static_cast<float>(26.0f / 255.0f);
    struct Case {
        SXTheme theme;
        UIColor background, font;
    } cases[] = {
        {SXTheme::basic, UIColor::white(), UIColor::black()},
        {SXTheme::midnight, UIColor(grey, grey, grey, 1), UIColor::white()},
    };
    for (const auto &c : cases) {
        stylist->setTheme(c.theme);
        EXPECT_EQ(stylist->bgColor(), c.background) << static_cast<int>(c.theme);
        EXPECT_EQ(stylist->fontColor(), c.font) << static_cast<int>(c.theme);
    }
    EXPECT_EQ(stylist->colorForTrueValue(), UIColor(35 / 255.0, 206 / 255.0, 92 / 255.0, 1));
    EXPECT_EQ(stylist->colorForFalseValue(), UIColor(1, 22 / 255.0, 22 / 255.0, 1));
}

TEST(SXStylist, NextColorAdvancesFirstWithOneCounterAcrossThemes)
{
    KitScreen screen;
    auto &stylist = SXStylist::sharedInstance();
    // Theme switched half-way: the counter carries on.
    const struct {
        SXTheme theme;
        int index;
    } reads[] = {{SXTheme::midnight, 1}, {SXTheme::midnight, 2}, {SXTheme::basic, 3},
                 {SXTheme::basic, 4},    {SXTheme::midnight, 0}, {SXTheme::basic, 1}};
    for (const auto &r : reads) {
        stylist->setTheme(r.theme);
        EXPECT_EQ(stylist->nextColor(), cycleColor(r.index)) << r.index;
    }
    // The theme is basic and the counter at 1 here; without the reset the next colour would be 2.
    stylist->resetForTesting();
    EXPECT_EQ(stylist->theme(), SXTheme::midnight);
    EXPECT_EQ(stylist->nextColor(), cycleColor(1));
}

TEST(LightenedColor, MovesEachComponentCappedAtOneWithNoFloor)
{
    // percent / 100 is added to red, green and blue: 0.95 + 0.10 is cut to 1, while 0 − 0.11 stays
    // at −0.11. Alpha is left alone.
    struct Case {
        UIColor color;
        CGFloat percent;
        CGColor want;
    } cases[] = {
        {UIColor(0.95, 0.5, 0, 0.7), 10, {1, 0.6, 0.1, 0.7}},
        {UIColor::red(), -11, {0.89, -0.11, -0.11, 1}},
        {UIColor(0.5, 1), 0, {0.5, 0.5, 0.5, 1}},
    };
    for (const auto &c : cases) {
        auto got = lightenedColor(c.color, c.percent);
        ASSERT_TRUE(got.has_value());
        const CGColor &g = got->cgColor();
        EXPECT_NEAR(g.red, c.want.red, 1e-12);
        EXPECT_NEAR(g.green, c.want.green, 1e-12);
        EXPECT_NEAR(g.blue, c.want.blue, 1e-12);
        EXPECT_EQ(g.alpha, c.want.alpha);
    }
}
