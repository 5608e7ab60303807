/*
 * Drives a stepper with simulated taps and checks the value, callback and label text that come
 * out. StepperScreen shows a stepper from 0 to 1 in steps of 0.1 and records what it reports, so a
 * test taps first and then compares the record. Other tests build steppers directly to look at
 * their subviews and at the colours they take from the shared stylist.
 */
#include "KitTestSupport.hpp"

#include "Platform/Foundation/Log.hpp"
#include "SonorixUI/Controls/SXStepper.hpp"

namespace {
struct StepperScreen : KitScreen {
    std::vector<double> values;
    int began = 0, ended = 0;
    std::shared_ptr<SXStepper> stepper;
    explicit StepperScreen(double value = 0.5)
    {
        // The callbacks capture this, so a StepperScreen must stay at the address where it was
        // built.
        stepper = show(SXStepper::make("Gain", value, 0, 1, 0.1, CGRect::make(0, 0, 200, 100), true,
                                       [this](double v) { values.push_back(v); }));
        stepper->touchBeganCallback = [this] { ++began; };
        stepper->touchEndedCallback = [this] { ++ended; };
    }
    void plus() { driver.tap(centreOf(*stepper->plusButton)); }
    void minus() { driver.tap(centreOf(*stepper->minusButton)); }
};
} // namespace

TEST(SXStepper, PlusStepsUpToTheMaximumAndCallsBackOnEveryPress)
{
    StepperScreen s;
    for (int i = 0; i < 5; ++i) {
        s.plus();
    }
    // Draining the main queue lets any queued label refresh finish before the text is read.
    DispatchQueue::runMainUntilIdle();
    EXPECT_EQ(s.stepper->valueLabel->text, "1.000") << "the refresh prints three decimals";
    s.stepper->setNeedsLayout();
    s.stepper->layoutIfNeeded();
    EXPECT_EQ(s.stepper->valueLabel->text, "0.9999999999999999") << "layout prints the default text";
    writeSnapshot(*s.stepper, "stepper");
    s.plus();
    s.plus();
    // Five steps from 0.5 gather rounding and stop just short of 1, so the sixth press is cut to
    // 1.0 and the seventh reports 1.0 again.
    EXPECT_EQ(s.values, (std::vector<double>{0.6, 0.7, 0.7999999999999999, 0.8999999999999999,
                                             0.9999999999999999, 1.0, 1.0}));
    EXPECT_EQ(s.began, 7);
    EXPECT_EQ(s.ended, 7);
}

TEST(SXStepper, EachButtonLooksOnlyAtItsOwnBound)
{
    // Plus checks the maximum and minus the minimum: 1.5 − 0.1 stays at 1.4 although that is above
    // 1, while 1.5 + 0.1 is cut to 1. setCurrentValue accepts the out-of-range start and adds no
    // entry to values.
    struct Case {
        double start;
        bool plus;
        double after;
    } cases[] = {
        {1.5, true, 1.0}, {1.5, false, 1.4}, {-0.5, false, 0}, {-0.5, true, -0.4}, {0.95, true, 1.0}};
    for (const auto &c : cases) {
        StepperScreen s;
        s.stepper->setCurrentValue(c.start);
        c.plus ? s.plus() : s.minus();
        EXPECT_NEAR(s.stepper->currentValue(), c.after, 1e-15) << c.start << (c.plus ? " +" : " -");
        EXPECT_EQ(s.values.size(), 1u);
    }
    StepperScreen still;
    // A zero increment leaves 0.5 in place, yet both presses still call back.
    still.stepper->increment = 0;
    still.plus();
    still.minus();
    EXPECT_EQ(still.values, (std::vector<double>{0.5, 0.5}));
    EXPECT_EQ(still.began, 2);
}

TEST(SXStepper, ButtonColoursSkipOneInTheCycle)
{
    KitScreen s;
    auto stepper = SXStepper::make("Gain", 0.5, 0, 1, 0.1, CGRect::make(0, 0, 200, 100), true, {});
    EXPECT_EQ(stepper->plusButton->color(), cycleColor(1));
    EXPECT_EQ(stepper->minusButton->color(), cycleColor(3));
    // Building the stepper left the shared counter at 4, so the next read wraps round the five
    // colours to 0.
    EXPECT_EQ(SXStylist::sharedInstance()->nextColor(), cycleColor(0));
}

TEST(SXStepper, WhichSubviewsEachWayOfMakingHas)
{
    KitScreen s;
    auto hidden = SXStepper::make("Gain", 0.5, 0, 1, 0.1, CGRect::make(0, 0, 200, 100), false, {});
    ASSERT_TRUE(hidden->valueLabel);
    EXPECT_EQ(hidden->valueLabel->superview(), nullptr) << "made but not shown";
    EXPECT_EQ(hidden->subviews().size(), 2u);

    auto decoded = UIView::decode<SXStepper>(NSCoder{CGRect::make(0, 0, 200, 100), {}});
    ASSERT_TRUE(decoded->label && decoded->valueLabel && decoded->plusButton);
    EXPECT_EQ(decoded->label->superview(), nullptr);
    EXPECT_EQ(decoded->valueLabel->superview(), nullptr);
    ASSERT_EQ(decoded->subviews().size(), 1u);
    EXPECT_EQ(decoded->subviews()[0], decoded->buttons);

    auto bare = s.show(UIView::make<SXStepper>(CGRect::make(0, 0, 200, 100)));
    EXPECT_TRUE(bare->subviews().empty());
    bare->setNeedsLayout();
    bare->layoutIfNeeded();
    recordDrawing(*bare);
}

TEST(SXStepper, DefaultCallbackLogsTheValue)
{
    LogCapture log;
    StepperScreen s;
    // A default-constructed stepper supplies the built-in callback, which replaces the recording
    // one set by StepperScreen.
    s.stepper->callback = SXStepper().callback;
    s.plus();
    bool found = false;
    for (const auto &m : log.messages()) {
        found |= m.find("SXStepper callback: 0.6") != std::string::npos;
    }
    EXPECT_TRUE(found);
}
