// The piano screen from the extension's entry: embedding in both call orders, the first
// appearance's settings, playing the unit from the keyboard and bending it from the pad.

#include "ParentScreenFixture.hpp"
#include "Platform/Crash/CrashReportClient.hpp"
#include "Platform/Foundation/Bundle.hpp"
#include "Platform/UIKit/TypeName.hpp"
#include "TessalyPiano/Panels/PresetsController.hpp"
#include "support/TestSupport.hpp"
#include "support/UnitRendering.hpp"

#include <algorithm>
#include <cctype>
#include <typeinfo>

namespace parenttest {
namespace {

// One idiom combined with one order of the host's calls. With unitFirst false the view is shown
// before any unit exists.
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
    // Installed before the entry is opened, as the crash reporter's secret is read from the main
    // bundle on the way. It is taken out again once the screen is up.
    Bundle::setMain(std::make_shared<Bundle>("com.tessaly.piano.extension", std::filesystem::temp_directory_path(),
                                             PropertyList::Dictionary{{AudioUnitViewController::crashReportSecretKey,
                                                                       PropertyList(std::string("secret-from-info"))}}));
    UIStoryboard::unregisterScene("Parent", c.unusedScene);
    UIDevice::current().setUserInterfaceIdiom(c.idiom);
    // The list of starts is shared by the whole process; clearing it lets the count below belong
    // to this case alone.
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
    // Both the view and the unit can arrive last, and whichever does completes the embedding. One
    // child and one crash reporter start show that the two paths do not both do the work.
    EXPECT_EQ(entry->children().size(), 1u);
    EXPECT_EQ(parent->conductor(), conductor());
    EXPECT_EQ(parent->mainController()->conductor, conductor());
    EXPECT_EQ(parent->moreController()->conductor, conductor());
    EXPECT_EQ(parent->presetsController()->conductor, conductor());
    EXPECT_EQ(parent->view()->frame(), entry->containerView->bounds());
    // 18 is flexible width (2) together with flexible height (16), so the embedded screen follows
    // its container when the host resizes it.
    EXPECT_EQ(parent->view()->autoresizingMask().rawValue, 18u);
    ASSERT_EQ(CrashReportClient::starts().size(), 1u);
    EXPECT_EQ(CrashReportClient::starts()[0].secret, "secret-from-info");
    EXPECT_EQ(CrashReportClient::starts()[0].services, std::vector<std::string>{CrashReportClient::crashesService});
}

// Both idioms in both orders. The pad rows remove the phone's scene and the phone rows remove the
// pad's, and the last field becomes the suffix of the test's name, so it has to be unique and free
// of spaces.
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
    // Replaced after open(), so the first unit is built normally and the second one fails while
    // its sound engine is being made.
    TessalyPiano_AudioUnit::setDependencies(
        {[this] { return presets; },
         [](const std::shared_ptr<PresetsManager> &) -> std::shared_ptr<TessalyPianoSoundEngine> {
             throw NSError("test", 1, {});
         }});
    EXPECT_THROW(entry->createAudioUnit(TessalyPianoComponent::componentDescription()), NSError);
    // The error leaves createAudioUnit, yet the entry still holds the first unit and the screen
    // its conductor: nothing may be swapped before the new unit is complete.
    EXPECT_EQ(entry->audioUnit, unit);
    EXPECT_EQ(screen()->conductor(), before);
}

// The keys in the order in which the settings file lists them. The test compares whole vectors, so
// a setting that is added, removed or moved has to change here too.
const std::vector<std::string> kKeys{"settingID", "firstRun", "isPreRelease", "signedMailingList", "backgroundAudioOn",
                                     "midiChannel", "omniMode", "pushNotifications", "userEmail",
                                     "bufferLengthRawValue", "pitchBendUpperSemitones", "pitchBendLowerSemitones",
                                     "isEasterEggUnlocked", "velocitySetting", "launches", "hasShownIntroScreen",
                                     "presetsVersion", "labelMode", "octaveRange", "darkMode", "velocity",
                                     "currentBankIndex", "currentPresetIndex", "firstRunAsAUv3", "midiCCs"};

