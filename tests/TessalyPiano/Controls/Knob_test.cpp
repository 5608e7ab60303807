/*
 * Drives a plain knob, one with a MIDI learn mode and one that shows image frames. Touches enter
 * through the Screen's driver and come out as a position, a value derived from it by range and
 * taper, callbacks and notifications, which are compared with tables of cases. The notification
 * centre and the named-image registry outlast a single test, so two helper structs register on
 * construction and undo it on destruction. Image checks render the knob first and then look at
 * what its image view holds.
 */
#include "TessalyPiano/Controls/MIDIKnob.hpp"

#include "Platform/UIKit/UIImage.hpp"
#include "TessalyPiano/AudioUnit/LocalNotificationCenter.hpp"
#include "TessalyPiano/Drawing/TessalyPianoImages.hpp"
#include "tests/TessalyPiano/Controls/ControlTestSupport.hpp"

#include <cmath>

using namespace controls_test;

TEST(Knob, DragsMovePositionByBothAxesAndStopAtTheLimits)
{
    struct Case {
        const char *name;
        CGFloat start;
        CGPoint to;
        CGFloat want;
    } cases[] = {
        {"100 right", 0.2, {150, 50}, 0.7},
        {"40 up", 0.2, {50, 10}, 0.4},
        {"up and left alike", 0.3, {20, 20}, 0.3},
        {"diagonal up and right", 0.1, {70, 30}, 0.3},
        {"past the top", 0.9, {250, 50}, 1},
        {"past the bottom", 0.1, {50, 150}, 0},
    };
    for (const auto &c : cases) {
        Screen s;
        auto knob = s.add<Knob>(CGRect::make(0, 0, 100, 100));
        knob->setKnobValue(c.start);
        std::vector<double> reports;
        knob->setCallback([&](double v) { reports.push_back(v); });
        s.driver.drag({50, 50}, c.to, 8);
        EXPECT_NEAR(knob->knobValue(), c.want, 1e-9) << c.name;
        EXPECT_NEAR(knob->value(), c.want, 1e-9) << c.name;
        ASSERT_EQ(reports.size(), 8u) << c.name << ": one report per step, also at a limit";
        EXPECT_NEAR(reports.back(), c.want, 1e-9) << c.name;
        // The stored origin ends at the final position, so it has moved along with the drag.
        EXPECT_NEAR(knob->originKnobValue, c.want, 1e-9) << c.name;
    }
}

TEST(Knob, ValueFollowsRangeAndTaper)
{
    Screen s;
    auto knob = s.add<Knob>(CGRect::make(0, 0, 100, 100));
    knob->setRange({0, 10});
    // With taper 2 the position is squared before it is scaled to the range: 0.5 * 0.5 * 10 = 2.5.
    // Setting a value runs the inverse, so 12 puts the position at the square root of 1.2, about
    // 1.095, while the value read back stays at 10.
    knob->taper = 2;
    knob->setKnobValue(0.5);
    EXPECT_DOUBLE_EQ(knob->value(), 2.5);
    knob->setValue(10);
    EXPECT_DOUBLE_EQ(knob->knobValue(), 1);
    knob->setValue(12); // the position goes where the value points; the value is clamped
    EXPECT_DOUBLE_EQ(knob->value(), 10);
    EXPECT_GT(knob->knobValue(), 1);
    knob->onlyIntegers = true;
    // 2.5 is a tie, and it reads back as 3; rounding halves to even would give 2.
    knob->setValue(2.5);
    EXPECT_DOUBLE_EQ(knob->value(), 3);
}

TEST(Knob, DoubleTapResetsOnlyADecodedKnob)
{
    struct Case {
        bool decoded;
        CGFloat preset;
        double lower;
        double wantValue;
        std::size_t wantReports;
    } cases[] = {
        {true, 0.25, 0, 0.25, 1},
        {true, 0, 3, 3, 1}, // a panel never set the preset: the lower bound
        {false, 0.25, 0, 0.8, 0},
    };
    for (const auto &c : cases) {
        Screen s;
        auto knob = s.add<Knob>(CGRect::make(0, 0, 100, 100), c.decoded);
        // The range is one unit wide, so the value is the lower bound plus the position: a preset
        // of 0 with a lower bound of 3 gives 3. The knob made in code has no gesture recogniser,
        // so it keeps its 0.8 and reports nothing.
        knob->setRange({c.lower, c.lower + 1});
        knob->presetKnobValue = c.preset;
        knob->setKnobValue(0.8);
        std::vector<double> reports;
        knob->setCallback([&](double v) { reports.push_back(v); });
        s.driver.doubleTap({50, 50});
        EXPECT_EQ(reports.size(), c.wantReports) << c.decoded;
        EXPECT_NEAR(knob->value(), c.wantValue, 1e-9) << c.decoded;
        EXPECT_EQ(knob->gestureRecognizers().size(), c.decoded ? 1u : 0u);
        EXPECT_EQ(knob->subviews().size(), c.decoded ? 1u : 0u) << "the hidden indicator ring";
    }
}

