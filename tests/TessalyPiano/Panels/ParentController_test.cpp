// The piano screen from the extension's entry: embedding in both call orders, the first
// appearance's settings, playing the unit from the keyboard and bending it from the pad.

#include "ParentScreenFixture.hpp"
#include "Platform/Crash/CrashReportClient.hpp"
#include "Platform/Foundation/Bundle.hpp"
#include "TessalyPiano/Panels/PresetsController.hpp"
#include "support/TestSupport.hpp"
#include "support/UnitRendering.hpp"

#include <algorithm>
#include <cctype>
#include <typeinfo>

namespace parenttest {
namespace {

struct EntryCase {
    UIUserInterfaceIdiom idiom;
    bool unitFirst;
    const char *unusedScene; // removed, so only the expected scene can serve
    const char *name;
};

class EntryTest : public ScreenTest, public ::testing::WithParamInterface<EntryCase> {};

TEST_P(EntryTest, EmbedsTheScreenOfTheIdiomAndHandsItTheConductor)
{
    const EntryCase &c = GetParam();
    Bundle::setMain(std::make_shared<Bundle>("com.tessaly.piano.extension", std::filesystem::temp_directory_path(),
                                             PropertyList::Dictionary{{AudioUnitViewController::crashReportSecretKey,
                                                                       PropertyList(std::string("secret-from-info"))}}));
    UIStoryboard::unregisterScene("Parent", c.unusedScene);
    UIDevice::current().setUserInterfaceIdiom(c.idiom);
    CrashReportClient::reset();
    if (c.unitFirst) {
        open();
    } else {
        show();
        createUnit();
    }
    Bundle::setMain(nullptr);
    const auto parent = screen();
    ASSERT_TRUE(parent);
    EXPECT_EQ(entry->children().size(), 1u);
    EXPECT_EQ(parent->conductor(), conductor());
    EXPECT_EQ(parent->mainController()->conductor, conductor());
    EXPECT_EQ(parent->moreController()->conductor, conductor());
    EXPECT_EQ(parent->presetsController()->conductor, conductor());
    EXPECT_EQ(parent->view()->frame(), entry->containerView->bounds());
    EXPECT_EQ(parent->view()->autoresizingMask().rawValue, 18u);
    ASSERT_EQ(CrashReportClient::starts().size(), 1u);
    EXPECT_EQ(CrashReportClient::starts()[0].secret, "secret-from-info");
    EXPECT_EQ(CrashReportClient::starts()[0].services, std::vector<std::string>{CrashReportClient::crashesService});
}

INSTANTIATE_TEST_SUITE_P(Orders, EntryTest,
                         ::testing::Values(EntryCase{UIUserInterfaceIdiom::pad, true, "iPhoneParentController", "padUnitFirst"},
                                           EntryCase{UIUserInterfaceIdiom::pad, false, "iPhoneParentController", "padViewFirst"},
                                           EntryCase{UIUserInterfaceIdiom::phone, true, "ParentController", "phoneUnitFirst"},
                                           EntryCase{UIUserInterfaceIdiom::phone, false, "ParentController", "phoneViewFirst"}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(ScreenTest, FailedUnitConstructionKeepsThePreviousUnitAndConductor)
{
    open();
    const auto before = conductor();
    TessalyPiano_AudioUnit::setDependencies(
        {[this] { return presets; },
         [](const std::shared_ptr<PresetsManager> &) -> std::shared_ptr<TessalyPianoSoundEngine> {
             throw NSError("test", 1, {});
         }});
    EXPECT_THROW(entry->createAudioUnit(TessalyPianoComponent::componentDescription()), NSError);
    EXPECT_EQ(entry->audioUnit, unit);
    EXPECT_EQ(screen()->conductor(), before);
}

const std::vector<std::string> kKeys{"settingID", "firstRun", "isPreRelease", "signedMailingList", "backgroundAudioOn",
                                     "midiChannel", "omniMode", "pushNotifications", "userEmail",
                                     "bufferLengthRawValue", "pitchBendUpperSemitones", "pitchBendLowerSemitones",
                                     "isEasterEggUnlocked", "velocitySetting", "launches", "hasShownIntroScreen",
                                     "presetsVersion", "labelMode", "octaveRange", "darkMode", "velocity",
                                     "currentBankIndex", "currentPresetIndex", "firstRunAsAUv3", "midiCCs"};

struct FirstRunCase {
    UIUserInterfaceIdiom idiom;
    const char *machine;
    std::int64_t exponent;
    const char *name;
};

class FirstRunTest : public ScreenTest, public ::testing::WithParamInterface<FirstRunCase> {};

TEST_P(FirstRunTest, FirstAppearanceWritesTheSettingsAndAppliesTheFirstRunLength)
{
    const FirstRunCase &c = GetParam();
    UIDevice::current().setUserInterfaceIdiom(c.idiom);
    UIDevice::current().setMachineIdentifier(c.machine);
    open();
    // Defaults, then the gathered values; the introduction's gather follows.
    EXPECT_EQ(screen()->settingsWrites(), 3u);
    const auto file = settings();
    std::vector<std::string> keys;
    for (const auto &item : file.items()) {
        keys.push_back(item.key());
    }
    EXPECT_EQ(keys, kKeys);
    EXPECT_EQ(file["launches"], 1);
    EXPECT_EQ(file["firstRun"], false);
    EXPECT_EQ(file["hasShownIntroScreen"], true);
    EXPECT_EQ(file["bufferLengthRawValue"], c.exponent);
    EXPECT_EQ(int(SXSettings::bufferLength()), c.exponent);
}

INSTANTIATE_TEST_SUITE_P(Devices, FirstRunTest,
                         ::testing::Values(FirstRunCase{UIUserInterfaceIdiom::pad, "iPad8,1", 9, "pad"},
                                           FirstRunCase{UIUserInterfaceIdiom::phone, "iPhone10,3", 10, "phone"},
                                           FirstRunCase{UIUserInterfaceIdiom::pad, "iPad3,5", 10, "iPad4"}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(ScreenTest, ASecondScreenKeepsTheLengthChosenAfterTheFirstRun)
{
    open();
    SXSettings::setBufferLength(SXSettings::BufferLength::samples128);
    screen()->bufferLengthChanged();
    entry = UIStoryboard::make("MainInterface")->instantiateViewController<AudioUnitViewController>("AudioUnitViewController");
    window = UIWindow::make(CGRect::make(0, 0, 1024, 768));
    show();
    EXPECT_EQ(SXSettings::bufferLength(), SXSettings::BufferLength::samples128);
    EXPECT_EQ(settings()["bufferLengthRawValue"], 7);
    EXPECT_EQ(settings()["launches"], 2);
    EXPECT_EQ(screen()->settingsWrites(), 1u) << "a file exists and the introduction was shown";
}

TEST_F(ScreenTest, AKeyTouchPlaysTheUnitAndItsReleaseFallsSilent)
{
    open();
    unit->allocateRenderResources();
    auto &keys = *screen()->keyboardView;
    UITouchDriver driver(window);
    double time = 0;
    auto renderRMS = [&](int cycles) {
        std::vector<float> all;
        for (int i = 0; i < cycles; ++i) {
            auto samples = sxtest::renderCycle(*unit, 512, time);
            time += 512;
            all.insert(all.end(), samples.begin(), samples.begin() + 512);
        }
        return all;
    };
    const auto quiet = renderRMS(4);
    EXPECT_LT(sxtest::peak(quiet), 1e-4);
    const auto touch = driver.begin({inWindow(keys, {100, 70})});
    EXPECT_FALSE(keys.onKeys.empty());
    const auto playing = renderRMS(20);
    EXPECT_GT(sxtest::rms(playing), 1e-3);
    EXPECT_TRUE(sxtest::allFiniteAndNormal(playing));
    driver.end(touch);
    EXPECT_TRUE(keys.onKeys.empty());
    renderRMS(1000); // the release and the reverb's tail
    const auto after = renderRMS(8);
    EXPECT_LT(sxtest::peak(after), 1e-4);
}

TEST_F(ScreenTest, APitchPadDragBendsBothLayersAndTheReturnMakesThemNeutral)
{
    open();
    auto &pad = *screen()->pitchPad;
    auto &bank = *conductor()->tessalyPiano->core;
    const double neutral1 = bank.sampler1->pitchBend(), neutral2 = bank.sampler2->pitchBend();
    UITouchDriver driver(window);
    const auto id = driver.begin({inWindow(pad, {pad.bounds().midX(), pad.bounds().midY()})});
    driver.move(id[0], inWindow(pad, {pad.bounds().midX(), 5}));
    EXPECT_GT(bank.sampler1->pitchBend(), neutral1 + 1);
    EXPECT_NEAR(bank.sampler2->pitchBend() - neutral2, bank.sampler1->pitchBend() - neutral1, 1e-9);
    driver.end(id);
    HostClock::advance(0.05);
    DispatchQueue::runMainUntilIdle();
    EXPECT_DOUBLE_EQ(bank.sampler1->pitchBend(), neutral1);
    EXPECT_DOUBLE_EQ(bank.sampler2->pitchBend(), neutral2);
    EXPECT_EQ(bank.sampler1PitchBend, 0);
}

TEST_F(ScreenTest, PanicLeavesNoHeldNote)
{
    open();
    unit->allocateRenderResources();
    auto &keys = *screen()->keyboardView;
    UITouchDriver driver(window);
    screen()->holdToggle->callback(1);
    ASSERT_TRUE(keys.holdMode);
    const auto ids = driver.begin({inWindow(keys, {40, 200}), inWindow(keys, {300, 200})});
    driver.end(ids);
    EXPECT_EQ(keys.onKeys.size(), 2u) << "held";
    double time = 0;
    sxtest::renderCycle(*unit, 512, time);
    screen()->midiPanicButton->callback(0);
    EXPECT_TRUE(keys.onKeys.empty());
    auto alert = std::dynamic_pointer_cast<UIAlertController>(screen()->presentedViewController());
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title(), "Midi Panic");
    EXPECT_EQ(alert->message(), "All notes have been turned off.");
    for (int i = 0; i < 1000; ++i) {
        time += 512;
        sxtest::renderCycle(*unit, 512, time);
    }
    time += 512;
    EXPECT_LT(sxtest::peak(sxtest::renderCycle(*unit, 512, time)), 1e-4);
}

class StartUpTest : public ScreenTest, public ::testing::WithParamInterface<bool> {};

// A host that makes the unit first, or shows the view first: either way the screen opens on the
// factory bank's first preset, with its name on the display and its description in capitals.
TEST_P(StartUpTest, TheDisplayShowsTheCurrentPresetsNameAndTheMainPanelItsDescription)
{
    if (GetParam()) {
        open();
    } else {
        show();
        createUnit();
        DispatchQueue::runMainUntilIdle();
    }
    const auto all = presets->allPresets();
    ASSERT_FALSE(all.empty()) << "the factory bank";
    const auto current = conductor()->currentPreset();
    ASSERT_TRUE(current);
    EXPECT_EQ(current->uid, all.front().uid);
    ASSERT_FALSE(current->infoText.empty());
    std::string capitals = current->infoText;
    std::transform(capitals.begin(), capitals.end(), capitals.begin(), [](unsigned char c) { return char(std::toupper(c)); });
    EXPECT_EQ(screen()->displayLabel->text, current->name);
    EXPECT_EQ(screen()->mainController()->presetDescText->text, capitals);
    EXPECT_EQ(screen()->presetsController()->conductor, conductor());
}

INSTANTIATE_TEST_SUITE_P(Orders, StartUpTest, ::testing::Bool(),
                         [](const auto &info) { return std::string(info.param ? "unitFirst" : "viewFirst"); });

/// Every shown view below `root` whose frame, in `root`'s coordinates, leaves `root`'s bounds.
void collectOutside(UIView &root, UIView &view, std::vector<std::string> &outside)
{
    for (const auto &subview : view.subviews()) {
        if (subview->isHidden()) {
            continue;
        }
        const CGRect r = view.convert(subview->frame(), &root);
        const CGRect b = root.bounds();
        constexpr CGFloat slack = 0.01;
        if (r.minX() < b.minX() - slack || r.minY() < b.minY() - slack || r.maxX() > b.maxX() + slack ||
            r.maxY() > b.maxY() + slack) {
            const UIView &shown = *subview;
            outside.push_back(std::string(typeid(shown).name()) + " at (" + std::to_string(r.minX()) + ", " +
                              std::to_string(r.minY()) + ", " + std::to_string(r.width()) + " x " +
                              std::to_string(r.height()) + ")");
        }
        collectOutside(root, *subview, outside);
    }
}

struct ScreenSize {
    UIUserInterfaceIdiom idiom;
    CGFloat width, height;
    const char *name;
};
void PrintTo(const ScreenSize &size, std::ostream *out) { *out << size.name; }

class ScreenSizeTest : public ScreenTest, public ::testing::WithParamInterface<ScreenSize> {};

// The pads' markers included, at either end of their travel.
TEST_P(ScreenSizeTest, EveryControlLiesInsideTheScreen)
{
    const ScreenSize &c = GetParam();
    UIDevice::current().setUserInterfaceIdiom(c.idiom);
    entry = UIStoryboard::make("MainInterface")->instantiateViewController<AudioUnitViewController>("AudioUnitViewController");
    window = UIWindow::make(CGRect::make(0, 0, c.width, c.height));
    open();
    pump();
    auto &root = *screen()->view();
    ASSERT_EQ(root.bounds(), CGRect::make(0, 0, c.width, c.height));
    for (const CGFloat position : {0.0, 1.0}) {
        screen()->pitchPad->resetToPosition(0.5, position);
        screen()->modWheelPad->resetToPosition(0.5, position);
        pump();
        std::vector<std::string> outside;
        collectOutside(root, root, outside);
        EXPECT_TRUE(outside.empty()) << "pads at " << position << ": " << ::testing::PrintToString(outside);
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, ScreenSizeTest,
                         ::testing::Values(ScreenSize{UIUserInterfaceIdiom::pad, 1024, 768, "pad"},
                                           ScreenSize{UIUserInterfaceIdiom::phone, 667, 375, "phone"}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(ScreenTest, ScreenSnapshots)
{
    std::filesystem::create_directories("snapshots/screen");
    open();
    screen()->view()->writePNG("snapshots/screen/ParentController.png", 2);
    window.reset();
    entry.reset();
    unit.reset();
    DispatchQueue::runMainUntilIdle();
    UIDevice::current().setUserInterfaceIdiom(UIUserInterfaceIdiom::phone);
    entry = UIStoryboard::make("MainInterface")->instantiateViewController<AudioUnitViewController>("AudioUnitViewController");
    window = UIWindow::make(CGRect::make(0, 0, 667, 375));
    open();
    screen()->view()->writePNG("snapshots/screen/iPhoneParentController.png", 2);
    EXPECT_TRUE(std::filesystem::exists("snapshots/screen/iPhoneParentController.png"));
}

} // namespace
} // namespace parenttest