// The exponent is the buffer length as a power of two: 9 stands for 512 samples and 10 for 1024.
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
    // The idiom and the machine are set before open(), because the first appearance picks the
    // buffer length from the device.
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

// The idiom alone does not settle the length: two rows are pads, yet "iPad8,1" gets 9 and
// "iPad3,5" gets 10, the same as the phone.
INSTANTIATE_TEST_SUITE_P(Devices, FirstRunTest,
                         ::testing::Values(FirstRunCase{UIUserInterfaceIdiom::pad, "iPad8,1", 9, "pad"},
                                           FirstRunCase{UIUserInterfaceIdiom::phone, "iPhone10,3", 10, "phone"},
                                           FirstRunCase{UIUserInterfaceIdiom::pad, "iPad3,5", 10, "iPad4"}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(ScreenTest, ASecondScreenKeepsTheLengthChosenAfterTheFirstRun)
{
    open();
    // A length unlike the first run's, so that applying the first-run choice again would be
    // noticed. bufferLengthChanged() then puts it in the file that the second screen reads.
    SXSettings::setBufferLength(SXSettings::BufferLength::samples128);
    screen()->bufferLengthChanged();
    // A new entry and a new window stand for opening the screen again over the same settings file.
    // show() is enough here, since the settings are handled when the screen appears.
    entry = UIStoryboard::make("MainInterface")->instantiateViewController<AudioUnitViewController>("AudioUnitViewController");
    window = UIWindow::make(CGRect::make(0, 0, 1024, 768));
    show();
    EXPECT_EQ(SXSettings::bufferLength(), SXSettings::BufferLength::samples128);
    // 7 is the exponent of 128 samples.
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
    // Counted in samples and not in seconds: it grows by 512 with each cycle, so successive calls
    // render one continuous stretch.
    double time = 0;
    // Despite its name this returns the samples and not a level; the callers apply peak or rms to
    // them. The first 512 samples of each cycle are joined, so four cycles give 2048.
    auto renderRMS = [&](int cycles) {
        std::vector<float> all;
        for (int i = 0; i < cycles; ++i) {
            auto samples = sxtest::renderCycle(*unit, 512, time);
            time += 512;
            all.insert(all.end(), samples.begin(), samples.begin() + 512);
        }
        return all;
    };
    // Taken before the touch, to prove that the sound measured later comes from the key.
    const auto quiet = renderRMS(4);
    EXPECT_LT(sxtest::peak(quiet), 1e-4);
    // The finger stays down until end() is called, so the twenty cycles below are rendered with
    // the key held.
    const auto touch = driver.begin({inWindow(keys, {100, 70})});
    EXPECT_FALSE(keys.onKeys.empty());
    const auto playing = renderRMS(20);
    EXPECT_GT(sxtest::rms(playing), 1e-3);
    EXPECT_TRUE(sxtest::allFiniteAndNormal(playing));
    driver.end(touch);
    EXPECT_TRUE(keys.onKeys.empty());
    // The result is thrown away. A thousand cycles are 512000 samples, more than eleven seconds at
    // 44.1 kHz, and silence is measured only after them.
    renderRMS(1000); // the release and the reverb's tail
    const auto after = renderRMS(8);
    EXPECT_LT(sxtest::peak(after), 1e-4);
}

TEST_F(ScreenTest, APitchPadDragBendsBothLayersAndTheReturnMakesThemNeutral)
{
    open();
    auto &pad = *screen()->pitchPad;
    auto &bank = *conductor()->tessalyPiano->core;
    // Read before the touch, as the neutral bend is whatever the samplers start with and need not
    // be zero.
    const double neutral1 = bank.sampler1->pitchBend(), neutral2 = bank.sampler2->pitchBend();
    UITouchDriver driver(window);
    const auto id = driver.begin({inWindow(pad, {pad.bounds().midX(), pad.bounds().midY()})});
    // Five points below the pad's top edge, and so close to a full upward bend.
    driver.move(id[0], inWindow(pad, {pad.bounds().midX(), 5}));
    EXPECT_GT(bank.sampler1->pitchBend(), neutral1 + 1);
    // The distances from neutral are compared and not the bends themselves, so the layers may have
    // different neutral values and still have to move together.
    EXPECT_NEAR(bank.sampler2->pitchBend() - neutral2, bank.sampler1->pitchBend() - neutral1, 1e-9);
    driver.end(id);
    // The pad's way back takes time and runs on the main queue, so the clock is moved on and the
    // queue drained before the bends are read.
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
    // The callback is called directly, as the toggle would on being switched on. With hold on,
    // lifting the fingers leaves both keys sounding.
    screen()->holdToggle->callback(1);
    ASSERT_TRUE(keys.holdMode);
    const auto ids = driver.begin({inWindow(keys, {40, 200}), inWindow(keys, {300, 200})});
    driver.end(ids);
    EXPECT_EQ(keys.onKeys.size(), 2u) << "held";
    double time = 0;
    // One cycle is rendered before the panic, so that the unit has run with the notes held and
    // there is something to silence.
    sxtest::renderCycle(*unit, 512, time);
    screen()->midiPanicButton->callback(0);
    EXPECT_TRUE(keys.onKeys.empty());
    auto alert = std::dynamic_pointer_cast<UIAlertController>(screen()->presentedViewController());
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title(), "Midi Panic");
    EXPECT_EQ(alert->message(), "All notes have been turned off.");
    // Gives the release and any tail time to end. The time is advanced before each render, since
    // the cycle above already used time 0, and the level is then taken from one further cycle.
    for (int i = 0; i < 1000; ++i) {
        time += 512;
        sxtest::renderCycle(*unit, 512, time);
    }
    time += 512;
    EXPECT_LT(sxtest::peak(sxtest::renderCycle(*unit, 512, time)), 1e-4);
}

std::string capitals(std::string text)
{
    // The parameter is an unsigned char because std::toupper is undefined for negative values,
    // which a plain char can hold beyond ASCII. It works byte by byte, so in the default locale
    // accented letters in UTF-8 stay as they are.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::toupper(c)); });
    return text;
}

// The parameter says whether the unit is made before the view is shown.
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
        // Here the conductor arrives when the screen is already up, so the labels are read after
        // the queued work has run.
        DispatchQueue::runMainUntilIdle();
    }
    const auto all = presets->allPresets();
    // Asserted because front() on an empty list is undefined.
    ASSERT_FALSE(all.empty()) << "the factory bank";
    const auto current = conductor()->currentPreset();
    ASSERT_TRUE(current);
    EXPECT_EQ(current->uid, all.front().uid);
    ASSERT_FALSE(current->infoText.empty());
    EXPECT_EQ(screen()->displayLabel->text, current->name);
    EXPECT_EQ(screen()->mainController()->presetDescText->text, capitals(current->infoText));
    EXPECT_EQ(screen()->presetsController()->conductor, conductor());
}

