/*
 * Taps and drags the plain, channel and tempo steppers and checks the value stored, the value
 * reported and the text drawn. A touch on a half steps by one if the limit allows and reports
 * through the callback even when nothing changed. The tempo stepper adds a display that can be
 * dragged, with a knob position that maps 0 to 1 onto 60 to 360 bpm. A last test covers the lookup
 * of Rate from raw numbers.
 */
#include "TessalyPiano/Controls/Stepper.hpp"

#include "tests/TessalyPiano/Controls/ControlTestSupport.hpp"

using namespace controls_test;

namespace {
// Touch points in a 109 × 37 stepper; middle lies between the halves and hits neither.
constexpr CGPoint minus{18, 17}, plus{88, 17}, middle{52, 17};

// Returns the first text in drawing order. The "(none)" result keeps a view that draws no text
// apart from one that draws an empty string.
std::string drawnText(UIView &view)
{
    for (const auto &r : recordDrawing(view)) {
        if (r.kind == CGDrawKind::text) {
            return r.text;
        }
    }
    return "(none)";
}
} // namespace

// The limit is compared before the step and the result is not clamped. From 2.5 with minimum 0,
// three taps give 1.5, 0.5 and −0.5: 0.5 is still above 0, so the last step is made and ends below
// the minimum, shown as "0".
TEST(Stepper, TouchesStepWithinTheLimitsAndAlwaysReport)
{
    struct Case {
        const char *name;
        double min, max, start;
        std::vector<CGPoint> taps;
        std::vector<double> reports;
        std::string shown;
    } cases[] = {
        {"at the top", -2, 3, 3, {plus}, {3}, "3"},
        {"down from the top", -2, 3, 3, {minus}, {2}, "2"},
        {"neither half", -2, 3, 1, {middle}, {1}, "1"},
        {"at the bottom", -2, 3, -2, {minus}, {-2}, "-2"},
        {"non-whole walk", 0, 4, 2.5, {minus, minus, minus}, {1.5, 0.5, -0.5}, "0"},
    };
    for (const auto &c : cases) {
        Screen s;
        auto stepper = s.add<Stepper>(CGRect::make(0, 0, 109, 37));
        stepper->minValue = c.min;
        stepper->maxValue = c.max;
        stepper->setValue(c.start);
        std::vector<double> reports;
        // Set after the start value, so the list holds what the taps report and nothing else.
        stepper->callback = [&](double v) { reports.push_back(v); };
        for (CGPoint p : c.taps) {
            s.driver.tap(p);
        }
        EXPECT_EQ(reports, c.reports) << c.name;
        EXPECT_EQ(drawnText(*stepper), c.shown) << c.name;
    }
}

TEST(Stepper, PressedHalfShowsUntilTheTouchEnds)
{
    Screen s;
    auto stepper = s.add<Stepper>(CGRect::make(0, 0, 109, 37));
    auto t = s.driver.begin({plus});
    // valuePressed is 2 for the plus half, 1 for the minus half and 0 for neither.
    EXPECT_EQ(stepper->valuePressed, 2);
    s.driver.end(t);
    EXPECT_EQ(stepper->valuePressed, 0);
    t = s.driver.begin({minus});
    EXPECT_EQ(stepper->valuePressed, 1);
    s.driver.end(t);
    stepper->setValue(0);
    t = s.driver.begin({minus}); // at the minimum: nothing changes, the half stays unpressed
    EXPECT_EQ(stepper->valuePressed, 0);
    s.driver.end(t);
}

TEST(ChannelStepper, ShowsOmniAndNumbersInItsFixedFrame)
{
    struct Case {
        double value;
        std::string text;
    } cases[] = {{0, "∞"}, {1, "1"}, {16, "16"}};
    for (const auto &c : cases) {
        Screen s;
        auto stepper = s.add<ChannelStepper>(CGRect::make(0, 0, 300, 100));
        stepper->setValue(c.value);
        EXPECT_EQ(drawnText(*stepper), c.text);
        CGRect painted = CGRect::zero();
        for (const auto &r : recordDrawing(*stepper)) {
            // The zero rectangle stands for nothing painted yet, so the first record replaces it
            // instead of being joined to it. Device bounds are at scale 2, hence 2 · 109 and 2 ·
            // 37 below, with 2 pixels of slack.
            painted = painted == CGRect::zero() ? r.deviceBounds : painted.unionWith(r.deviceBounds);
        }
        EXPECT_LE(painted.maxX(), 2 * 109 + 2) << "drawn 109 × 37 whatever the view's size";
        EXPECT_LE(painted.maxY(), 2 * 37 + 2);
        if (c.value == 0) {
            snapshot(*stepper, "ChannelStepper");
        }
    }
}

