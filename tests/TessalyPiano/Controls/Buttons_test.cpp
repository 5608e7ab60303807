/*
 * Taps buttons, toggles and pickers and drags a slider, then compares values, callback reports,
 * selection and colours. A typical test adds a control to a Screen, hooks its callback to a
 * vector, sends touches through the driver in window coordinates and reads both the vector and the
 * control. Where a point lies outside the control, or the control must have no other owner,
 * touchesBegan is called directly instead. The clock stands still unless a test advances it, which
 * some do between taps on the same spot.
 */
#include "TessalyPiano/Controls/Buttons.hpp"
#include "TessalyPiano/Controls/Pickers.hpp"
#include "TessalyPiano/Controls/ToggleSwitchKestrin.hpp"

#include "tests/TessalyPiano/Controls/ControlTestSupport.hpp"

#include <numbers>

using namespace controls_test;

namespace {
// A view without a background gives components of -1, which match none of the rgb() colours used
// here, so a missing colour fails the comparison instead of dereferencing null.
CGColor background(const UIView &v) { return v.backgroundColor() ? v.backgroundColor()->cgColor() : CGColor{-1, -1, -1, -1}; }
} // namespace

TEST(NavButton, TapsToggleValueSelectionAndBackground)
{
    Screen s;
    auto button = s.add<NavButton>(CGRect::make(0, 0, 80, 30));
    EXPECT_EQ(button->layer()->cornerRadius, 4);
    EXPECT_TRUE(button->clipsToBounds());
    std::vector<double> reports;
    button->callback = [&](double v) { reports.push_back(v); };
    struct Step {
        double value;
        bool selected;
        CGColor back;
    } steps[] = {{1, true, rgb(70, 70, 75)}, {0, false, rgb(40, 40, 40)}};
    int actions = 0;
    // Registered for all control events, so an action sent for whichever of them would raise the
    // count.
    button->addTarget([&](UIControl &) { ++actions; }, {UIControlEvents::allEvents});
    for (const auto &st : steps) {
        s.driver.tap({40, 15});
        EXPECT_EQ(button->value, st.value);
        EXPECT_EQ(button->isSelected(), st.selected);
        EXPECT_TRUE(sameColor(background(*button), st.back));
    }
    EXPECT_EQ(reports, (std::vector<double>{1, 0}));
    EXPECT_EQ(actions, 0) << "owners act through the callback alone";
    button->setSelected(true); // the colour follows the value, not the flag
    EXPECT_TRUE(sameColor(background(*button), rgb(40, 40, 40)));
}

TEST(TopNavButton, TabGroupKeepsOneSelected)
{
    Screen s;
    std::vector<std::shared_ptr<TopNavButton>> tabs;
    for (int i = 0; i < 3; ++i) {
        tabs.push_back(s.add<TopNavButton>(CGRect::make(100 * i, 0, 80, 30)));
    }
    // The same list goes to the three tabs, so a tab also finds itself in its own group.
    std::vector<std::weak_ptr<NavButton>> group(tabs.begin(), tabs.end());
    for (auto &t : tabs) {
        t->alternateButtons = group;
    }
    // Selecting tab 0 first gives the later taps on tab 1 something to clear.
    s.driver.tap({40, 15});
    std::vector<double> reports;
    tabs[1]->callback = [&](double v) { reports.push_back(v); };
    // Tab 1 spans x from 100 to 180, so 140 hits it both times. The second tap reports 1 again: a
    // selected tab in a group stays on, whereas the ungrouped one below goes to 1 and back to 0.
    for (int i = 0; i < 2; ++i) {
        s.driver.tap({140, 15});
        HostClock::advance(1);
    }
    EXPECT_EQ(reports, (std::vector<double>{1, 1}));
    EXPECT_EQ(tabs[0]->value, 0);
    EXPECT_FALSE(tabs[0]->isSelected());
    EXPECT_TRUE(sameColor(background(*tabs[0]), rgb(40, 40, 40)));
    EXPECT_TRUE(tabs[1]->isSelected());
    auto alone = s.add<TopNavButton>(CGRect::make(400, 0, 80, 30));
    s.driver.tap({440, 15});
    HostClock::advance(1);
    s.driver.tap({440, 15});
    EXPECT_EQ(alone->value, 0) << "without a group it toggles like a NavButton";
}