TEST(Knob, DecodedKnobHasAHiddenIndicatorRing)
{
    Screen s;
    auto knob = s.add<Knob>(CGRect::make(0, 0, 60, 60));
    const auto &ring = knob->lfoIndicator();
    ASSERT_EQ(ring->superview(), knob);
    EXPECT_TRUE(ring->isHidden());
    // The ring starts 2 points in and reaches the knob's right and bottom edges, as 2 + 58 = 60. A
    // corner radius of 29, half its side, makes the square a circle.
    EXPECT_EQ(ring->frame(), CGRect::make(2, 2, 58, 58));
    EXPECT_EQ(ring->layer()->borderWidth, 3);
    EXPECT_EQ(ring->layer()->cornerRadius, 29);
    EXPECT_TRUE(sameColor(*ring->layer()->borderColor, rgb(38, 96, 124)));
}

TEST(Knob, OutsideChangeOfPositionCallsNothingBack)
{
    Screen s;
    auto knob = s.add<Knob>(CGRect::make(0, 0, 100, 100));
    int calls = 0;
    knob->setCallback([&](double) { ++calls; });
    // Taken just before the change, because adding the knob to the window may already have
    // requested drawing.
    const int before = knob->displayRequestCount();
    knob->setKnobValue(0.6);
    EXPECT_EQ(calls, 0);
    EXPECT_DOUBLE_EQ(knob->value(), 0.6);
    EXPECT_GT(knob->displayRequestCount(), before);
}

namespace {
struct KnobPosts {
    int count = 0;
    // The lambda captures this, so an instance must stay where it was built and must remove its
    // observer before it goes away. The centre is shared, so posts from other knobs would be
    // counted too while this object lives.
    NotificationCenter::ObserverToken token = LocalNotificationCenter::shared().center.addObserver(
        "MIDIKnobTouched", nullptr, [this](const Notification &n) {
            EXPECT_EQ(n.object, nullptr);
            ++count;
        });
    ~KnobPosts() { LocalNotificationCenter::shared().center.removeObserver(token); }
};
} // namespace

// Two separate taps switch the knob on and off again, which leaves one post and one learn call.
// Two touches in a single event toggle it once, unlike the toggle buttons, which react to both.
// With learn mode off a touch changes none of this.
TEST(MIDIKnob, LearnModeTouchesToggleActiveAndPostOnlyOnBecomingActive)
{
    struct Case {
        const char *name;
        bool learn;
        int taps;
        bool twoTouchesAtOnce;
        bool wantActive;
        int wantPosts;
        int wantLearnCalls;
    } cases[] = {
        {"learn off", false, 1, false, false, 0, 0},
        {"one tap", true, 1, false, true, 1, 1},
        {"two taps", true, 2, false, false, 1, 1},
        {"one event of two touches", true, 1, true, true, 1, 1},
    };
    for (const auto &c : cases) {
        Screen s;
        auto knob = s.add<MIDIKnob>(CGRect::make(0, 0, 100, 100));
        knob->setMultipleTouchEnabled(true);
        knob->setMidiLearnMode(c.learn);
        knob->addHotspot();
        int learnCalls = 0;
        knob->midiLearnCallback = [&] { ++learnCalls; };
        KnobPosts posts;
        for (int i = 0; i < c.taps; ++i) {
            if (c.twoTouchesAtOnce) {
                s.driver.end(s.driver.begin({{30, 30}, {70, 70}}));
            } else {
                s.driver.end(s.driver.begin({{50, 50}}));
            }
            HostClock::advance(1); // no double tap
        }
        EXPECT_EQ(knob->isActive(), c.wantActive) << c.name;
        EXPECT_EQ(posts.count, c.wantPosts) << c.name;
        EXPECT_EQ(learnCalls, c.wantLearnCalls) << c.name;
    }
}

TEST(MIDIKnob, HotSpotBorderFollowsActiveStateAndAlphaFollowsController)
{
    Screen s;
    auto knob = s.add<MIDIKnob>(CGRect::make(0, 0, 80, 60));
    knob->addHotspot();
    ASSERT_TRUE(knob->hasHotSpot);
    EXPECT_EQ(knob->hotspotView->superview(), knob);
    EXPECT_EQ(knob->hotspotView->frame(), CGRect::make(0, 0, 80, 60));
    EXPECT_EQ(knob->hotspotView->layer()->cornerRadius, 10);
    EXPECT_DOUBLE_EQ(knob->hotspotView->backgroundColor()->alpha(), 0.19770026206970215);
    struct Case {
        bool active;
        CGColor border;
        CGFloat width;
    } cases[] = {{true, rgb(116, 159, 185), 3}, {false, rgb(62, 62, 67), 2}};
    for (const auto &c : cases) {
        // A new counter in each pass keeps the post for becoming active from being counted against
        // the inactive case.
        KnobPosts posts;
        knob->setActive(c.active);
        EXPECT_TRUE(sameColor(*knob->hotspotView->layer()->borderColor, c.border));
        EXPECT_EQ(knob->hotspotView->layer()->borderWidth, c.width);
        EXPECT_EQ(posts.count, c.active ? 1 : 0);
    }
    knob->setMidiCC(7);
    // The hotspot is added again after the controller changes, and the new alpha of 0.5 is checked
    // after that call.
    knob->addHotspot();
    EXPECT_DOUBLE_EQ(knob->hotspotView->backgroundColor()->alpha(), 0.5);
}

