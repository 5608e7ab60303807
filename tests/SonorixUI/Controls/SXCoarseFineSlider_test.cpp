/*
 * Drives a control made of two steppers, a slider and a label, then the tweaker, which adds a
 * nudger, and checks that one value stays shared between the parts. A change made by touch in one
 * part is called back once and copied to the others, while changes made in code move the parts
 * silently. The label and the nudger lag behind: the label is read after the main queue has run,
 * and the nudger moves on timer ticks. Tests therefore drain the queue or tick before they look.
 */
#include "KitTestSupport.hpp"

#include "Platform/Foundation/Log.hpp"
#include "SonorixUI/Controls/SXCoarseFineSlider.hpp"
#include "SonorixUI/Controls/SXTweaker.hpp"

namespace {
// Records what a composite calls back. It is a template so that the tweaker runs through the same
// recorder, and the window in the base class exists before the composite's initialiser shows it
// there.
template <class T = SXCoarseFineSlider> struct CompositeScreen : KitScreen {
    std::vector<double> values;
    int began = 0, ended = 0;
    std::shared_ptr<T> composite = show(UIView::make<T>(CGRect::make(0, 0, 480, 240)));
    CompositeScreen()
    {
        composite->callback = [this](double v) { values.push_back(v); };
        composite->touchBeganCallback = [this] { ++began; };
        composite->touchEndedCallback = [this] { ++ended; };
    }
    void tap(const std::shared_ptr<SXButton> &button) { driver.tap(centreOf(*button)); }
};

bool logged(const LogCapture &log, const std::string &text)
{
    for (const auto &m : log.messages()) {
        if (m.find(text) != std::string::npos) {
            return true;
        }
    }
    return false;
}
} // namespace

TEST(SXCoarseFineSlider, EachControlReportsAndBringsTheOthersAlong)
{
    CompositeScreen s;
    auto &c = s.composite;
    EXPECT_EQ(c->minimum(), -2);
    EXPECT_EQ(c->maximum(), 2);
    EXPECT_EQ(c->coarseStepper->increment, 1);
    EXPECT_EQ(c->fineStepper->increment, 0.1);
    s.tap(c->coarseStepper->plusButton);
    // The value starts at 1, so the first tap gives 2. The second would give 3 and is held at the
    // maximum, yet it still calls back, which is why 2 is listed twice.
    s.tap(c->coarseStepper->plusButton);
    EXPECT_EQ(s.values, (std::vector<double>{2, 2}));
    s.tap(c->fineStepper->minusButton);
    EXPECT_DOUBLE_EQ(c->currentValue(), 1.9);
    EXPECT_DOUBLE_EQ(c->coarseStepper->currentValue(), 1.9);
    EXPECT_DOUBLE_EQ(c->slider->value(), 1.9);
    EXPECT_EQ(s.began, 3);
    EXPECT_EQ(s.ended, 3);
    DispatchQueue::runMainUntilIdle();
    EXPECT_EQ(c->valueLabel->text, "1.900");

    // The slider's own touch: the value reaches both steppers.
    s.values.clear();
    CGRect bar = c->slider->convert(c->slider->bounds(), nullptr);
    // 11.5 points in from the slider's left end is where its handle rests at the lowest value, so
    // this touch means -2 whatever width layout gave the slider.
    auto id = s.driver.begin({{bar.minX() + 11.5, bar.midY()}});
    s.driver.end(id);
    EXPECT_EQ(s.values, (std::vector<double>{-2}));
    EXPECT_EQ(c->fineStepper->currentValue(), -2);
    EXPECT_EQ(c->coarseStepper->currentValue(), -2);
    writeSnapshot(*c, "coarse-fine");
}

TEST(SXCoarseFineSlider, ResetAndBoundsMoveControlsWithoutCallingBack)
{
    CompositeScreen s;
    auto &c = s.composite;
    c->reset(0.5);
    EXPECT_EQ(c->currentValue(), 0.5);
    EXPECT_EQ(c->coarseStepper->currentValue(), 0.5);
    EXPECT_EQ(c->fineStepper->currentValue(), 0.5);
    EXPECT_EQ(c->slider->value(), 0.5);

    c->reset(-1.5);
    c->setMinimum(-1);
    EXPECT_EQ(c->slider->value(), -1.5);
    // The range moved under the value without clamping it, so the position is (-1.5 + 1) / (2 +
    // 1), about -0.17, until the next layout.
    EXPECT_LT(c->slider->val(), 0);
    EXPECT_EQ(c->coarseStepper->minimum, -1);
    c->setNeedsLayout();
    c->layoutIfNeeded();
    EXPECT_EQ(c->slider->value(), -1) << "layout pushes the value into the slider, which clamps";
    EXPECT_EQ(c->currentValue(), -1.5);

    // Bounds out of order leave the slider's range as it was.
    c->setMinimum(3);
    EXPECT_EQ(c->slider->range(), (SXClosedRange<double>{-1, 2}));
    EXPECT_EQ(c->fineStepper->minimum, 3);
    c->setNeedsLayout();
    c->layoutIfNeeded();
    c->setCoarseIncrement(0.5);
    EXPECT_EQ(c->coarseStepper->increment, 0.5);
    EXPECT_TRUE(s.values.empty());
}