TEST(TopNavButton, GroupsThatListTheirOwnButtonsDoNotKeepThem)
{
    std::vector<std::shared_ptr<TopNavButton>> tabs;
    for (int i = 0; i < 2; ++i) {
        // These are not added to a window, which would own them as subviews. The vector must be
        // the sole owner for the erase to destroy the first button.
        tabs.push_back(UIView::decode<TopNavButton>(NSCoder{CGRect::make(0, 0, 80, 30), {}}));
    }
    std::vector<std::weak_ptr<NavButton>> group(tabs.begin(), tabs.end());
    for (auto &t : tabs) {
        t->alternateButtons = group;
    }
    std::weak_ptr<TopNavButton> first = tabs[0];
    tabs.erase(tabs.begin());
    EXPECT_TRUE(first.expired());
    // After the erase, index 0 is the former second button, and its group still holds the expired
    // entry. With no window there is nothing for a driver to tap, so the touch is passed in by
    // hand.
    tabs[0]->touchesBegan({UITouch::make(tabs[0], {10, 10})}, nullptr);
    EXPECT_EQ(tabs[0]->value, 1) << "a member that is gone is skipped";
}

TEST(PresetUIButton, IsMomentary)
{
    Screen s;
    auto button = s.add<PresetUIButton>(CGRect::make(0, 0, 80, 30));
    EXPECT_EQ(button->layer()->cornerRadius, 2);
    std::vector<double> reports;
    button->callback = [&](double v) { reports.push_back(v); };
    s.driver.tap({40, 15});
    EXPECT_EQ(button->value, 0);
    EXPECT_FALSE(button->isSelected());
    button->setSelected(false);
    EXPECT_TRUE(sameColor(background(*button), rgb(34, 34, 34)));
    // Starting from 1, the next tap reports 1 where the first one reported 0, so the reported
    // number depends on the value held before the touch.
    button->value = 1;
    HostClock::advance(1);
    s.driver.tap({40, 15});
    EXPECT_EQ(reports, (std::vector<double>{0, 1}));
}

// Single taps bring the four controls to 1. One event with two touches then takes a control from 1
// to 0 and back to 1, with a report for both steps, which gives 1, 0, 1 and leaves it on.
TEST(Toggles, TwoTouchesAtOnceToggleTwice)
{
    Screen s;
    auto toggleSwitch = s.add<ToggleSwitch>(CGRect::make(0, 0, 60, 31));
    auto toggleButton = s.add<ToggleButton>(CGRect::make(100, 0, 35, 35));
    auto midiButton = s.add<MIDIButton>(CGRect::make(200, 0, 35, 35));
    auto kestrin = s.add<ToggleSwitchKestrin>(CGRect::make(300, 0, 60, 31));
    // MIDI data bytes end at 127, so a default of 255 cannot match a real one.
    EXPECT_EQ(midiButton->midiCC(), 255);
    EXPECT_EQ(midiButton->midiPC, 255);
    EXPECT_EQ(midiButton->midiControlNote, 255);
    std::vector<double> a, b, c, d;
    toggleSwitch->callback = [&](double v) { a.push_back(v); };
    toggleButton->setCallback([&](double v) { b.push_back(v); });
    midiButton->setCallback([&](double v) { c.push_back(v); });
    kestrin->setCallback([&](double v) { d.push_back(v); });
    s.driver.tap({30, 15});
    s.driver.tap({117, 17});
    s.driver.tap({217, 17});
    s.driver.tap({330, 15});
    EXPECT_TRUE(toggleSwitch->isOn);
    EXPECT_TRUE(kestrin->isSelected());
    for (UIView *v : std::initializer_list<UIView *>{toggleSwitch.get(), toggleButton.get(), midiButton.get(), kestrin.get()}) {
        // Without this a view receives just one touch of the pair, and the second toggle would not
        // happen.
        v->setMultipleTouchEnabled(true);
        const CGPoint o = v->frame().origin;
        HostClock::advance(1);
        s.driver.end(s.driver.begin({{o.x + 10, o.y + 10}, {o.x + 20, o.y + 12}}));
    }
    const std::vector<double> want{1, 0, 1};
    EXPECT_EQ(a, want);
    EXPECT_EQ(b, want);
    EXPECT_EQ(c, want);
    EXPECT_EQ(d, want);
    EXPECT_TRUE(toggleSwitch->isOn);
    EXPECT_TRUE(kestrin->isSelected());
}

