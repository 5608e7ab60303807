/*
 * Checks the knob panels in both directions over a conductor's parameter tree. A drag or tap on a
 * control writes its parameter, and a parameter's change is announced through
 * LocalNotificationCenter and reaches the control when the main queue runs. Tests therefore drain
 * the queue between setting a parameter and expecting a knob to follow, and some look before the
 * drain to prove that nothing moved early. Panels listen while they are in the window and read the
 * current values when they appear again.
 */
#include "TessalyPiano/Panels/KnobPanels.hpp"

#include "../AudioUnit/ConductorFixture.hpp"
#include "../DataModel/PresetStorageFixture.hpp"
#include "Platform/Foundation/DispatchQueue.hpp"
#include "Platform/Foundation/ManualClock.hpp"
#include "Platform/UIKit/UITouchDriver.hpp"
#include "Platform/UIKit/UIWindow.hpp"
#include "Sonorix/Internals/SXManager.hpp"
#include "Sonorix/Internals/SXSettings.hpp"
#include "TessalyPiano/Assets/TessalyPianoAssetBundle.hpp"
#include "TessalyPiano/AudioUnit/Conductor.hpp"
#include "TessalyPiano/AudioUnit/LocalNotificationCenter.hpp"
#include "TessalyPiano/DataModel/PresetsManager.hpp"

#include <gtest/gtest.h>

#include <thread>

namespace {

// The panels in a window over a real conductor, shown as children of a container so they can
// be hidden and shown again.
class KnobPanelTest : public presettest::StorageTest {
  protected:
    void SetUp() override
    {
        // The storage is prepared before PresetsManager is constructed, and the conductor exists
        // before any panel is shown.
        StorageTest::SetUp();
        conductor = conductortest::makeConductor(std::make_shared<PresetsManager>());
        registerKnobPanelScenes();
        window->setRootViewController(root);
        window->makeKeyAndVisible();
        DispatchQueue::runMainUntilIdle();
    }
    void TearDown() override
    {
        // Runs against the order of SetUp: the window and the container let go of the panels, the
        // queue finishes what they left, and then the conductor and the storage under it go.
        // Releasing the conductor earlier would leave queued panel work without it.
        window.reset();
        root.reset();
        DispatchQueue::runMainUntilIdle();
        conductortest::releaseConductor(conductor);
        StorageTest::TearDown();
    }

    template <class T> std::shared_ptr<T> show(const std::string &storyboard, const std::string &identifier,
                                               bool withConductor = true)
    {
        auto panel = UIStoryboard::make(storyboard)->instantiateViewController<T>(identifier);
        // Set before view() is first called, so that loading and appearing already find the
        // conductor. Passing false leaves it null for the test of an unbound panel.
        panel->conductor = withConductor ? conductor : nullptr;
        root->addChild(panel);
        root->view()->addSubview(panel->view());
        DispatchQueue::runMainUntilIdle();
        return panel;
    }
    // The enum's number is the parameter's address. The result is dereferenced unchecked, so the
    // parameter has to be in the tree.
    AUParameter &parameter(BaseParameter p) { return *conductor->parameterTree()->parameterWithAddress(AUParameterAddress(p)); }
    CGPoint centre(const UIView &v) const { return v.convert(CGPoint{v.bounds().midX(), v.bounds().midY()}, nullptr); }

