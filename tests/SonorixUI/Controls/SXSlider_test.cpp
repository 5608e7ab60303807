/*
 * Checks that the slider's handle is drawn where the finger is, and that its callbacks come in a
 * fixed order. Half the handle's width, 11.5 points, is kept free at both ends, so in a 200-point
 * slider the centre travels 177 points, from 11.5 to 188.5. Drawing and touch must use the same
 * mapping, or the handle would jump away from the finger. The tests read the handle's place from
 * recorded fills, not from the slider's fields.
 */
#include "KitTestSupport.hpp"

#include "SonorixUI/Controls/SXSlider.hpp"

namespace {
struct SliderScreen : KitScreen {
    std::vector<std::string> calls;
    std::shared_ptr<SXSlider> slider =
        show(SXSlider::make("Level", 0, {0, 1}, 1, "%0.3f", UIColor::blue(), CGRect::make(0, 0, 200, 60),
                            [this](double v) { calls.push_back("value " + std::to_string(v)); }));
    SliderScreen()
    {
        slider->touchBeganCallback = [this] { calls.push_back("began"); };
        slider->touchEndedCallback = [this] { calls.push_back("ended"); };
        slider->touchCancelledCallback = [this] { calls.push_back("cancelled"); };
    }
    /// The centre of the indicator as drawn: the fill in the slider's colour at full alpha.
    double indicatorCentre()
    {
        for (const auto &r : recordDrawing(*slider)) {
            if (r.kind == CGDrawKind::fill && r.color == UIColor::blue().cgColor()) {
                // Records are in pixels at scale 2, so halving gives points.
                return r.deviceBounds.midX() / 2;
            }
        }
        ADD_FAILURE() << "no indicator";
        return -1;
    }
};
} // namespace

TEST(SXSlider, IndicatorSitsAtTheDrawnPositionAndStopsAtTheEnds)
{
    SliderScreen s;
    struct Case {
        double cv, cx;
    } cases[] = {{0, 11.5}, {0.5, 100}, {1, 188.5}, {1.3, 188.5}, {-0.2, 11.5}};
    for (const auto &c : cases) {
        // setVal goes past value and range, so 1.3 and -0.2 reach the drawing code, which has to
        // stop the handle at the ends itself.
        s.slider->setVal(c.cv);
        EXPECT_NEAR(s.indicatorCentre(), c.cx, 1e-9) << c.cv;
    }
    // The bar's height is what the name's measured line leaves.
    EXPECT_GT(s.slider->sliderHeight, 20);
    EXPECT_LT(s.slider->sliderHeight, 40);
    s.slider->setValue(0.35);
    writeSnapshot(*s.slider, "slider-tab");
    s.slider->sliderStyle = SXSliderStyle::roundIndicator;
    s.slider->showsValueBubble = true;
    writeSnapshot(*s.slider, "slider-round");
}

TEST(SXSlider, TouchXMapsUnderTheHandle)
{
    // The value is (x - 11.5) / 177, held to 0 and 1: 55.75 gives 44.25 / 177 = 0.25, and 199 lies
    // past the last handle position.
    struct Case {
        double x, value;
    } cases[] = {{100, 0.5}, {11.5, 0}, {188.5, 1}, {199, 1}, {0, 0}, {55.75, 0.25}};
    for (const auto &c : cases) {
        SliderScreen s;
        auto id = s.driver.begin({{c.x, 20}});
        EXPECT_NEAR(s.slider->value(), c.value, 1e-12) << c.x;
        // Where the finger is, the handle is drawn.
        EXPECT_NEAR(s.indicatorCentre(), std::clamp(c.x, 11.5, 188.5), 1e-9) << c.x;
        s.driver.end({id});
    }
}

TEST(SXSlider, CallbacksFollowTheTouchPhases)
{
    SliderScreen s;
    s.slider->setDiscreteValues({0, 0.5, 1});
    // x 80 gives 0.39, which snaps to 0.5, and x 150 gives 0.78, which snaps to 1. The value is
    // reported before the began callback, so a listener to began already sees the new value.
    // Ending reports no value.
    auto id = s.driver.begin({{80, 20}});
    s.driver.move(id[0], {150, 20});
    s.driver.end({id});
    EXPECT_EQ(s.calls, (std::vector<std::string>{"value 0.500000", "began", "value 1.000000", "ended"}));
    EXPECT_FALSE(s.slider->isDragging());

    s.calls.clear();
    id = s.driver.begin({{30, 20}});
    s.driver.cancel({id});
    EXPECT_EQ(s.calls, (std::vector<std::string>{"value 0.000000", "began", "cancelled"}));
    EXPECT_TRUE(s.slider->isDragging()) << "only ending touches stop the drag";

    s.calls.clear();
    // The ended callback runs even for an empty set, while the drag flag needs a real touch to
    // clear.
    s.slider->touchesEnded(UITouchSet{}, nullptr);
    EXPECT_EQ(s.calls, (std::vector<std::string>{"ended"}));
    EXPECT_TRUE(s.slider->isDragging());
}

TEST(SXSlider, FrameMadeKeepsTheDefaultBackgroundAndAdvancesTheCycle)
{
    KitScreen s;
    auto slider = UIView::make<SXSlider>(CGRect::make(0, 0, 100, 40));
    // Each slider made takes the next cycle entry, so the decoded one below gets 2. Only decoding
    // sets a clear background; a frame alone leaves it unset.
    EXPECT_EQ(slider->color, cycleColor(1));
    EXPECT_FALSE(slider->backgroundColor().has_value());
    auto decoded = UIView::decode<SXSlider>(NSCoder{CGRect::make(0, 0, 100, 40), {}});
    EXPECT_EQ(decoded->color, cycleColor(2));
    EXPECT_EQ(decoded->backgroundColor(), UIColor::clear());
}

TEST(SXSlider, ValueShowsInTheNameRowOrInABubbleWhileDragging)
{
    struct Case {
        bool bubble, dragging, shown;
    } cases[] = {{false, false, true}, {false, true, true}, {true, false, false}, {true, true, true}};
    for (const auto &c : cases) {
        SliderScreen s;
        s.slider->setValue(0.35);
        s.slider->showsValueBubble = c.bubble;
        // The flag is set directly because a touch would also change the value.
        s.slider->setIsDragging(c.dragging);
        int shown = 0;
        for (const auto &r : recordDrawing(*s.slider)) {
            if (r.kind == CGDrawKind::text && r.text == "0.350") {
                ++shown;
                EXPECT_GE(r.deviceBounds.minY(), 0) << "inside the view";
                // In the name row the value sits right-aligned, past the middle.
                EXPECT_EQ(r.deviceBounds.minX() > 200, !c.bubble);
            }
        }
        EXPECT_EQ(shown, c.shown ? 1 : 0) << c.bubble << c.dragging;
    }
}