// No touch or setter comes before these checks, so decoding and awakeFromNib must already have
// styled the layers.
TEST(ControlFrame, LayerStyling)
{
    Screen s;
    auto frame = s.add<ControlFrame>(CGRect::make(0, 0, 200, 100));
    EXPECT_EQ(frame->layer()->cornerRadius, 5);
    EXPECT_EQ(frame->layer()->borderWidth, 5);
    EXPECT_NEAR(frame->layer()->borderColor->alpha, 0.1048, 1e-9);
    EXPECT_EQ(frame->layer()->backgroundColor->alpha, 0);
    auto url = s.add<UrlButton>(CGRect::make(0, 0, 80, 30));
    EXPECT_EQ(url->layer()->cornerRadius, 2);
    EXPECT_EQ(url->layer()->borderWidth, 1);
}

TEST(RotatableLabel, TurnsClockwiseAndReadsZero)
{
    Screen s;
    auto label = s.add<RotatableLabel>(CGRect::make(0, 0, 80, 20));
    // The argument is in degrees. Reading the property back gives 0 even after setting 90, so the
    // turn has to be checked through the transform.
    label->setRotation(90);
    EXPECT_EQ(label->rotation(), 0);
    EXPECT_NEAR(label->transform().rotationAngle(), std::numbers::pi / 2, 1e-12);
    const CGPoint right = label->transform().apply(CGPoint{1, 0});
    EXPECT_NEAR(right.x, 0, 1e-12);
    EXPECT_NEAR(right.y, 1, 1e-12) << "a quarter turn clockwise on screen (y down)";
}

TEST(Pickers, TouchPositionsChooseValues)
{
    // The filter loop alone reads start; the other two begin from a new control's own value.
    struct Case {
        const char *name;
        double start;
        CGPoint p;
        double want;
    };
    // LFO picker 200 wide.
    const Case lfo[] = {{"0", 0, {0, 5}, 0},      {"49.9", 0, {49.9, 5}, 0}, {"50", 0, {50, 5}, 1}, {"100", 0, {100, 5}, 2},
                        {"150", 0, {150, 5}, 3},  {"199", 0, {199, 5}, 3},   {"-1", 0, {-1, 5}, 3}};
    // Four bands of 50 points, closed on the left: 49.9 gives 0 and 50 gives 1. The point left of
    // the view ends up at the last value, 3. Touches are passed straight to the picker because hit
    // testing in a window would not deliver x = -1.
    for (const auto &c : lfo) {
        auto picker = UIView::make<LFOWavePicker>(CGRect::make(0, 0, 200, 40));
        // -1 is not an expected value in the table, so a callback that never came shows up as a
        // mismatch.
        double got = -1;
        picker->setCallback([&](double v) { got = v; });
        picker->touchesBegan({UITouch::make(picker, c.p)}, nullptr);
        EXPECT_EQ(got, c.want) << "LFO at " << c.name;
    }
    // Filter picker 100 high, one tap after another.
    const Case filter[] = {{"10", 0, {5, 10}, 1},     {"10 again", 1, {5, 10}, 0}, {"50", 0, {5, 50}, 2},
                           {"66.5", 2, {5, 66.5}, 0}, {"80", 0, {5, 80}, 3},      {"80 again", 3, {5, 80}, 0},
                           {"99.5", 0, {5, 99.5}, 0}, {"above", 2, {5, -3}, 0}};
    // A new picker is built for each case, so start stands in for the tap before it. At y = 10 the
    // value goes from 0 to 1, but from 1 back to 0, because touching the chosen band clears it.
    // Points outside the bands also give 0: 99.5 leaves 0 in place, and -3 drops 2 to 0.
    for (const auto &c : filter) {
        auto picker = UIView::make<FilterWavePicker>(CGRect::make(0, 0, 42, 100));
        picker->value = c.start;
        picker->touchesBegan({UITouch::make(picker, c.p)}, nullptr);
        EXPECT_EQ(picker->value, c.want) << "filter at " << c.name;
    }
    const Case arp[] = {{"34.9", 0, {34.9, 5}, 0}, {"35", 0, {35, 5}, 1}, {"70", 0, {70, 5}, 1},
                        {"70.1", 0, {70.1, 5}, 2}, {"-5", 0, {-5, 5}, 2}};
    // Here the middle band owns both of its ends: 35 and 70 give 1, while 34.9 gives 0 and 70.1
    // gives 2. The point at -5 also gives 2, not the 0 of the nearest band.
    for (const auto &c : arp) {
        auto button = UIView::make<ArpDirectionButton>(CGRect::make(0, 0, 109, 37));
        button->touchesBegan({UITouch::make(button, c.p)}, nullptr);
        EXPECT_EQ(button->value, c.want) << "direction at " << c.name;
    }
}