INSTANTIATE_TEST_SUITE_P(Orders, StartUpTest, ::testing::Bool(),
                         [](const auto &info) { return std::string(info.param ? "unitFirst" : "viewFirst"); });

// Used for failure messages. typeid on a reference gives the view's actual class, and the
// rectangle is printed as it was passed, so the caller decides whose coordinates it shows.
std::string describe(const UIView &view, const CGRect &r)
{
    return typeName(typeid(view)) + " at (" + std::to_string(r.minX()) + ", " + std::to_string(r.minY()) +
           ", " + std::to_string(r.width()) + " x " + std::to_string(r.height()) + ")";
}

// A hundredth of a point, which absorbs rounding in layout and conversion. In a screen 667 wide a
// right edge at 667.005 passes and one at 667.02 is reported.
constexpr CGFloat kSlack = 0.01;

/// Every shown view below `root` whose frame, in `root`'s coordinates, leaves `root`'s bounds.
void collectOutside(UIView &root, UIView &view, std::vector<std::string> &outside)
{
    for (const auto &subview : view.subviews()) {
        // A hidden view takes its whole subtree with it, as nothing below it is drawn.
        if (subview->isHidden()) {
            continue;
        }
        // A subview's frame is in the coordinates of the view holding it, so the conversion starts
        // from view and not from the subview.
        const CGRect r = view.convert(subview->frame(), &root);
        const CGRect b = root.bounds();
        if (r.minX() < b.minX() - kSlack || r.minY() < b.minY() - kSlack || r.maxX() > b.maxX() + kSlack ||
            r.maxY() > b.maxY() + kSlack) {
            outside.push_back(describe(*subview, r));
        }
        // Descends even below a view already reported, so one misplaced container can bring
        // several entries with it.
        collectOutside(root, *subview, outside);
    }
}