TEST(MIDIKnob, DragInLearnModeStillMovesTheKnob)
{
    Screen s;
    auto knob = s.add<MIDIKnob>(CGRect::make(0, 0, 100, 100));
    knob->setMidiLearnMode(true);
    knob->addHotspot();
    // A new knob starts at 0, and 40 points to the right add 40 / 200 = 0.2. The touch that begins
    // the drag also makes the knob active.
    s.driver.drag({50, 50}, {90, 50}, 4);
    EXPECT_NEAR(knob->knobValue(), 0.2, 1e-9);
    EXPECT_TRUE(knob->isActive());
}

namespace {
// Registers frames 1 … n of a prefix, leaving out those listed, and removes them afterwards.
struct Frames {
    std::string prefix;
    int n;
    // Holds the missing frames as well, so frame i is at index i - 1 whatever was left out of the
    // registry.
    std::vector<std::shared_ptr<UIImage>> images;
    Frames(std::string p, int count, std::vector<int> missing) : prefix(std::move(p)), n(count)
    {
        for (int i = 1; i <= n; ++i) {
            auto image = std::make_shared<UIImage>(CGImage::make(2, 2));
            images.push_back(image);
            if (std::find(missing.begin(), missing.end(), i) == missing.end()) {
                UIImage::registerNamed(prefix + std::to_string(i), image);
            }
        }
    }
    ~Frames()
    {
        // Names that were skipped in the constructor are unregistered here too. Without this loop
        // the test images would stay available by name to later tests.
        for (int i = 1; i <= n; ++i) {
            UIImage::unregisterNamed(prefix + std::to_string(i));
        }
    }
};
} // namespace

// The index is the position times the last index, cut to a whole number: 0.5 * 63 = 31.5 gives 31,
// and 1 gives 63.
TEST(ImageKnob, ShowsTheFrameOfThePosition)
{
    Screen s;
    Frames frames("test_knob_", 64, {});
    auto knob = s.add<ImageKnob>(CGRect::make(0, 0, 60, 60));
    knob->setImageName("test_knob_");
    knob->setTotalFrames(64);
    ASSERT_EQ(knob->imageArray().size(), 64u);
    struct Case {
        CGFloat position;
        int index;
    } cases[] = {{0, 0}, {0.5, 31}, {1, 63}};
    for (const auto &c : cases) {
        knob->setKnobValue(c.position);
        recordDrawing(*knob);
        EXPECT_EQ(knob->imageView()->image(), frames.images[std::size_t(c.index)]) << c.position;
    }
}

TEST(ImageKnob, SkipsMissingFramesAndKeepsTheImageBeyondThem)
{
    Screen s;
    Frames frames("test_gap_", 5, {3});
    auto knob = s.add<ImageKnob>(CGRect::make(0, 0, 60, 60));
    knob->setImageName("test_gap_");
    knob->setTotalFrames(5);
    ASSERT_EQ(knob->imageArray().size(), 4u);
    EXPECT_EQ(knob->imageArray()[2], frames.images[3]) << "later frames move down one place";
    // The index is scaled by the five frames asked for, not the four loaded: 0.75 * 4 = 3. Scaling
    // by the loaded count would give 0.75 * 3 = 2.25, index 2, and so the fourth image.
    knob->setKnobValue(0.75); // index 3: the fifth image
    recordDrawing(*knob);
    const auto shown = knob->imageView()->image();
    EXPECT_EQ(shown, frames.images[4]);
    knob->setKnobValue(1); // index 4, outside the four loaded frames
    recordDrawing(*knob);
    EXPECT_EQ(knob->imageView()->image(), shown);
}

TEST(ImageKnob, WithoutFramesKeepsWhateverItShows)
{
    Screen s;
    auto knob = s.add<ImageKnob>(CGRect::make(0, 0, 60, 60));
    knob->setImageName("test_none_");
    knob->setTotalFrames(3);
    EXPECT_TRUE(knob->imageArray().empty());
    knob->setKnobValue(0.5);
    // Drawing with an empty frame list must leave the image view as it was, which here means no
    // image.
    recordDrawing(*knob);
    EXPECT_EQ(knob->imageView()->image(), nullptr);
}

TEST(ImageKnob, UsesThePianosOwnFrames)
{
    TessalyPianoImages::registerAll();
    Screen s;
    auto knob = s.add<ImageKnob>(CGRect::make(0, 0, 80, 80));
    // No image name is set, so the 64 frames are found under the knob's default one, and
    // registerAll has to run first.
    knob->setTotalFrames(64);
    EXPECT_EQ(knob->imageArray().size(), 64u);
    knob->setKnobValue(0.5);
    // The picture is for people to look at; the test itself checks just that the file could be
    // written.
    snapshot(*knob, "ImageKnob");
}
