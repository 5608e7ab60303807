/*
 * Steps a nudger's timer by hand and checks the values it calls back. Holding a button moves the
 * value away from its rest a step per tick, up to a bound, and letting go brings it back along the
 * same steps. A tick that changes nothing calls nothing back, so expected lists hold one entry per
 * change, not one per tick. The clock moves only through tick(), which makes the lists exact.
 */
#include "KitTestSupport.hpp"

#include "SonorixUI/Controls/SXNudger.hpp"

namespace {
struct NudgerScreen : KitScreen {
    std::vector<double> values;
    int began = 0, ended = 0;
    std::shared_ptr<SXNudger> nudger;
    explicit NudgerScreen(double increment = 0.1, bool linear = true)
    {
        nudger = show(SXNudger::make("Nudge", 0.5, 0, 1, increment, CGRect::make(0, 0, 200, 100), true,
                                     [this](double v) { values.push_back(v); }));
        nudger->linear = linear;
        nudger->touchBeganCallback = [this] { ++began; };
        nudger->touchEndedCallback = [this] { ++ended; };
        DispatchQueue::runMainUntilIdle();
        // The first tick reports the resting 0.5. It is taken and cleared here, or each recorded
        // list would begin with it.
        tick();
        values.clear();
    }
    /// Holds "+" for `held` ticks, then lets go for `after` ticks.
    void holdPlus(int held, int after)
    {
        auto id = driver.begin({centreOf(*nudger->plusButton)});
        tick(held);
        driver.end(id);
        tick(after);
    }
};

void expectValues(const std::vector<double> &got, const std::vector<double> &want)
{
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        EXPECT_NEAR(got[i], want[i], 1e-12) << i;
    }
}
} // namespace

TEST(SXNudger, FirstTickReportsTheRestingValueOnce)
{
    KitScreen s;
    std::vector<double> values;
    auto nudger = SXNudger::make("Nudge", 0.5, 0, 1, 0.1, CGRect::make(0, 0, 200, 100), true,
                                 [&](double v) { values.push_back(v); });
    KitScreen::tick(5);
    EXPECT_EQ(values, (std::vector<double>{0.5}));
    ASSERT_TRUE(nudger->animationTimer);
    EXPECT_DOUBLE_EQ(nudger->animationTimer->timeInterval(), 0.02);
}

TEST(SXNudger, HeldValueGrowsTickByTickAndGlidesBack)
{
    // Seven ticks are more than the five steps of 0.1 from 0.5 to 1, so the spare ones add no
    // entry. The quadratic offset after n steps is 0.1 * n * n / 5: 0.02, 0.08, 0.18, 0.32, 0.5.
    // With 0.3 a second step would give 1.1, outside the range, so the value waits at 0.8.
    struct Case {
        bool linear;
        double increment;
        std::vector<double> want;
    } cases[] = {
        {true, 0.1, {0.6, 0.7, 0.8, 0.9, 1.0, 0.9, 0.8, 0.7, 0.6, 0.5}},
        {false, 0.1, {0.52, 0.58, 0.68, 0.82, 1.0, 0.82, 0.68, 0.58, 0.52, 0.5}},
        {true, 0.3, {0.8, 0.5}},
        {false, 0.3, {0.8, 0.5}},
    };
    for (const auto &c : cases) {
        NudgerScreen s(c.increment, c.linear);
        s.holdPlus(7, 7);
        SCOPED_TRACE(std::string(c.linear ? "linear " : "quadratic ") + std::to_string(c.increment));
        expectValues(s.values, c.want);
        EXPECT_EQ(s.began, 1) << "once per press";
        EXPECT_EQ(s.ended, 1) << "once per release";
    }
}

TEST(SXNudger, MinusPushesDownAndBothTogetherCancel)
{
    NudgerScreen s;
    auto ids = s.driver.begin({centreOf(*s.nudger->minusButton)});
    KitScreen::tick(2);
    expectValues(s.values, {0.4, 0.3});
    auto plus = s.driver.begin({centreOf(*s.nudger->plusButton)});
    KitScreen::tick(2);
    // Minus has been held for four ticks and plus for two, so the offsets are -0.4 and +0.2. While
    // both are down they cancel tick by tick and the value stays at 0.3.
    EXPECT_NEAR(s.nudger->currentValue(), 0.5 + 0.2 - 0.4, 1e-12);
    s.driver.end({ids[0], plus[0]});
}

TEST(SXNudger, SetStableShiftsRestAndRange)
{
    NudgerScreen s;
    // Both bounds move by the same 0.25 as the rest, so the range keeps its width of 1 and the
    // rest its place in the middle.
    s.nudger->setStable(0.75);
    EXPECT_EQ(s.nudger->originalValue, 0.75);
    EXPECT_EQ(s.nudger->minimum, 0.25);
    EXPECT_EQ(s.nudger->maximum, 1.25);
    KitScreen::tick();
    EXPECT_EQ(s.values, (std::vector<double>{0.75}));
    KitScreen::tick();
    EXPECT_EQ(s.values.size(), 1u);
}

TEST(SXNudger, ZeroIncrementPressSetsTheBoundUntilRelease)
{
    NudgerScreen s(0);
    // With no step to take, the press itself jumps to the bound and the release jumps back to 0.5,
    // and neither is called back.
    auto id = s.driver.begin({centreOf(*s.nudger->plusButton)});
    KitScreen::tick(3);
    EXPECT_EQ(s.nudger->currentValue(), 1) << "ticks leave the bound alone";
    s.driver.end(id);
    KitScreen::tick(3);
    EXPECT_EQ(s.nudger->currentValue(), 0.5);
    EXPECT_TRUE(s.values.empty());
}

TEST(SXNudger, ADroppedNudgerStopsTicking)
{
    KitScreen s;
    int calls = 0;
    auto nudger =
        SXNudger::make("Nudge", 0.5, 0, 1, 0.1, CGRect::make(0, 0, 200, 100), true, [&](double) { ++calls; });
    KitScreen::tick(2);
    ASSERT_EQ(calls, 1);
    // Holding the timer does not hold the nudger, so the timer can still be asked whether it is
    // valid after its nudger has gone.
    auto timer = nudger->animationTimer;
    std::weak_ptr<SXNudger> weak = nudger;
    nudger.reset();
    DispatchQueue::runMainUntilIdle();
    EXPECT_TRUE(weak.expired()) << "nothing holds it";
    EXPECT_FALSE(timer->isValid());
    KitScreen::tick(5);
    EXPECT_EQ(calls, 1);
}

TEST(SXNudger, FrameMadeHasNoButtonsAndNoTimer)
{
    KitScreen s;
    auto nudger = UIView::make<SXNudger>(CGRect::make(0, 0, 100, 50));
    KitScreen::tick(3);
    EXPECT_FALSE(nudger->plusButton);
    EXPECT_FALSE(nudger->animationTimer);
    auto decoded = UIView::decode<SXNudger>(NSCoder{CGRect::make(0, 0, 100, 50), {}});
    // A decoded nudger gets its buttons and timer by this call. One made from a frame alone has a
    // null plusButton, so centreOf(*plusButton) must not be used on it.
    decoded->awakeFromNib();
    KitScreen::tick();
    EXPECT_TRUE(decoded->plusButton);
    ASSERT_TRUE(decoded->animationTimer);
    EXPECT_TRUE(decoded->animationTimer->isValid());
    writeSnapshot(*decoded, "nudger-decoded");
}