// A decoded tempo stepper starts at 120 bpm but with its knob at 0.5, which would be 210 bpm. The
// two agree once a value is set: the tap gives 121 and (121 − 60) / 300 = 61 / 300.
TEST(TempoStepper, ArchivedStepperTapsAndDrags)
{
    Screen s;
    auto tempo = s.add<TempoStepper>(CGRect::make(0, 0, 82, 77));
    EXPECT_EQ(tempo->value(), 120);
    EXPECT_EQ(tempo->knobValue(), 0.5);
    EXPECT_EQ(tempo->text, "120.0");
    std::vector<double> reports;
    tempo->callback = [&](double v) { reports.push_back(v); };
    s.driver.tap({60, 50});
    EXPECT_EQ(reports, std::vector<double>{121});
    EXPECT_NEAR(tempo->knobValue(), 61.0 / 300, 1e-12);
    EXPECT_EQ(drawnText(*tempo), "121 bpm");
    snapshot(*tempo, "TempoStepper");
}

// A drag moves the knob by 0.005 per point, right and up both counting as more. The first move
// gives 0.5 + 0.05 + 0.05 = 0.6, so 60 + 0.6 · 300 = 240. Later moves are held at 360 and 60. The
// touch down reports the unchanged 120, and lifting the finger reports nothing.
TEST(TempoStepper, DragOfTheDisplayMovesTheTempo)
{
    Screen s;
    auto tempo = s.add<TempoStepper>(CGRect::make(0, 0, 82, 77));
    std::vector<double> reports;
    tempo->callback = [&](double v) { reports.push_back(v); };
    auto t = s.driver.begin({{40, 16}});
    s.driver.move(t[0], {50, 6}); // 10 right and 10 up from knob position 0.5 (210 bpm)
    EXPECT_EQ(tempo->value(), 240);
    s.driver.move(t[0], {400, 6});
    EXPECT_EQ(tempo->value(), 360);
    s.driver.move(t[0], {-400, 300});
    EXPECT_EQ(tempo->value(), 60);
    s.driver.end(t);
    EXPECT_EQ(reports, (std::vector<double>{120, 240, 360, 60}));
}

TEST(TempoStepper, AtTheMinimumAMinusTouchDrags)
{
    Screen s;
    auto tempo = s.add<TempoStepper>(CGRect::make(0, 0, 82, 77));
    tempo->setValue(60);
    std::vector<double> reports;
    tempo->callback = [&](double v) { reports.push_back(v); };
    auto t = s.driver.begin({{20, 50}});
    EXPECT_EQ(reports, std::vector<double>{60});
    EXPECT_EQ(tempo->valuePressed, 0);
    // Measured from the last drag start, (0, 0) here: +0.1 across, −0.05 down.
    s.driver.move(t[0], {20, 10});
    // The knob goes from 0 to 0.1 − 0.05 = 0.05, and 60 + 0.05 · 300 = 75.
    EXPECT_EQ(tempo->value(), 75);
}

// The stored tempo is rounded and clamped, but the knob position comes from the raw input: 400
// stores 360 with a knob of 340 / 300, and 10 stores 60 with a knob of −50 / 300.
TEST(TempoStepper, AssignmentClampsAndRounds)
{
    Screen s;
    auto tempo = s.add<TempoStepper>(CGRect::make(0, 0, 82, 77));
    struct Case {
        double in, stored;
    } cases[] = {{400, 360}, {99.5, 100}, {100.4, 100}, {10, 60}};
    for (const auto &c : cases) {
        tempo->setValue(c.in);
        EXPECT_EQ(tempo->value(), c.stored) << c.in;
        EXPECT_NEAR(tempo->knobValue(), (c.in - 60) / 300, 1e-12) << "the drag position is not clamped";
    }
}

TEST(TempoStepper, MadeInCodeKeepsTheStepperDefaults)
{
    Screen s;
    auto tempo = s.add<TempoStepper>(CGRect::make(0, 0, 109, 37), false);
    EXPECT_EQ(tempo->value(), 0);
    EXPECT_EQ(tempo->maxValue, 4);
    s.driver.tap(plus);
    EXPECT_EQ(tempo->value(), 1);
}

// Raw values 0 to 14 name a rate; the numbers just outside give an empty result, which must be
// checked before it is dereferenced.
TEST(Rate, FromRawValues)
{
    ASSERT_EQ(rate(8), Rate::quarterTriplet);
    EXPECT_EQ(description(*rate(8)), "1/4 triplet");
    EXPECT_EQ(description(*rate(0)), "8 bars");
    EXPECT_EQ(description(*rate(14)), "1/64 note");
    EXPECT_FALSE(rate(15));
    EXPECT_FALSE(rate(-1));
}