/// Every shown view that reaches out of the view holding it where that view does not clip: it
/// is drawn over the holder's neighbours. A pad's marker overhangs its pad by design, within the
/// pad's column beside the keys.
void collectSpilled(UIView &root, UIView &view, std::vector<std::string> &spilled)
{
    // Three holders are exempt: the root, whose edges collectOutside checks, a clipping view,
    // which draws nothing beyond itself, and a pad. The exemption covers direct children; the
    // recursion still looks further down.
    const bool overhangs = &view == &root || view.clipsToBounds() || dynamic_cast<const SXVerticalPad *>(&view);
    for (const auto &subview : view.subviews()) {
        if (subview->isHidden()) {
            continue;
        }
        // Both rectangles are in the holder's coordinates, so they compare without conversion.
        // This also holds for a scrolled holder, whose bounds do not start at zero.
        const CGRect r = subview->frame(), b = view.bounds();
        if (!overhangs &&
            (r.minX() < b.minX() - kSlack || r.minY() < b.minY() - kSlack || r.maxX() > b.maxX() + kSlack ||
             r.maxY() > b.maxY() + kSlack)) {
            // Converted to the root's coordinates for the message alone. superview() is
            // dereferenced unchecked, which relies on the root, the one view that may lack a
            // parent, having been exempted above.
            spilled.push_back(describe(*subview, view.convert(r, &root)) + " out of " +
                              describe(view, view.superview()->convert(view.frame(), &root)));
        }
        collectSpilled(root, *subview, spilled);
    }
}

/// A shown view that draws or takes touches, with its frame in the screen's coordinates.
struct Placed {
    // Not owned: the list may be used only while the view tree it was collected from stands.
    const UIView *view;
    CGRect frame;
};

/// The shown views below `view` that a person sees as one thing each: every control, label,
/// image or table as a whole (its own parts are its business), and every container that paints
/// a background, beside the children it holds. An invisible plain container is only its children.
void collectPlaced(UIView &root, UIView &view, std::vector<Placed> &placed)
{
    for (const auto &subview : view.subviews()) {
        // A nearly transparent view is dropped with its children, since its alpha applies to them
        // as well.
        if (subview->isHidden() || subview->alpha() < 0.01) {
            continue;
        }
        const UIView &shown = *subview;
        // True for a plain UIView and not for its subclasses, because typeid compares the exact
        // class.
        const bool container = typeid(shown) == typeid(UIView);
        // A plain view with no background and no children is listed as well, as it may be a
        // placeholder that claims its own space. A plain view with children and no background is
        // left out and stands only for them.
        if (!container || subview->backgroundColor() || subview->subviews().empty()) {
            placed.push_back({subview.get(), view.convert(subview->frame(), &root)});
        }
        // A painted container is listed above and also searched, so its children are compared with
        // the views outside it. The parts of a label or control are not looked at.
        if (container) {
            collectPlaced(root, *subview, placed);
        }
    }
}

