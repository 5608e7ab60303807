/*
 * Checks the value rules of the property control without a window: how an assigned value becomes
 * the stored value and the 0 to 1 position, and how it is printed. Assigning clamps to the range,
 * then snaps to the nearest discrete value, then works out the position. Construction and range
 * changes skip the first two steps, so value and position can lie outside the usual limits until
 * the next assignment.
 */
#include "KitTestSupport.hpp"

#include "Platform/Foundation/Log.hpp"
#include "SonorixUI/Controls/SXPropertyControl.hpp"

#include <cmath>
#include <set>

namespace {
std::shared_ptr<SXPropertyControl> control(double value = 0, SXClosedRange<double> range = {0, 1},
                                           double taper = 1, const std::string &format = "%0.3f")
{
    return SXPropertyControl::make("Level", value, range, taper, format, CGRect::make(0, 0, 100, 40), {});
}

int countContaining(const LogCapture &log, const std::string &text)
{
    int n = 0;
    for (const auto &m : log.messages()) {
        n += m.find(text) != std::string::npos;
    }
    return n;
}
} // namespace

TEST(SXPropertyControl, UpdateRuleClampsSnapsAndNormalises)
{
    // The position is the value's share of the range to the power 1 / taper: 0.25 with taper 2
    // gives 0.5. Snapping comes after clamping, so the lone discrete value 2 wins over the range's
    // end at 1, and the position becomes 2 as well. In the tie, 0.25 is equally far from 0 and
    // 0.5.
    struct Case {
        const char *what;
        SXClosedRange<double> range;
        double taper;
        std::vector<double> discrete;
        double assign, value, val;
    } cases[] = {
        {"above the range", {0, 1}, 1, {}, 5, 1, 1},
        {"below the range", {0, 1}, 1, {}, -2, 0, 0},
        {"taper 2", {0, 1}, 2, {}, 0.25, 0.25, 0.5},
        {"nearest discrete", {0, 1}, 1, {0, 0.5, 1}, 0.3, 0.5, 0.5},
        {"a tie goes to the earlier", {0, 1}, 1, {0, 0.5, 1}, 0.25, 0, 0},
        {"a discrete value outside the range", {0, 1}, 1, {2}, 0.4, 2, 2},
    };
    for (const auto &c : cases) {
        auto k = control(0, c.range, c.taper);
        k->setDiscreteValues(c.discrete);
        // The count is taken after the set-up calls, so a rise can only come from setValue.
        int redraws = k->displayRequestCount();
        k->setValue(c.assign);
        EXPECT_DOUBLE_EQ(k->value(), c.value) << c.what;
        EXPECT_DOUBLE_EQ(k->val(), c.val) << c.what;
        EXPECT_GT(k->displayRequestCount(), redraws) << c.what;
    }
}

TEST(SXPropertyControl, ConstructionAndRangeChangesDoNotClamp)
{
    auto made = control(1.7);
    EXPECT_EQ(made->initialValue(), 1.7);
    EXPECT_EQ(made->value(), 1.7) << "stored as given";
    EXPECT_DOUBLE_EQ(made->val(), 1.7);

    auto k = control(0);
    k->setValue(5);
    k->setValue(0.5);
    k->setRange({0, 10});
    k->setValue(5);
    // The 5 is now below the range and stays, so the position is (5 - 6) / (10 - 6) = -0.25.
    k->setRange({6, 10});
    EXPECT_EQ(k->value(), 5);
    EXPECT_DOUBLE_EQ(k->val(), -0.25);
    EXPECT_EQ(k->initialValue(), 0);
}

TEST(SXPropertyControl, RandomizeStaysInTheRangeSnapsAndCallsNothingBack)
{
    int calls = 0;
    auto k = SXPropertyControl::make("Level", 0, {0, 1}, 1, "%0.3f", CGRect::make(0, 0, 10, 10),
                                     [&](double) { ++calls; });
    k->setDiscreteValues({0, 1});
    std::set<double> seen;
    for (int i = 0; i < 64; ++i) {
        seen.insert(k->randomize());
    }
    EXPECT_TRUE(std::includes(std::set<double>{0, 1}.begin(), std::set<double>{0, 1}.end(), seen.begin(),
                              seen.end()));
    k->setDiscreteValues({});
    // A range that holds neither 0 nor the starting value shows that the draw is shifted and
    // scaled to the range. The upper end itself is excluded.
    k->setRange({-3, -2});
    double r = k->randomize();
    EXPECT_GE(r, -3);
    EXPECT_LT(r, -2);
    EXPECT_EQ(calls, 0);
}

TEST(SXPropertyControl, EndingWithNoTouchesKeepsDragging)
{
    auto k = control();
    k->setIsDragging(true);
    // An empty set must not count as a finger lifted, so only the second call, which carries a
    // touch, stops the drag.
    k->touchesEnded(UITouchSet{}, nullptr);
    EXPECT_TRUE(k->isDragging());
    k->touchesEnded(UITouchSet{UITouch::make(k, {1, 1})}, nullptr);
    EXPECT_FALSE(k->isDragging());
}

TEST(SXPropertyControl, FormatsThatDoNotTakeOneNumberPrintTheDefaultAndLogOnce)
{
    // A format passes if it consumes exactly one double. "%d" and "%s" expect other types, "%*f"
    // also takes an int for the width, "%Lf" wants a long double and "%n" writes through a
    // pointer, so handing them a double would be undefined. In "%5.1f" the 0.25 is an exact tie,
    // which rounds to the even 0.2 and is padded to five characters.
    struct Case {
        std::string format, text;
        bool warns;
    } cases[] = {
        {"%0.3f", "0.250", false},
        {"%5.1f dB", "  0.2 dB", false},
        {"%e", "2.500000e-01", false},
        {"100%% %.0f", "100% 0", false},
        {"", "", false},
        {"%d", "0.250", true},
        {"%s", "0.250", true},
        {"%f %f", "0.250", true},
        {"%n", "0.250", true},
        {"%*f", "0.250", true},
        {"%Lf", "0.250", true},
        {"%", "0.250", true},
    };
    for (const auto &c : cases) {
        LogCapture log;
        auto k = control(0.25, {0, 1}, 1, c.format);
        EXPECT_EQ(k->valueText(), c.text) << c.format;
        // Printing again checks that the warning is logged once per control, not once per call.
        EXPECT_EQ(k->valueText(), c.text) << c.format;
        EXPECT_EQ(countContaining(log, "does not take one number"), c.warns ? 1 : 0) << c.format;
    }
}