TEST(SXCoarseFineSlider, LabelFormatsThatDoNotTakeOneNumberPrintTheDefault)
{
    for (const char *format : {"%d", "%s", "%f %f"}) {
        LogCapture log;
        CompositeScreen s;
        s.composite->stringFormat = format;
        // Two values are set so that the count below proves one warning for the format, not one
        // for each printing.
        s.composite->setCurrentValue(1.25);
        s.composite->setCurrentValue(1.5);
        DispatchQueue::runMainUntilIdle();
        EXPECT_EQ(s.composite->valueLabel->text, "1.500") << format;
        int warnings = 0;
        for (const auto &m : log.messages()) {
            warnings += m.find("does not take one number") != std::string::npos;
        }
        EXPECT_EQ(warnings, 1) << format;
    }
}

TEST(SXCoarseFineSlider, DefaultCallbackLogs)
{
    LogCapture log;
    // A plain KitScreen is used because CompositeScreen would replace the default callback under
    // test. The tap adds 0.1 to the starting 1.
    KitScreen s;
    auto c = s.show(UIView::make<SXCoarseFineSlider>(CGRect::make(0, 0, 480, 240)));
    s.driver.tap(centreOf(*c->fineStepper->plusButton));
    EXPECT_TRUE(logged(log, "Course fine slider: 1.1"));
}

TEST(SXTweaker, ReportsOnlyNewValuesInsideTheBounds)
{
    CompositeScreen<SXTweaker> s;
    auto &t = s.composite;
    EXPECT_EQ(t->name, "Tweaker");
    DispatchQueue::runMainUntilIdle();
    KitScreen::tick(3);
    EXPECT_TRUE(s.values.empty()) << "nothing at set-up";

    s.tap(t->coarseStepper->plusButton);
    // The ticks let the nudger settle on its new rest, and a repeat of 1.01 from it would show up
    // in the list. Its bounds moved by the same 0.01 as the value, from -2 and 2.
    KitScreen::tick(3);
    EXPECT_EQ(s.values, (std::vector<double>{1.01})) << "reported once";
    EXPECT_NEAR(t->nudger->minimum, -1.99, 1e-12);
    EXPECT_NEAR(t->nudger->maximum, 2.01, 1e-12);

    // Nudged up and let go: the value glides back, each step reported once.
    s.values.clear();
    auto id = s.driver.begin({centreOf(*t->nudger->plusButton)});
    KitScreen::tick(2);
    s.driver.end(id);
    KitScreen::tick(20);
    ASSERT_FALSE(s.values.empty());
    EXPECT_GT(s.values.front(), 1.01);
    EXPECT_DOUBLE_EQ(s.values.back(), 1.01);
    EXPECT_DOUBLE_EQ(t->currentValue(), 1.01);

    s.values.clear();
    t->reset(2);
    KitScreen::tick(3);
    // The value rests on the upper bound, so each push up lands outside it and is dropped. The 40
    // ticks give the glide time to come back to 2, which is not new and so is not reported either.
    id = s.driver.begin({centreOf(*t->nudger->plusButton)});
    KitScreen::tick(10);
    s.driver.end(id);
    KitScreen::tick(40);
    EXPECT_TRUE(s.values.empty()) << "nothing above 2, nothing for the settled value";
    EXPECT_EQ(t->currentValue(), 2);
    writeSnapshot(*t, "tweaker");
}

TEST(SXTweaker, DecodedAndFrameMadeHaveAllFourControls)
{
    KitScreen s;
    auto framed = UIView::make<SXTweaker>(CGRect::make(0, 0, 480, 240));
    auto decoded = UIView::decode<SXTweaker>(NSCoder{CGRect::make(0, 0, 480, 240), {}});
    for (const auto &t : {framed, decoded}) {
        EXPECT_EQ(t->name, "Tweaker");
        ASSERT_TRUE(t->coarseStepper && t->fineStepper && t->nudger && t->slider);
        // The row holds three of the four controls, so its count differs from the number of
        // controls checked above.
        EXPECT_EQ(t->buttons->arrangedSubviews().size(), 3u);
        EXPECT_EQ(t->coarseStepper->increment, 0.01);
        EXPECT_EQ(t->fineStepper->increment, 0.001);
        EXPECT_EQ(t->nudger->increment, 0.0666);
        EXPECT_FALSE(t->nudger->linear);
    }
}