/// Pairs of shown views that cover each other; a container and what it holds are no pair.
std::vector<std::string> overlaps(UIView &root)
{
    std::vector<Placed> placed;
    collectPlaced(root, root, placed);
    std::vector<std::string> found;
    for (std::size_t i = 0; i < placed.size(); ++i) {
        // Starting after i meets each pair once and never compares a view with itself.
        for (std::size_t j = i + 1; j < placed.size(); ++j) {
            const Placed &a = placed[i], &b = placed[j];
            // Without this a painted container would be reported against every child lying on it.
            if (a.view->isDescendant(b.view) || b.view->isDescendant(a.view)) {
                continue;
            }
            const CGRect common = a.frame.intersection(b.frame);
            // The overlap has to exceed the slack both ways, so neighbours that share an edge do
            // not count. A view 100 wide at 0 and another at 100 share a width of 0; with the
            // second at 99 they share 1 and are reported.
            if (common.width() > kSlack && common.height() > kSlack) {
                found.push_back(describe(*a.view, a.frame) + " and " + describe(*b.view, b.frame));
            }
        }
    }
    return found;
}

/// Whether `text` drawn with `attributes` fits `bounds`: on one line, or wrapped at its width.
bool fits(const std::string &text, const NSStringAttributes &attributes, CGSize bounds, bool oneLine)
{
    // A single line is measured at its natural width, so a text that is too long fails on the
    // width. Wrapped text is laid out at the width of the bounds, so too much of it fails on the
    // height.
    const CGSize drawn = oneLine ? size(text, attributes)
                                 : boundingRect(text, {bounds.width, 0}, {NSStringDrawingOptions::usesLineFragmentOrigin},
                                                attributes)
                                       .size;
    return drawn.width <= bounds.width + kSlack && drawn.height <= bounds.height + kSlack;
}

/// Every shown label and button below `view` whose text does not fit its bounds in its font.
void collectCutTexts(const UIView &view, std::vector<std::string> &cut)
{
    for (const auto &subview : view.subviews()) {
        if (subview->isHidden()) {
            continue;
        }
        const CGSize bounds = subview->bounds().size;
        if (const auto *label = dynamic_cast<const UILabel *>(subview.get()); label && label->text) {
            // Any line count other than 1 is measured as wrapped text, and the height of the
            // bounds sets the limit.
            if (!fits(*label->text, label->attributes(), bounds, label->numberOfLines == 1)) {
                cut.push_back("label \"" + *label->text + "\"");
            }
        }
        if (const auto *button = dynamic_cast<const UIButton *>(subview.get())) {
            const auto image = button->currentImage();
            // The title is given what the image leaves beside it: a button 100 wide with an image
            // of 30 has 70 for its text. The title always counts as one line.
            const CGSize room{bounds.width - (image ? image->size().width : 0), bounds.height};
            if (const auto title = button->currentTitle(); title && !fits(*title, button->titleLabel()->attributes(), room, true)) {
                cut.push_back("button \"" + *title + "\"");
            }
        }
        collectCutTexts(*subview, cut);
    }
}

struct ScreenSize {
    UIUserInterfaceIdiom idiom;
    CGFloat width, height;
    const char *name;
};
// GoogleTest finds this through the namespace of ScreenSize, so it has to stay there. Without it a
// failing case would be printed as the raw bytes of the struct.
void PrintTo(const ScreenSize &size, std::ostream *out) { *out << size.name; }

class ScreenSizeTest : public ScreenTest, public ::testing::WithParamInterface<ScreenSize> {
  protected:
    void SetUp() override
    {
        // The base sets up first; its entry and window are then replaced, because the idiom has to
        // be in place before open() chooses the scene and the window needs the size of this case.
        ScreenTest::SetUp();
        const ScreenSize &c = GetParam();
        UIDevice::current().setUserInterfaceIdiom(c.idiom);
        entry = UIStoryboard::make("MainInterface")->instantiateViewController<AudioUnitViewController>("AudioUnitViewController");
        window = UIWindow::make(CGRect::make(0, 0, c.width, c.height));
        open();
        pump();
        // A fatal failure here skips the test's body, so the layout checks never run on a screen
        // of the wrong size.
        ASSERT_EQ(screen()->view()->bounds(), CGRect::make(0, 0, c.width, c.height));
    }
};