    ManualClock clock;
    std::shared_ptr<Conductor> conductor;
    std::shared_ptr<UIWindow> window = UIWindow::make(CGRect::make(0, 0, 600, 400));
    std::shared_ptr<UIViewController> root = UIViewController::make();
    UITouchDriver driver{window};
};

TEST_F(KnobPanelTest, DraggingAKnobSetsItsParameterAndTheNotificationMovesOnlyThatKnob)
{
    auto panel = show<MainController>("MainPanel", "MainController");
    auto knob = panel->masterVolumeKnob.get();
    const float before = parameter(BaseParameter::volume).value();
    ASSERT_NEAR(knob->knobValue(), before, 1e-6) << "shown on appearing";
    // Kept to show at the end that the drag's announcement moved no second knob.
    const CGFloat pianoBefore = panel->pianoVolumeKnob->knobValue();
    int posts = 0;
    // A null object means posts from any sender are counted. The closure refers to the local
    // posts, so the observer is removed before the test returns.
    auto token = LocalNotificationCenter::shared().center.addObserver("volumeControl", nullptr,
                                                                       [&](const Notification &) { ++posts; });
    const CGPoint c = centre(*knob);
    // Forty points upward in four steps raise the value by 0.2: that is 0.005 a point, or 0.05 for
    // each step of ten points. Each step sets the parameter once, which gives the four posts
    // expected below.
    driver.drag(c, {c.x, c.y - 40}, 4);
    DispatchQueue::runMainUntilIdle();
    LocalNotificationCenter::shared().center.removeObserver(token);
    EXPECT_NEAR(parameter(BaseParameter::volume).value(), before + 0.2f, 1e-5);
    EXPECT_NEAR(knob->knobValue(), before + 0.2, 1e-5);
    EXPECT_EQ(posts, 4) << "one set per drag step; showing the value writes nothing back";
    EXPECT_EQ(panel->pianoVolumeKnob->knobValue(), pianoBefore);
    EXPECT_TRUE(window->writePNG("snapshots/panels/MainPanel.png", 2));
}

TEST_F(KnobPanelTest, HostChangesReachAVisiblePanelOnTheMainQueueAndAHiddenOneWhenItReturns)
{
    auto panel = show<MainController>("MainPanel", "MainController");
    auto knob = panel->toneKnob.get();
    parameter(BaseParameter::toneFilter).setValue(0.3f);
    EXPECT_NE(knob->knobValue(), CGFloat(0.3f)) << "nothing before the main queue runs";
    DispatchQueue::runMainUntilIdle();
    // Compared exactly against the widened float, about 0.300000012. The double 0.3 would not be
    // equal, and neither would a value rounded on its way to the knob.
    EXPECT_EQ(knob->knobValue(), CGFloat(0.3f));

    // Leaving the window makes the panel disappear, though the container still holds it as a
    // child. Adding the view again below makes it appear a second time.
    panel->view()->removeFromSuperview();
    parameter(BaseParameter::toneFilter).setValue(0.6f);
    // The drain is what gives the check its meaning: without it the knob would stand still even if
    // the panel were listening.
    DispatchQueue::runMainUntilIdle();
    EXPECT_EQ(knob->knobValue(), CGFloat(0.3f)) << "a hidden panel hears nothing";
    root->view()->addSubview(panel->view());
    DispatchQueue::runMainUntilIdle();
    EXPECT_EQ(knob->knobValue(), CGFloat(0.6f)) << "and catches up when it appears";
}

TEST_F(KnobPanelTest, AnnouncementsOfAnotherPianoOrOfTheWrongShapeMoveNothing)
{
    auto panel = show<MainController>("MainPanel", "MainController");
    auto knob = panel->warbleDepthKnob.get();
    const CGFloat shown = knob->knobValue();
    // The form that is accepted: a real under "normalized" and a BaseParameter held as an object
    // under "param". Each row below departs from this form, or from the conductor's own sender
    // object, in one respect.
    const PropertyList::Dictionary good{{"normalized", PropertyList(0.9f)},
                                        {"param", PropertyList::object(BaseParameter::driftDepth)}};
    struct Case {
        const char *name;
        std::shared_ptr<void> object;
        PropertyList::Dictionary info;
    } cases[] = {
        {"another piano", std::make_shared<std::string>("another-uid"), good},
        {"a copy of the uid text", std::make_shared<std::string>(conductor->tessalyPiano->uid), good},
        {"no object", nullptr, good},
        {"no value", conductor->announcer(), {{"param", PropertyList::object(BaseParameter::driftDepth)}}},
        {"value not a real", conductor->announcer(),
         {{"normalized", PropertyList(std::string("0.9"))}, {"param", PropertyList::object(BaseParameter::driftDepth)}}},
        {"param not a parameter", conductor->announcer(), {{"normalized", PropertyList(0.9f)}, {"param", PropertyList(3)}}},
    };
    for (const auto &c : cases) {
        LocalNotificationCenter::shared().center.post("driftDepth", c.object, c.info);
        DispatchQueue::runMainUntilIdle();
        EXPECT_EQ(knob->knobValue(), shown) << c.name;
    }
    // The same dictionary from the right sender moves the knob. This shows that the panel was
    // listening all along and that the rows above were turned away for their contents.
    LocalNotificationCenter::shared().center.post("driftDepth", conductor->announcer(), good);
    DispatchQueue::runMainUntilIdle();
    EXPECT_EQ(knob->knobValue(), CGFloat(0.9f));
}

TEST_F(KnobPanelTest, AnnouncementFromAnotherThreadChangesNoViewBeforeTheMainQueueRuns)
{
    auto panel = show<MoreController>("MorePanel", "MoreController");
    auto knob = panel->reverbMixKnob.get();
    // Joining at once means the parameter is already set when the knob is read, so an unchanged
    // knob proves that the update is waiting for the main queue and not for the thread.
    std::thread([&] { parameter(BaseParameter::reverbMix).setValue(0.8f); }).join();
    EXPECT_NE(knob->knobValue(), CGFloat(0.8f));
    DispatchQueue::runMainUntilIdle();
    EXPECT_EQ(knob->knobValue(), CGFloat(0.8f));
}

TEST_F(KnobPanelTest, CrushSwitchShowsOnForAnyValueAboveZero)
{
    auto panel = show<MoreController>("MorePanel", "MoreController");
    auto crush = panel->crushToggleSwitch.get();
    struct Case {
        float value;
        bool on;
    } cases[] = {{0.01f, true}, {0, false}, {1, true}};
    for (const auto &c : cases) {
        parameter(BaseParameter::crushEnable).setValue(c.value);
        DispatchQueue::runMainUntilIdle();
        EXPECT_EQ(crush->isSelected(), c.on) << c.value;
        EXPECT_EQ(crush->value, c.on ? 1 : 0) << c.value;
    }
    driver.tap(centre(*crush));
    EXPECT_EQ(parameter(BaseParameter::crushEnable).value(), 0) << "tapping on → off writes 0";
    EXPECT_TRUE(window->writePNG("snapshots/panels/MorePanel.png", 2));
}

TEST_F(KnobPanelTest, DoubleTapReturnsToTheFirstAppearancesValue)
{
    auto panel = show<MainController>("MainPanel", "MainController");
    auto knob = panel->cs80VolumeKnob.get();
    // Read after show(), so this is the value the knob met on its first appearance and the one a
    // double tap has to restore.
    const float first = parameter(BaseParameter::cs80Volume).value();
    parameter(BaseParameter::cs80Volume).setValue(0.9f); // as a preset load would
    panel->view()->removeFromSuperview();
    // If this second appearance replaced the remembered value, the double tap would return to 0.9
    // instead of the first value.
    root->view()->addSubview(panel->view()); // a later appearance keeps the first value
    DispatchQueue::runMainUntilIdle();
    HostClock::advance(1);
    driver.doubleTap(centre(*knob));
    DispatchQueue::runMainUntilIdle();
    EXPECT_NEAR(parameter(BaseParameter::cs80Volume).value(), first, 1e-6);
    EXPECT_NEAR(knob->knobValue(), first, 1e-6);
}

TEST_F(KnobPanelTest, WithoutAConductorKnobsMoveAndNoParameterChanges)
{
    auto panel = show<MainController>("MainPanel", "iPhoneMainController", false);
    std::vector<float> values;
    for (int a = 0; a < 17; ++a) {
        // Taken from the conductor, which exists although the panel was not given it, so a write
        // that reached it by another way would show up below.
        values.push_back(conductor->controls()[std::size_t(a)]->param->value());
    }
    auto knob = panel->masterVolumeKnob.get();
    EXPECT_FALSE(knob->parameter());
    const CGPoint c = centre(*knob);
    // Sixty points to the right give 0.3, the same 0.005 a point as an upward drag. The knob
    // starts from 0 here, as no parameter has given it a value.
    driver.drag(c, {c.x + 60, c.y}, 3);
    EXPECT_NEAR(knob->knobValue(), 0.3, 1e-9);
    for (int a = 0; a < 17; ++a) {
        EXPECT_EQ(conductor->controls()[std::size_t(a)]->param->value(), values[std::size_t(a)]) << a;
    }
}

TEST_F(KnobPanelTest, ScenesConnectEveryControlInTableOrder)
{
    auto main = UIStoryboard::make("MainPanel")->instantiateViewController<MainController>("iPhoneMainController");
    main->conductor = conductor;
    main->view();
    // Without a window the panel never appears, so the binding is called by hand. It comes after
    // view(), because the outlets are connected by loading.
    main->bindParameters();
    const BaseParameter mainOrder[] = {BaseParameter::volume,     BaseParameter::pianoVolume, BaseParameter::cs80Volume,
                                       BaseParameter::noiseVolume, BaseParameter::toneFilter, BaseParameter::driftDepth,
                                       BaseParameter::driftRate};
    auto controls = main->parameterControls();
    // The size is asserted first, so that a longer list of controls cannot run past the end of the
    // expected table.
    ASSERT_EQ(controls.size(), std::size(mainOrder));
    for (std::size_t i = 0; i < controls.size(); ++i) {
        EXPECT_EQ(controls[i]->parameter()->baseParameter, mainOrder[i]) << i;
    }
    EXPECT_EQ(main->masterVolumeKnob->totalFrames(), 64);
    auto more = UIStoryboard::make("MorePanel")->instantiateViewController<MoreController>("MoreController");
    more->conductor = conductor;
    more->view();
    more->bindParameters();
    const BaseParameter moreOrder[] = {BaseParameter::release,    BaseParameter::tuningSemi,  BaseParameter::tremoloRate,
                                       BaseParameter::tremoloDepth, BaseParameter::reverbSize, BaseParameter::reverbMix,
                                       BaseParameter::crushEnable, BaseParameter::crushRate,  BaseParameter::distortAmount};
    controls = more->parameterControls();
    ASSERT_EQ(controls.size(), std::size(moreOrder));
    for (std::size_t i = 0; i < controls.size(); ++i) {
        EXPECT_EQ(controls[i]->parameter()->baseParameter, moreOrder[i]) << i;
    }
    // The view is never asked for here, so the outlets stay unconnected and listing the controls
    // has to throw.
    auto unloaded = UIStoryboard::make("MorePanel")->instantiateViewController<MoreController>("MoreController");
    EXPECT_THROW(unloaded->parameterControls(), NSException) << "an unconnected outlet is a configuration error";
}

TEST(ScaleEntireRange, MapsOneRangeOntoAnother)
{
    // 5 lies halfway through 0 to 10, and halfway through 100 to 200 is 150.
    EXPECT_DOUBLE_EQ(scaleEntireRange(5, 0, 10, 100, 200), 150);
    // A range may start below zero: 0 is halfway from -1 to 1, and half of 127 is 63.5, with no
    // rounding to a whole number.
    EXPECT_DOUBLE_EQ(scaleEntireRange(0, -1, 1, 0, 127), 63.5);
}

} // namespace
