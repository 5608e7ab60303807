/*
 * Drives a vertical pad with simulated touches and a hand-advanced clock, and checks the values
 * and completions it reports. In the pads tested a touch gives 1 − y / height, so the top is 1 and
 * the bottom 0. The callback receives values while a finger works the pad; the completion handler
 * receives the last value when the touch ends or a reset has finished. Delayed work runs on the
 * main queue, so the reset tests advance HostClock first and then drain the queue.
 */
#include "TessalyPiano/Controls/SXVerticalPad.hpp"

#include "tests/TessalyPiano/Controls/ControlTestSupport.hpp"

using namespace controls_test;

namespace {
struct Report {
    double value;
    bool a;
    bool b;
};

// The lambdas capture this, so a Pad must stay where it was built and not be copied or moved. The
// screen is declared before the pad because the pad's initialiser uses it.
struct Pad {
    Screen s;
    std::shared_ptr<SXVerticalPad> pad = s.add<SXVerticalPad>(CGRect::make(0, 0, 60, 100));
    std::vector<double> values;
    std::vector<Report> completions;
    Pad()
    {
        pad->callback = [this](double v) { values.push_back(v); };
        pad->completionHandler = [this](double v, bool a, bool b) { completions.push_back({v, a, b}); };
    }
};
} // namespace

TEST(SXVerticalPad, TouchSequenceReportsPositionsAndTheEnd)
{
    Pad p;
    auto t = p.s.driver.begin({{30, 25}});
    // A touch down reports twice: 1 − 25 / 100 = 0.75, then the same value plus 0.001. The marker
    // sits 6 points below the finger, at 25 + 6 = 31.
    ASSERT_EQ(p.values.size(), 2u);
    EXPECT_DOUBLE_EQ(p.values[0], 0.75);
    EXPECT_DOUBLE_EQ(p.values[1], 0.751);
    EXPECT_DOUBLE_EQ(p.pad->touchPointView()->center().y, 31);
    EXPECT_DOUBLE_EQ(p.pad->touchPointView()->center().x, 30);
    p.s.driver.move(t[0], {30, 90});
    EXPECT_DOUBLE_EQ(p.pad->verticalValue(), 0.1);
    EXPECT_EQ(p.values.size(), 3u) << "moves report once";
    for (CGFloat y : {0.0, 100.0, -20.0, 130.0}) {
        p.s.driver.move(t[0], {30, y});
    }
    EXPECT_DOUBLE_EQ(p.pad->verticalValue(), 0.1) << "moves onto or past the edges are ignored";
    EXPECT_EQ(p.values.size(), 3u);
    p.s.driver.end(t);
    ASSERT_EQ(p.completions.size(), 1u);
    EXPECT_DOUBLE_EQ(p.completions[0].value, 0.1);
    EXPECT_TRUE(p.completions[0].a);
    EXPECT_FALSE(p.completions[0].b);
}

// The edge check applies to moves, not to the first touch: y = 0 gives 1, and the second report of
// 1.001 goes past the range, so a receiver must cope with that.
TEST(SXVerticalPad, TouchAtTheTopEdgeReportsBeyondTheRange)
{
    Pad p;
    p.s.driver.begin({{30, 0}});
    ASSERT_EQ(p.values.size(), 2u);
    EXPECT_DOUBLE_EQ(p.values[0], 1);
    EXPECT_DOUBLE_EQ(p.values[1], 1.001);
}

TEST(SXVerticalPad, ResetReportsOnlyAfterItsAnimation)
{
    Pad p;
    p.pad->resetToPosition(0.5, 0.5);
    DispatchQueue::runMainUntilIdle();
    EXPECT_TRUE(p.completions.empty());
    EXPECT_DOUBLE_EQ(p.pad->touchPointView()->center().y, 56) << "the marker goes at once";
    // The two steps bracket a delay of 0.05 s: nothing has arrived at 0.049, and the completion is
    // there at 0.051. Both flags are true after a reset, while a finished touch gives true and
    // false.
    HostClock::advance(0.049);
    DispatchQueue::runMainUntilIdle();
    EXPECT_TRUE(p.completions.empty());
    HostClock::advance(0.002);
    DispatchQueue::runMainUntilIdle();
    ASSERT_EQ(p.completions.size(), 1u);
    EXPECT_DOUBLE_EQ(p.completions[0].value, 0.5);
    EXPECT_TRUE(p.completions[0].a && p.completions[0].b);
    EXPECT_DOUBLE_EQ(p.pad->y, 0.5);
    EXPECT_TRUE(p.values.empty()) << "a reset never calls the callback";
}

TEST(SXVerticalPad, ResetOfAPadThatIsGoneDoesNothing)
{
    Pad p;
    int calls = 0;
    p.pad->completionHandler = [&](double, bool, bool) { ++calls; };
    std::weak_ptr<SXVerticalPad> weak = p.pad;
    p.pad->resetToPosition(0.5, 0.5);
    // The view tree and the fixture each hold a reference, so both must go before the weak pointer
    // can expire.
    p.pad->removeFromSuperview();
    p.pad.reset();
    EXPECT_TRUE(weak.expired()) << "the pending completion must not keep the pad";
    HostClock::advance(0.1);
    DispatchQueue::runMainUntilIdle();
    EXPECT_EQ(calls, 0);
}

TEST(SXVerticalPad, ValueSetterClampsAndRangeRenormalises)
{
    Pad p;
    p.pad->setVerticalValue(2);
    EXPECT_DOUBLE_EQ(p.pad->verticalValue(), 1);
    EXPECT_DOUBLE_EQ(p.pad->y, 1);
    // The value 1 stays and its position is worked out again in the new range: 1 / 4 = 0.25.
    p.pad->setVerticalRange({0, 4});
    EXPECT_DOUBLE_EQ(p.pad->y, 0.25);
    EXPECT_TRUE(p.values.empty());
}

TEST(SXVerticalPad, MarkerOnlyOnTheLayoutPath)
{
    Screen s;
    auto decoded = s.add<SXVerticalPad>(CGRect::make(0, 0, 60, 200));
    ASSERT_TRUE(decoded->touchPointView());
    EXPECT_EQ(decoded->touchPointView()->center(), (CGPoint{30, 100}));
    EXPECT_EQ(decoded->touchPointView()->bounds().size, (CGSize{58, 58}));
    EXPECT_FALSE(decoded->touchPointView()->isOpaque());
    // Passing false makes the pad as code would, not as a decoded layout would, and such a pad has
    // no marker. The touch at y = 50 of 200 reports 0.75 and then 0.751, which is the one kept in
    // last.
    auto coded = s.add<SXVerticalPad>(CGRect::make(100, 0, 60, 200), false);
    EXPECT_FALSE(coded->touchPointView());
    double last = -1;
    coded->callback = [&](double v) { last = v; };
    s.driver.begin({{130, 50}});
    EXPECT_DOUBLE_EQ(last, 0.751) << "a pad made in code still reports";
    snapshot(*decoded, "SXVerticalPad");
}