TEST(Pickers, PatternButtonsToggle)
{
    Screen s;
    auto arp = s.add<ArpButton>(CGRect::make(0, 0, 35, 25));
    std::vector<double> reports;
    arp->callback = [&](double v) { reports.push_back(v); };
    for (int i = 0; i < 3; ++i) {
        s.driver.tap({17, 12});
    }
    EXPECT_EQ(reports, (std::vector<double>{1, 0, 1}));
    // From 0.5 a tap goes to 1, so the toggle treats 0.5 as off; computing 1 - value would have
    // left it at 0.5.
    arp->value = 0.5;
    s.driver.tap({17, 12});
    EXPECT_EQ(arp->value, 1);

    auto note = s.add<SequencerNoteButton>(CGRect::make(100, 0, 30, 30));
    // Taps from the driver need a view that accepts interaction, so it is switched on before them.
    note->setUserInteractionEnabled(true);
    s.driver.tap({115, 15});
    EXPECT_EQ(note->value, 1);
    EXPECT_TRUE(sameColor(background(*note), rgb(95, 95, 100)));
    s.driver.tap({115, 15});
    EXPECT_EQ(note->value, 0);
    EXPECT_TRUE(sameColor(background(*note), rgb(55, 55, 60)));
}

// Tapping the chosen radio again turns it off, so this group can end with none on, unlike the
// grouped TopNavButton. The radio that is cleared by its neighbour reports nothing: the two
// selections and the final switch-off account for 1, 1, 0.
TEST(RadioButton, GroupOfThree)
{
    Screen s;
    std::vector<std::shared_ptr<RadioButton>> radios;
    for (int i = 0; i < 3; ++i) {
        radios.push_back(s.add<RadioButton>(CGRect::make(50 * i, 0, 40, 40)));
    }
    std::vector<std::weak_ptr<RadioButton>> group(radios.begin(), radios.end());
    std::vector<double> reports;
    for (auto &r : radios) {
        r->alternateButton = group;
        r->callback = [&](double v) { reports.push_back(v); };
    }
    EXPECT_EQ(radios[0]->layer()->cornerRadius, 14);
    s.driver.tap({70, 20});
    EXPECT_EQ(radios[1]->value, 1);
    EXPECT_TRUE(sameColor(background(*radios[1]), rgb(78, 78, 83)));
    s.driver.tap({120, 20});
    EXPECT_EQ(radios[1]->value, 0);
    EXPECT_TRUE(sameColor(background(*radios[1]), rgb(51, 51, 56)));
    HostClock::advance(1);
    s.driver.tap({120, 20});
    EXPECT_EQ(reports, (std::vector<double>{1, 1, 0}));
    for (auto &r : radios) {
        EXPECT_FALSE(r->isSelected());
    }
}