void expectApartAndWhole(UIView &root, const std::string &name)
{
    // Frames are stale until layout has run, and all three checks below read them. The checks do
    // not stop each other, so one run reports every kind of failure for the panel.
    root.layoutIfNeeded();
    std::vector<std::string> spilled;
    collectSpilled(root, root, spilled);
    EXPECT_TRUE(spilled.empty()) << name << ": " << ::testing::PrintToString(spilled);
    const auto covered = overlaps(root);
    EXPECT_TRUE(covered.empty()) << name << ": " << ::testing::PrintToString(covered);
    std::vector<std::string> cut;
    collectCutTexts(root, cut);
    EXPECT_TRUE(cut.empty()) << name << ": " << ::testing::PrintToString(cut);
}

// A panel is checked for its layout only if it has a row here, so a new ChildView needs one.
const std::pair<ChildView, const char *> kPanels[] = {{ChildView::presetsView, "presets"},
                                                      {ChildView::moreView, "more"},
                                                      {ChildView::aboutView, "about"},
                                                      {ChildView::mainView, "main"}};

// Each panel in turn, the pads' markers at either end of their travel.
TEST_P(ScreenSizeTest, EveryControlLiesInsideTheScreenApartFromTheOthersWithItsTextWhole)
{
    auto &root = *screen()->view();
    for (const auto &[panel, name] : kPanels) {
        screen()->switchToChildView(panel);
        pump();
        // Position is the second, vertical coordinate, and the markers stay centred across the
        // pad. Four panels with two positions each make eight passes of the outside check.
        for (const CGFloat position : {0.0, 1.0}) {
            screen()->pitchPad->resetToPosition(0.5, position);
            screen()->modWheelPad->resetToPosition(0.5, position);
            pump();
            root.layoutIfNeeded();
            std::vector<std::string> outside;
            collectOutside(root, root, outside);
            EXPECT_TRUE(outside.empty()) << name << ", pads at " << position << ": " << ::testing::PrintToString(outside);
        }
        // Runs once for each panel, after the inner loop, and so with both markers left at
        // position 1.
        expectApartAndWhole(root, name);
    }
    // Editing a description swaps the presets panel's buttons for its own two.
    screen()->switchToChildView(ChildView::presetsView);
    auto &presetsPanel = *screen()->presetsController();
    // The delegate method is called as the text view would call it on gaining focus. The matching
    // call at the end takes the panel out of editing again.
    presetsPanel.textViewDidBeginEditing(*presetsPanel.presetDescriptionField);
    pump();
    expectApartAndWhole(root, "presets, editing");
    presetsPanel.textViewDidEndEditing(*presetsPanel.presetDescriptionField);
}

// The main panel shows one preset's description at a time; each factory one is shown whole.
TEST_P(ScreenSizeTest, EveryFactoryDescriptionFitsTheMainPanel)
{
    const auto &label = *screen()->mainController()->presetDescText;
    const auto all = presets->allPresets();
    ASSERT_FALSE(all.empty());
    for (const auto &preset : all) {
        // Measured against the label's own font and bounds without loading each preset. The text
        // is put in capitals first, since the panel shows it that way and capitals generally take
        // more room.
        EXPECT_TRUE(fits(capitals(preset.infoText), label.attributes(), label.bounds().size, label.numberOfLines == 1))
            << preset.name;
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
    // The first screen is let go completely and its queued work finished before the idiom changes,
    // so nothing of the pad's screen runs as a phone's.
    window.reset();
    entry.reset();
    unit.reset();
    DispatchQueue::runMainUntilIdle();
    UIDevice::current().setUserInterfaceIdiom(UIUserInterfaceIdiom::phone);
    // The entry is made after the idiom is set, as it decides which of the two screens open()
    // embeds.
    entry = UIStoryboard::make("MainInterface")->instantiateViewController<AudioUnitViewController>("AudioUnitViewController");
    window = UIWindow::make(CGRect::make(0, 0, 667, 375));
    open();
    screen()->view()->writePNG("snapshots/screen/iPhoneParentController.png", 2);
    EXPECT_TRUE(std::filesystem::exists("snapshots/screen/iPhoneParentController.png"));
}

} // namespace
} // namespace parenttest
