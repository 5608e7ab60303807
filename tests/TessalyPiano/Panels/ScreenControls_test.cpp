// MIDI learn from the host's controllers, the settings file applied at the first appearance,
// and the four pop-overs with what they hand back to the screen.

#include "ParentScreenFixture.hpp"
#include "Platform/Foundation/Log.hpp"
#include "Platform/UIKit/UIAlertController.hpp"
#include "TessalyPiano/DataModel/DiskManager.hpp"
#include "support/UnitRendering.hpp"

#include <functional>
#include <iostream>

namespace parenttest {
namespace {

// Base for tests that touch the screen and send controllers from the host. Render resources are
// allocated in SetUp because hostController() runs real render cycles.
class LearnTest : public ScreenTest {
  protected:
    void SetUp() override
    {
        ScreenTest::SetUp();
        open();
        unit->allocateRenderResources();
        driver = std::make_unique<UITouchDriver>(window);
    }
    // Taps the centre of a view, converted from the view's own coordinates to the window's, which
    // the touch driver works in.
    void tap(UIView &view) { driver->tap(inWindow(view, {view.bounds().midX(), view.bounds().midY()})); }
    /// One controller message from the host inside a render call, delivered, then the main queue.
    void hostController(std::uint8_t channel, std::uint8_t controller, std::uint8_t value)
    {
        // The low four bits of a control change status carry the channel, so channel 3 gives 0xB3.
        // Channels above 15 would spill into the message type.
        const std::uint8_t bytes[3] = {std::uint8_t(0xB0 | channel), controller, value};
        // The event is placed 10 samples into the block rendered next, so that same 512-sample
        // cycle picks it up.
        unit->scheduleMIDIEventBlock()(AUEventSampleTime(time) + 10, 0, 3, bytes);
        sxtest::renderCycle(*unit, 512, time);
        // Moving on by a whole block keeps later events in later blocks: the first lands at sample
        // 10, the second at 522.
        time += 512;
        // The render call does not hand its messages over by itself. They are delivered here
        // first, and only then is the main queue drained, because delivery may queue work for the
        // views.
        unit->deliverRenderThreadMessages();
        DispatchQueue::runMainUntilIdle();
    }
    std::string display() { return screen()->displayLabel->text.value_or(""); }
    std::unique_ptr<UITouchDriver> driver;
    double time = 0;
};

TEST_F(LearnTest, TwoTouchedKnobsLearnTheHostsControllerAndKeepItInTheSettings)
{
    auto s = screen();
    auto panel = s->mainController();
    tap(*s->midiLearnButton);
    DispatchQueue::runMainUntilIdle();
    EXPECT_EQ(display(), "MIDI Learn: Touch a knob to assign");
    // Both knobs are touched before any controller moves, so a single message can be learned by
    // the two together.
    tap(*panel->masterVolumeKnob);
    tap(*panel->toneKnob);
    DispatchQueue::runMainUntilIdle();
    EXPECT_EQ(display(), "MIDI Learn: Move control on device");
    EXPECT_TRUE(panel->masterVolumeKnob->isActive());

    // One message assigns controller 74 to both waiting knobs and ends their wait. The untouched
    // piano volume knob must stay without an assignment.
    hostController(0, 74, 100);
    const std::vector<std::uint8_t> learned{74};
    EXPECT_EQ(conductor()->volumeMasterControl.midiControllers(), learned);
    EXPECT_EQ(conductor()->toneControl.midiControllers(), learned);
    EXPECT_FALSE(panel->masterVolumeKnob->isActive());
    EXPECT_FALSE(panel->toneKnob->isActive());
    EXPECT_TRUE(conductor()->pianoVolumeControl.midiControllers().empty());

    // The same controller now drives the parameter instead of being learned: 64 of 127 gives about
    // 0.504.
    hostController(0, 74, 64);
    EXPECT_NEAR(conductor()->volumeMasterControl.param->value(), 64.0f / 127, 1e-6);

    hostController(0, 75, 10); // no knob is active any more
    EXPECT_EQ(conductor()->volumeMasterControl.midiControllers(), learned);

    tap(*s->midiLearnButton);
    DispatchQueue::runMainUntilIdle();
    EXPECT_EQ(display(), "MIDI Learn Off");
    int withLearned = 0;
    const auto file = settings();
    for (const auto &definition : file["midiCCs"]) {
        // Comparing the dumped text matches lists that hold exactly one entry, 74. A longer list
        // containing 74 would not count.
        if (definition["ccs"].dump() == "[74]") {
            ++withLearned;
            EXPECT_TRUE(definition["identifier"] == identifier(BaseParameter::volume) ||
                        definition["identifier"] == identifier(BaseParameter::toneFilter));
        }
    }
    // Two matches, each already checked to be volume or tone, show that no other control was saved
    // with the learned controller.
    EXPECT_EQ(withLearned, 2);
}

TEST_F(LearnTest, OtherChannelsWithoutOmniAndASecondTouchAssignNothing)
{
    auto s = screen();
    auto panel = s->mainController();
    // With omni off, just channel 0 is listened to, so the message on channel 3 below is dropped
    // and the knob goes on waiting.
    conductor()->omniMode.store(false);
    conductor()->midiChannelIn.store(0);
    tap(*s->midiLearnButton);
    tap(*panel->masterVolumeKnob);
    hostController(3, 20, 1);
    EXPECT_TRUE(conductor()->volumeMasterControl.midiControllers().empty());
    EXPECT_TRUE(panel->masterVolumeKnob->isActive()) << "still waiting";
    tap(*panel->masterVolumeKnob); // a second touch: inactive again
    // This one arrives on the right channel, but the second touch has left no knob waiting, so
    // nothing is assigned.
    hostController(0, 21, 1);
    EXPECT_TRUE(conductor()->volumeMasterControl.midiControllers().empty());

    conductor()->omniMode.store(true);
    // Learn mode is still on from the start of the test, so touching another knob is enough. With
    // omni on, channel 3 is now accepted.
    tap(*panel->pianoVolumeKnob);
    hostController(3, 22, 1);
    EXPECT_EQ(conductor()->pianoVolumeControl.midiControllers(), std::vector<std::uint8_t>{22});
}

TEST_F(LearnTest, ResetClearsEveryAssignmentAndSaves)
{
    // The assignment is made directly on the control, so the reset is tested without going through
    // learn mode.
    conductor()->toneControl.setMidiControllers({74});
    screen()->resetMIDILearn();
    EXPECT_TRUE(conductor()->toneControl.midiControllers().empty());
    const auto file = settings();
    // The file still lists all 17 controls after a reset, each with an empty list. Entries are not
    // dropped.
    ASSERT_EQ(file["midiCCs"].size(), 17u);
    for (const auto &definition : file["midiCCs"]) {
        EXPECT_TRUE(definition["ccs"].empty());
    }
    // 127 is the top of the controller range, so a tone value of 1.0 afterwards would suggest that
    // the old assignment still acts.
    hostController(0, 74, 127);
    EXPECT_NE(conductor()->toneControl.param->value(), 1.0f);
}

// Settings files applied at the first appearance.

struct SettingsCase {
    const char *name;
    std::string file;
    // Runs after the file has been loaded and saved again, so it can examine the live objects as
    // well as the rewritten file.
    std::function<void(ScreenTest &, ParentController &, Conductor &)> check;
};

// JSON members without braces. Users put an opening brace in front and add either further members
// after a comma or the closing brace.
const char *kNotFirst = R"("firstRun":false,"hasShownIntroScreen":true)";

TEST_F(ScreenTest, StoredSettingsApplyByTheirTypes)
{
    const std::string base = std::string("{") + kNotFirst;
    const SettingsCase cases[] = {
        {"buffer 4", base + R"(,"bufferLengthRawValue":4})",
         [](ScreenTest &t, ParentController &, Conductor &) {
             // A stored 4 is not accepted and becomes 7, the raw value for 128 samples. The save
             // then writes the 7 back, so the file is corrected too.
             EXPECT_EQ(SXSettings::bufferLength(), SXSettings::BufferLength::samples128);
             EXPECT_EQ(t.settings()["bufferLengthRawValue"], 7);
         }},
        {"buffer 13", base + R"(,"bufferLengthRawValue":13})",
         [](ScreenTest &t, ParentController &, Conductor &) { EXPECT_EQ(t.settings()["bufferLengthRawValue"], 7); }},
        {"velocity mode 5", base + R"(,"velocitySetting":5,"velocity":300})",
         [](ScreenTest &, ParentController &s, Conductor &) {
             // Values out of range are brought to usable ones: mode 5 becomes fixed, and velocity
             // 300 is held at 127.
             EXPECT_EQ(s.keyboardView->velocitySetting, KeyboardVelocitySetting::fixed);
             EXPECT_EQ(s.keyboardView->currentVelocity, 127);
         }},
        {"omni as text", base + R"(,"omniMode":"true","midiChannel":3})",
         [](ScreenTest &, ParentController &, Conductor &c) {
             // The channel has to reach the audio core as well as the conductor, since both keep a
             // copy.
             EXPECT_TRUE(c.omniMode.load());
             EXPECT_EQ(c.midiChannelIn.load(), 3);
             EXPECT_EQ(c.tessalyPiano->core->channel, 3);
         }},
        {"channel 16, octaves 0, a Boolean count", base + R"(,"midiChannel":16,"octaveRange":0,"labelMode":true})",
         [](ScreenTest &, ParentController &s, Conductor &c) {
             // Channels run from 0 to 15, so 16 becomes 0. The previous case left channel 3
             // behind, so the 0 must really have been applied.
             EXPECT_EQ(c.midiChannelIn.load(), 0);
             EXPECT_EQ(s.keyboardView->octaveCount, 2);
             EXPECT_EQ(s.keyboardView->labelMode, 1);
         }},
        {"learned lists", base + R"(,"midiCCs":[{"identifier":"tessalyPianotoneFilter"},)" +
                              R"({"identifier":"tessalyPianorelease","ccs":[300]},)" +
                              R"({"identifier":"tessalyPianovolumeControl","ccs":[7,11]},)" +
                              R"({"identifier":"tessalyPianotuningSemi","ccs":[12]}],"unknown":{"x":1}})",
         [](ScreenTest &, ParentController &, Conductor &c) {
             // Only lists that fit in a byte are taken over. The 300 is rejected, not cut down to
             // 44, and an entry without a "ccs" list leaves its control empty. The unknown key
             // does not stop the rest from loading.
             EXPECT_EQ(c.volumeMasterControl.midiControllers(), (std::vector<std::uint8_t>{7, 11}));
             EXPECT_EQ(c.tuningControl.midiControllers(), std::vector<std::uint8_t>{12});
             EXPECT_TRUE(c.releaseControl.midiControllers().empty());
             EXPECT_TRUE(c.toneControl.midiControllers().empty());
         }},
        {"bends and looks", base + R"(,"pitchBendUpperSemitones":5,"pitchBendLowerSemitones":7.5,"darkMode":true,"octaveRange":3})",
         [](ScreenTest &, ParentController &s, Conductor &c) {
             // Whole numbers and fractions are both read into the bend ranges, so 5 and 7.5 arrive
             // unchanged.
             EXPECT_EQ(c.pitchBendUpperSemitones.load(), 5.0f);
             EXPECT_EQ(c.pitchBendLowerSemitones.load(), 7.5f);
             EXPECT_TRUE(s.keyboardView->darkMode);
             EXPECT_EQ(s.keyboardView->octaveCount, 3);
         }},
        {"an array", "[1,2,3]",
         [](ScreenTest &t, ParentController &s, Conductor &) {
             // A file whose root is not an object changes nothing in the fresh record. Its own
             // defaults are applied, and the save turns the file back into an object.
             EXPECT_EQ(s.appSettings->velocity, 85) << "the record kept";
             EXPECT_EQ(s.keyboardView->currentVelocity, 85) << "and applied";
             EXPECT_TRUE(t.settings().is_object());
         }},
    };
    // One screen and one conductor serve all the cases, so whatever a case must not inherit is
    // reset inside the loop.
    open();
    auto &parent = *screen();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh record keeps the settings of one case out of the next. Learned controllers live
        // on the controls, not just in the record, so they are cleared separately below.
        parent.appSettings = std::make_shared<AppSetting>();
        for (auto *control : conductor()->controls()) {
            control->setMidiControllers({});
        }
        writeSettings(c.file);
        parent.loadSettingsFromDevice();
        // Saving straight after loading rewrites the file from the applied values, which is what
        // the checks on settings() rely on.
        parent.saveAppSettingValues();
        c.check(*this, parent, *conductor());
    }
}

TEST_F(ScreenTest, ARefusedBufferDurationLogsBothLinesAndTheRestApplies)
{
    writeSettings(std::string("{") + kNotFirst + R"(,"bufferLengthRawValue":8,"octaveRange":4})");
    // The failure has to be armed before open(), because the stored settings are applied when the
    // screen first appears.
    AVAudioSession::sharedInstance().failWithError(AVAudioSession::Operation::setPreferredIOBufferDuration,
                                                   NSError("test", 7, {{NSLocalizedDescriptionKey, "refused"}}));
    // Capturing starts before open() for the same reason, or the messages logged during the apply
    // would be lost.
    LogCapture log;
    open();
    int lines = 0;
    for (const auto &m : log.messages()) {
        // Each condition adds 1 when both of its parts occur in the same message, so one line of
        // each kind brings the total to 2.
        lines += m.find("SXSettings Error: Cannot set Preferred IOBufferDuration to ") != std::string::npos &&
                 m.find(" ( = 256 samples)") != std::string::npos;
        lines += m.find("SXSettings Error: Error Domain=test Code=7") != std::string::npos &&
                 m.find("refused})") != std::string::npos;
    }
    EXPECT_EQ(lines, 2);
    EXPECT_EQ(screen()->keyboardView->octaveCount, 4);
    // The session refused the duration, yet the chosen length stays at 256 and is not rolled back.
    EXPECT_EQ(SXSettings::bufferLength(), SXSettings::BufferLength::samples256);
}

TEST_F(ScreenTest, AUnitAllocatedAfterTheApplyLeavesTheLengthChosen)
{
    writeSettings(std::string("{") + kNotFirst + R"(,"bufferLengthRawValue":7})");
    open();
    // Allocation comes after the settings were applied and must not replace the chosen length,
    // which the save below would otherwise write out.
    unit->allocateRenderResources();
    screen()->saveAppSettingValues();
    EXPECT_EQ(settings()["bufferLengthRawValue"], 7);
}

TEST_F(ScreenTest, PresetLoadedSavesThePositionOnTheMainQueue)
{
    open();
    auto preset = presets->allPresets().at(2);
    conductor()->loadPreset(preset, false);
    // The index must not have been saved yet. At position 0 an untouched file could already hold
    // 0, so the comparison is then made with 1, which a save would not produce.
    EXPECT_NE(settings()["currentPresetIndex"], preset.position == 0 ? 1 : preset.position) << "not yet";
    DispatchQueue::runMainUntilIdle();
    EXPECT_EQ(settings()["currentPresetIndex"], preset.position);
    EXPECT_EQ(screen()->displayLabel->text, preset.name);
}

// Pop-overs.

class PopOverTest : public LearnTest {
  protected:
    // Drains the main queue first, so a presentation still queued is finished. The result is null
    // when nothing is presented or when the controller has another type.
    template <class T> std::shared_ptr<T> presented()
    {
        DispatchQueue::runMainUntilIdle();
        return std::dynamic_pointer_cast<T>(screen()->presentedViewController());
    }
    void close()
    {
        if (auto p = screen()->presentedViewController()) {
            // Dismissed without animation and followed by a drain, so the next presentation starts
            // from a screen with nothing on it.
            p->dismiss(false);
        }
        DispatchQueue::runMainUntilIdle();
    }
    template <class T> void snapshot(T &pop, const char *name)
    {
        // The folder is created first, so the picture can be written on a fresh checkout.
        std::filesystem::create_directories("snapshots/screen");
        EXPECT_TRUE(pop.view()->writePNG(std::string("snapshots/screen/") + name + ".png", 2));
    }
};

TEST_F(PopOverTest, EachPopOverHasItsSizeAndGrey)
{
    struct Case {
        SynthUIButton *button;
        CGSize size;
        double grey;
    };
    auto s = screen();
    // The outlets are unwrapped to plain pointers, which the screen held in s keeps valid
    // throughout the loop.
    const Case cases[] = {{s->settingsButton.get().get(), {650, 330}, 17},
                          {s->configureKeyboardButton.get().get(), {410, 400}, 17},
                          {s->velocityButton.get().get(), {340, 330}, 17},
                          {s->wheelsButton.get().get(), {380, 330}, 40}};
    for (const auto &c : cases) {
        // Calls the button's action directly with the value of a press, without going through a
        // touch.
        c.button->callback(1);
        auto pop = presented<UIViewController>();
        ASSERT_TRUE(pop);
        EXPECT_EQ(pop->preferredContentSize.width, c.size.width);
        EXPECT_EQ(pop->preferredContentSize.height, c.size.height);
        ASSERT_TRUE(pop->popoverPresentationController());
        EXPECT_EQ(pop->popoverPresentationController()->backgroundColor, UIColor(c.grey / 255, c.grey / 255, c.grey / 255, 1));
        EXPECT_EQ(pop->popoverPresentationController()->sourceRect, c.button->bounds());
        EXPECT_EQ(c.button->value, 0) << "released";
        // The screen presents one pop-over at a time, so each is closed before the next button is
        // tried.
        close();
    }
}

TEST_F(PopOverTest, ModulationRangesShowDownAsNegativeAndStoreItPositive)
{
    // Set before the pop-over opens, because it takes its starting values from the conductor when
    // it is presented.
    conductor()->pitchBendLowerSemitones.store(7);
    screen()->wheelsButton->callback(1);
    auto pop = presented<PopUpMODController>();
    ASSERT_TRUE(pop);
    EXPECT_EQ(pop->pitchBendUpperSemitones, 2);
    EXPECT_EQ(pop->pitchBendLowerSemitones, -7);
    EXPECT_EQ(pop->bendLowerRangeStepper->value(), -7);
    auto &lower = *pop->bendLowerRangeStepper;
    // The lower range counts downwards on the stepper: one step takes -7 to -8, and the conductor
    // and the settings store it as 8.
    driver->tap(inWindow(lower, {10, 18})); // the minus half
    EXPECT_EQ(conductor()->pitchBendLowerSemitones.load(), 8);
    EXPECT_EQ(settings()["pitchBendLowerSemitones"], 8.0);
    // Selecting a segment in code sends no action, so the handler is called by hand. The lambda
    // selects index 1 first, so the handler already sees it.
    pop->routingValueDidChange([&]() -> UISegmentedControl & {
        pop->modWheelSegment->setSelectedSegmentIndex(1);
        return *pop->modWheelSegment;
    }());
    EXPECT_EQ(conductor()->modwheelDest(), ModwheelDestination::tremolo);
    snapshot(*pop, "PopUpMODController");
}

TEST_F(PopOverTest, MIDISettingsChannelOmniAndBufferSegments)
{
    // Omni is switched on before opening, so the stepper starts from 0, which stands for omni.
    // Steps 1 to 16 stand for channels 0 to 15.
    conductor()->omniMode.store(true);
    screen()->settingsButton->callback(1);
    auto pop = presented<PopUpMIDIController>();
    ASSERT_TRUE(pop);
    EXPECT_EQ(pop->userChannelIn, 0) << "−1 handed over, raised by one";
    EXPECT_EQ(pop->channelLabel->text, "MIDI Channel In: Omni");
    EXPECT_EQ(pop->inputTable->numberOfRows(0), 0);

    auto &stepper = *pop->channelStepper;
    stepper.setValue(15);
    // One step from 15 gives 16, shown as channel 16 and stored as 15. Choosing a real channel
    // also turns omni off.
    driver->tap(inWindow(stepper, {90, 18})); // plus
    EXPECT_EQ(pop->channelLabel->text, "MIDI Channel In: 16");
    EXPECT_EQ(conductor()->midiChannelIn.load(), 15);
    EXPECT_FALSE(conductor()->omniMode.load());
    driver->tap(inWindow(stepper, {90, 18}));
    EXPECT_EQ(stepper.value(), 16) << "the top";
    stepper.setValue(1);
    // Stepping down from 1 reaches 0, which turns omni on again and saves it.
    driver->tap(inWindow(stepper, {10, 18})); // minus, to 0
    EXPECT_EQ(pop->channelLabel->text, "MIDI Channel In: Omni");
    EXPECT_TRUE(conductor()->omniMode.load());
    EXPECT_EQ(settings()["omniMode"], true);

    auto &segment = *pop->bufferSizeSegmentedControl;
    // With six equal segments, 2.5 sixths of the width is the middle of index 2, which selects 128
    // samples, raw value 7.
    driver->tap(inWindow(segment, {segment.bounds().width() * 2.5 / 6, segment.bounds().midY()}));
    EXPECT_EQ(SXSettings::bufferLength(), SXSettings::BufferLength::samples128);
    EXPECT_EQ(settings()["bufferLengthRawValue"], 7);
    snapshot(*pop, "PopUpMIDIController");
    close();

    // Lengths without a segment show none.
    SXSettings::setBufferLength(SXSettings::BufferLength::samples2048);
    // The pop-over is opened anew because it chooses its segment on presentation. A length of 2048
    // has none, so the index is -1.
    screen()->settingsButton->callback(1);
    pop = presented<PopUpMIDIController>();
    ASSERT_TRUE(pop);
    EXPECT_EQ(pop->bufferSizeSegmentedControl->selectedSegmentIndex(), -1);
    EXPECT_EQ(PopUpMIDIController::segment(12), std::nullopt);
    EXPECT_EQ(PopUpMIDIController::segment(7), 2);
}

TEST_F(PopOverTest, MIDISettingsAlerts)
{
    screen()->settingsButton->callback(1);
    auto pop = presented<PopUpMIDIController>();
    ASSERT_TRUE(pop);
    // Alerts are presented by the pop-over, not by the screen beneath it, so that is where they
    // are looked up, after a drain.
    auto alertOf = [&] {
        DispatchQueue::runMainUntilIdle();
        return std::dynamic_pointer_cast<UIAlertController>(pop->presentedViewController());
    };
    auto dismissAlert = [&] {
        if (auto a = alertOf()) {
            // Taps the first action whatever its title. On the restore question that would be
            // Cancel, so that alert is answered explicitly below.
            a->tapAction(a->actions().front().title);
        }
        DispatchQueue::runMainUntilIdle();
    };
    pop->resetButton->callback(1);
    ASSERT_TRUE(alertOf());
    EXPECT_EQ(alertOf()->title(), "MIDI Learn Reset");
    EXPECT_EQ(alertOf()->message(), "All MIDI learn knob assignments have been removed.");
    dismissAlert();
    pop->sleepToggle->callback(1);
    EXPECT_EQ(alertOf()->title(), "Don't Sleep Mode");
    EXPECT_EQ(alertOf()->message(), "This mode is only available in stand alone mode.");
    dismissAlert();
    pop->backgroundAudioToggle->callback(1);
    EXPECT_EQ(alertOf()->title(), "Important");
    EXPECT_TRUE(conductor()->backgroundAudioEnabled.load());
    dismissAlert();
    // Only switching on brings up the notice. The earlier alert has been dismissed, so finding
    // none here means that none was raised.
    pop->backgroundAudioToggle->callback(0);
    EXPECT_FALSE(alertOf());
    EXPECT_FALSE(conductor()->backgroundAudioEnabled.load());

    pop->restoreFactoryPresets->callback(1);
    auto question = alertOf();
    ASSERT_TRUE(question);
    EXPECT_EQ(question->title(), "Restore Presets");
    EXPECT_EQ(question->message(), "Are you sure you want to restore the Factory Presets? Note: This will not "
                                   "overwrite your custom created/named presets");
    // Asserted and not just expected, because both actions are indexed right after.
    ASSERT_EQ(question->actions().size(), 2u);
    EXPECT_EQ(question->actions()[0].title, "Cancel");
    EXPECT_EQ(question->actions()[1].title, "Okay! \xF0\x9F\x91\x8D\xF0\x9F\x8F\xBC");
    EXPECT_EQ(pop->restoreFactoryPresets->value, 0);
    // Confirming replaces the question with a second alert, which appears only once the restore
    // has succeeded.
    question->tapAction(question->actions()[1].title);
    auto done = alertOf();
    ASSERT_TRUE(done);
    EXPECT_EQ(done->title(), "Presets Restored");
    EXPECT_EQ(done->message(), "The factory presets have been restored to their original settings.");
    dismissAlert();

    // Nothing restored: no such announcement.
    presettest::setAssetBundlePresent(false);
    // With the asset bundle gone there is nothing to restore from. Confirming must then log the
    // failure and announce nothing.
    LogCapture log;
    pop->restoreFactoryPresets->callback(1);
    question = alertOf();
    ASSERT_TRUE(question);
    question->tapAction(question->actions()[1].title);
    EXPECT_FALSE(alertOf());
    const auto messages = log.messages();
    EXPECT_TRUE(std::any_of(messages.begin(), messages.end(),
                            [](const std::string &m) { return m.find("reset presets failed") != std::string::npos; }));
    // Put back so that tests running later find the factory banks again.
    presettest::setAssetBundlePresent(true);
}

TEST_F(PopOverTest, RestoreBringsFactoryValuesBackAndKeepsUserPresets)
{
    const auto factory = PresetsManager::factoryBanks();
    ASSERT_TRUE(factory && !factory->empty());
    // Refers into the factory list held above, which therefore has to stay alive until the last
    // comparison.
    const PresetBank &original = factory->front();
    ASSERT_FALSE(original.presets.empty());
    PresetBank edited;
    for (const auto &b : presets->bankList()) {
        if (b.name == original.name) {
            edited = b;
        }
    }
    ASSERT_EQ(edited.name, original.name);
    edited.presets[0].parameterValues = {ParameterValuePair("tessalyPianovolumeControl", 0.01f)};
    edited.presets[0].infoText = "changed";
    // The new preset takes its position from the size before the removal below, which places it
    // after the existing ones.
    auto mine = presettest::preset("Mine", std::int64_t(edited.presets.size()));
    edited.presets.push_back(mine);
    edited.presets.erase(edited.presets.begin() + 1); // a factory preset gone missing
    ASSERT_TRUE(DiskManager::save(edited));
    // The edits were written to disk only, so the manager has to reload before the restore can
    // meet the changed bank.
    presets->loadBanks();
    screen()->presetsList = presets;

    EXPECT_TRUE(screen()->restorePresets());
    PresetBank restored;
    for (const auto &b : presets->bankList()) {
        if (b.name == original.name) {
            restored = b;
        }
    }
    // Presets are matched by uid and not by index, since removing and adding entries may have
    // shifted the rows.
    const auto find = [&](const std::string &uid) {
        return std::find_if(restored.presets.begin(), restored.presets.end(),
                            [&](const TessalyPianoPreset &p) { return p.uid == uid; });
    };
    ASSERT_NE(find(original.presets[0].uid), restored.presets.end());
    EXPECT_EQ(find(original.presets[0].uid)->infoText, original.presets[0].infoText);
    const auto &values = find(original.presets[0].uid)->parameterValues;
    // Equal sizes are required before the loop indexes both lists. The bank had been cut down to a
    // single volume value, so this also shows that the full set is back.
    ASSERT_EQ(values.size(), original.presets[0].parameterValues.size());
    for (std::size_t i = 0; i < values.size(); ++i) {
        EXPECT_EQ(values[i].identifier(), original.presets[0].parameterValues[i].identifier());
        EXPECT_EQ(values[i].value(), original.presets[0].parameterValues[i].value());
    }
    EXPECT_NE(find(original.presets[1].uid), restored.presets.end()) << "the missing one is back";
    EXPECT_NE(find(mine.uid), restored.presets.end()) << "the user's preset stays";
}

TEST_F(PopOverTest, VelocityAndKeyboardPopOversReportAtOnce)
{
    // Set before opening, so the pop-over must show the keyboard's mode: inverted selects index 2
    // and the text about "UP".
    screen()->keyboardView->velocitySetting = KeyboardVelocitySetting::inverted;
    screen()->velocityButton->callback(1);
    auto velocity = presented<PopUpVelocityController>();
    ASSERT_TRUE(velocity);
    EXPECT_EQ(velocity->velocitySegment->selectedSegmentIndex(), 2);
    EXPECT_NE(velocity->velocityDescriptionLabel->text->find("UP"), std::string::npos);
    auto &segment = *velocity->velocitySegment;
    // The middle of the control falls on index 1, the normal mode. The keyboard, the description
    // and the file follow without the pop-over being closed.
    driver->tap(inWindow(segment, {segment.bounds().width() / 2, segment.bounds().midY()}));
    EXPECT_EQ(screen()->keyboardView->velocitySetting, KeyboardVelocitySetting::normal);
    EXPECT_NE(velocity->velocityDescriptionLabel->text->find("DOWN"), std::string::npos);
    EXPECT_EQ(settings()["velocitySetting"], 1);
    snapshot(*velocity, "PopUpVelocityController");
    close();

    screen()->configureKeyboardButton->callback(1);
    auto keys = presented<PopUpKeySettingsController>();
    ASSERT_TRUE(keys);
    // The segment index is one less than the number of octaves, so index 1 means two octaves.
    EXPECT_EQ(keys->octaveRangeSegment->selectedSegmentIndex(), 1);
    auto &octaves = *keys->octaveRangeSegment;
    // 2.5 quarters of the width is the middle of index 2, which gives three octaves.
    driver->tap(inWindow(octaves, {octaves.bounds().width() * 2.5 / 4, octaves.bounds().midY()}));
    EXPECT_EQ(screen()->keyboardView->octaveCount, 3);
    EXPECT_EQ(settings()["octaveRange"], 3);
    auto &mode = *keys->keyboardModeSegment;
    // Three quarters of the width lies in the right half, which switches to dark keys and changes
    // the preview picture with them.
    driver->tap(inWindow(mode, {mode.bounds().width() * 0.75, mode.bounds().midY()}));
    EXPECT_TRUE(screen()->keyboardView->darkMode);
    EXPECT_EQ(keys->keyboardImage->image(), UIImage::named("mockup_blackkeys"));
    snapshot(*keys, "PopUpKeySettingsController");
}

} // namespace
} // namespace parenttest