TEST(FilterToggleButton, StepsAndTitlesAfterTheMainQueueRuns)
{
    Screen s;
    auto button = s.add<FilterToggleButton>(CGRect::make(0, 0, 140, 30));
    button->setTitle(std::string("From the layout"), {UIControlState::normal});
    std::vector<double> reports;
    button->callback = [&](double v) { reports.push_back(v); };
    struct Step {
        double value;
        const char *title;
    } steps[] = {{1, "Filter: Layer 1 & 2"}, {2, "Filter: Layer 1"}, {3, "Filter: Layer 2"}, {0, "Filter: Bypass"}};
    bool first = true;
    for (const auto &st : steps) {
        s.driver.tap({70, 15});
        EXPECT_EQ(button->value, st.value) << "the value is set before the title";
        // The button changes its title through the main queue, so right after the tap the old text
        // is still there. The first pass can compare it with the layout's title; from then on the
        // title checks come after the queue has run.
        if (first) {
            EXPECT_EQ(button->title({UIControlState::normal}), std::string("From the layout"));
            first = false;
        }
        DispatchQueue::runMainUntilIdle();
        EXPECT_EQ(button->title({UIControlState::normal}), std::string(st.title));
        HostClock::advance(1);
    }
    EXPECT_EQ(reports, (std::vector<double>{1, 2, 3, 0}));
}

TEST(TopUIButton, MadeInCodeIsMomentaryWithItsText)
{
    Screen s;
    // Passing false skips decoding and awakeFromNib, so the text and size checked next are the
    // defaults of a button made in code.
    auto button = s.add<TopUIButton>(CGRect::make(0, 0, 70, 34), false);
    EXPECT_EQ(button->buttonText, "Hello");
    EXPECT_EQ(button->textSize, 13);
    std::vector<double> reports;
    button->setCallback([&](double v) { reports.push_back(v); });
    s.driver.tap({35, 17});
    // One report of 0 is expected, not an empty list: the braced 0 is an element, not a size.
    EXPECT_EQ(reports, std::vector<double>{0});
    bool sawHello = false;
    for (const auto &r : recordDrawing(*button)) {
        sawHello = sawHello || (r.kind == CGDrawKind::text && r.text == "Hello");
    }
    EXPECT_TRUE(sawHello);
}

TEST(OscToggleButton, BackgroundFollowsValue)
{
    Screen s;
    auto button = s.add<OscToggleButton>(CGRect::make(0, 0, 60, 30));
    button->value = 1;
    button->setSelected(true);
    EXPECT_TRUE(sameColor(background(*button), rgb(60, 60, 65)));
    button->value = 0;
    // The flag is true in both halves and just the value differs, so the change of colour can come
    // from nothing but the value.
    button->setSelected(true);
    EXPECT_TRUE(sameColor(background(*button), rgb(45, 45, 45)));
}

TEST(VerticalSlider, SlidesOnlyFromTheThumbAndStopsAtTheEnds)
{
    Screen s;
    auto slider = s.add<VerticalSlider>(CGRect::make(0, 0, 42, 172));
    slider->setCurrentValue(0.5);
    ASSERT_TRUE(slider->knobRect());
    // This copy serves the first two drags. The third reads knobRect() again because the thumb has
    // moved by then.
    const CGRect thumb = *slider->knobRect();
    std::vector<double> reports;
    slider->callback = [&](double v) { reports.push_back(v); };
    s.driver.drag({20, thumb.maxY() + 20}, {20, 0}, 3);
    EXPECT_TRUE(reports.empty()) << "a touch outside the thumb does not slide";
    // The drag ends 50 points above the view, yet the last report stops at 12. The next one ends
    // far below the 172-point height and stops at -12, so upward is positive.
    s.driver.drag({20, thumb.midY()}, {20, -50}, 3);
    // Calling back() on an empty vector is undefined, so the test must stop here if nothing was
    // reported.
    ASSERT_FALSE(reports.empty());
    EXPECT_DOUBLE_EQ(reports.back(), 12);
    s.driver.drag({20, slider->knobRect()->midY()}, {20, 400}, 3);
    EXPECT_DOUBLE_EQ(reports.back(), -12);
    EXPECT_FALSE(slider->isSliding);
}

TEST(VerticalSlider, MadeInCodeIgnoresTouchesUntilItsValueIsSet)
{
    Screen s;
    auto slider = s.add<VerticalSlider>(CGRect::make(0, 0, 42, 172), false);
    // Until a value is set there is no thumb rectangle, so the drag below has nothing to take hold
    // of.
    EXPECT_FALSE(slider->knobRect());
    int calls = 0;
    slider->callback = [&](double) { ++calls; };
    s.driver.drag({20, 80}, {20, 10}, 3);
    EXPECT_EQ(calls, 0);
}
