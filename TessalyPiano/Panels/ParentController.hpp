/*
 * Collects several input paths in one object: key presses arrive through the keyboard delegate,
 * controller messages through the MIDI listener, posted events through the notification handlers,
 * and settings changes through the pop-over delegates. They meet in shared state, chiefly the
 * conductor, the settings record and the knob list, so a handler added on one path has to respect
 * what the others leave there. Panels are fetched through accessors backed by weak caches, not
 * stored as owned members. Settings travel both ways: loaded and applied in one direction,
 * gathered and saved in the other. A free template that walks a view tree by type stands beside
 * the class.
 */
#pragma once

// The piano screen: the root of the extension's interface. It shows one panel at a time in its
// top container, plays the unit from its keyboard and pads, runs MIDI learn, opens the settings
// pop-overs and owns the extension's settings record.

#include "Platform/Foundation/NotificationCenter.hpp"
#include "Platform/UIKit/UILabel.hpp"
#include "Platform/UIKit/UIScreen.hpp"
#include "Platform/UIKit/UIStoryboard.hpp"
#include "Sonorix/MIDI/Listeners/SXMIDIListener.hpp"
#include "Sonorix/MIDI/SXBluetoothMIDIButton.hpp"
#include "TessalyPiano/Controls/Buttons.hpp"
#include "TessalyPiano/Controls/MIDIKnob.hpp"
#include "TessalyPiano/Controls/SXVerticalPad.hpp"
#include "TessalyPiano/Controls/Stepper.hpp"
#include "TessalyPiano/Controls/SynthKeyboard.hpp"
#include "TessalyPiano/DataModel/AppSetting.hpp"
#include "TessalyPiano/PopUpControllers/KeyboardPopOvers.hpp"
#include "TessalyPiano/PopUpControllers/PopUpMIDIController.hpp"

#include <memory>
#include <optional>
#include <string>
#include <vector>

// Forward declarations are enough here because the class holds these types only through shared and
// weak pointers; a source file that calls into one of them needs its full header.
class Conductor;
class PresetsManager;
class MainController;
class MoreController;
class PresetsController;
class AboutController;

// The numbers are spelled out because childView() converts from them: 2 gives moreView, while 4
// gives no value. A new panel needs a new number and a wider accepted range.
enum class ChildView : int { mainView = 0, presetsView = 1, moreView = 2, aboutView = 3 };
/// None outside 0 … 3.
std::optional<ChildView> childView(int rawValue);

/// The marketing name of the device's machine identifier; an unknown identifier as it is.
std::string modelName(const UIDevice &device);

/// Every view of class T in the tree, the root first, in pre-order.
template <class T> std::vector<std::shared_ptr<T>> findViews(const std::shared_ptr<UIView> &root)
{
    std::vector<std::shared_ptr<T>> found;
    // A null root is pushed like any other entry and skipped below, so the result is then empty.
    std::vector<std::shared_ptr<UIView>> stack{root};
    while (!stack.empty()) {
        // Copied, not referenced: pop_back() destroys the stack's entry, and this copy keeps the
        // view alive while its children are read.
        auto view = stack.back();
        stack.pop_back();
        if (!view) {
            continue;
        }
        // A match does not end the descent, so a T nested inside another T is found too.
        if (auto match = std::dynamic_pointer_cast<T>(view)) {
            found.push_back(match);
        }
        // Bound once so that rbegin() and rend() come from the same container.
        const auto &children = view->subviews();
        // Children go on in reverse because the stack gives back the last one first. With root A
        // holding B and C, and B holding D, the pushes are C then B, and the visits run A, B, D,
        // C.
        stack.insert(stack.end(), children.rbegin(), children.rend());
    }
    return found;
}

class ParentController : public UIViewController,
                         public Tessaly_Piano_AU::SXKeyboardDelegate,
                         public SXMIDIListener,
                         public MIDISettingsPopOverDelegate,
                         public VelocityPopOverDelegate,
                         public KeySettingsPopOverDelegate,
                         public ModWheelDelegate {
  public:
    ParentController();
    ~ParentController() override;

    // Each outlet carries its member name and the class name as text, which the compiler does not
    // check against the member; renaming one leaves the string as it was.
    UIOutlet<UIView> topContainerView{"topContainerView", "ParentController"};
    UIOutlet<TopNavButton> mainButton{"mainButton", "ParentController"};
    UIOutlet<TopNavButton> moreButton{"moreButton", "ParentController"};
    UIOutlet<TopNavButton> aboutButton{"aboutButton", "ParentController"};
    UIOutlet<SXVerticalPad> pitchPad{"pitchPad", "ParentController"};
    UIOutlet<SXVerticalPad> modWheelPad{"modWheelPad", "ParentController"};
    UIOutlet<SynthUIButton> settingsButton{"settingsButton", "ParentController"};
    UIOutlet<SynthUIButton> configureKeyboardButton{"configureKeyboardButton", "ParentController"};
    UIOutlet<SynthUIButton> velocityButton{"velocityButton", "ParentController"};
    UIOutlet<SynthUIButton> wheelsButton{"wheelsButton", "ParentController"};
    UIOutlet<PresetUIButton> midiPanicButton{"midiPanicButton", "ParentController"};
    UIOutlet<NavButton> midiLearnButton{"midiLearnButton", "ParentController"};
    UIOutlet<SynthUIButton> holdToggle{"holdToggle", "ParentController"};
    UIOutlet<Stepper> octaveStepper{"octaveStepper", "ParentController"};
    UIOutlet<SynthKeyboard> keyboardView{"keyboardView", "ParentController"};
    UIOutlet<UILabel> displayLabel{"displayLabel", "ParentController"};
    UIOutlet<UIView> headsUpView{"headsUpView", "ParentController"};
    UIOutlet<SXBluetoothMIDIButton> bluetoothButton{"bluetoothButton", "ParentController"};
    UIOutlet<PresetUIButton> saveButton{"saveButton", "ParentController"};
    UIOutlet<KeyboardContainer> keyboardContainerView{"keyboardContainerView", "ParentController"};

    std::vector<std::shared_ptr<TopNavButton>> topNavButtons;
    // Empty until a panel has been recorded, so test it before reading; mainView is a real value
    // of 0 and does not mean "none".
    std::optional<ChildView> topChildView;
    std::optional<ChildView> prevTopChildView;
    std::vector<std::shared_ptr<MIDIKnob>> midiKnobs;
    // Created with the controller, so settings code has a record to work on even before anything
    // is loaded.
    std::shared_ptr<AppSetting> appSettings = std::make_shared<AppSetting>();
    bool isLoaded = false;
    bool isPresetsPanelVisible = false;
    std::shared_ptr<PresetsManager> presetsList;

    // Refers to the member itself, so a later setConductor() shows through it; copy the pointer to
    // hold on to the present one.
    const std::shared_ptr<Conductor> &conductor() const { return conductor_; }
    /// Stores it and hands it to the main, second and presets panels, in that order.
    void setConductor(std::shared_ptr<Conductor> conductor);

    // The caller receives a strong pointer, which keeps the panel alive during use even though the
    // cache behind it does not.
    std::shared_ptr<MainController> mainController();
    std::shared_ptr<MoreController> moreController();
    std::shared_ptr<PresetsController> presetsController();
    std::shared_ptr<AboutController> aboutController();

    // UIKit calls this once for a loaded view but the two appear methods at each showing, so work
    // that must not be repeated does not belong in those.
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    bool prefersStatusBarHidden() const override { return true; }
    bool prefersHomeIndicatorAutoHidden() const override { return true; }
    // UIKit calls this before the destination is shown, and its outlets may not be connected yet.
    void prepare(const UIStoryboardSegue &segue, UIResponder *sender) override;

    void switchToChildView(ChildView view);
    void togglePresetsPanel();
    void displayLabelTapped() { togglePresetsPanel(); }
    void AppNameTapped();
    void rightPresetPressed();
    void leftPresetPressed();
    void updateDisplayLabel(const std::string &text);

    // Notifications, on the posting thread.
    void addNotificationObservers();
    // Returned by value, so the dictionary outlives the notification; a handler must deal with the
    // empty case before looking up keys.
    std::optional<PropertyList::Dictionary> userInfo(const Notification &notification) const;
    void receivedNotif(const Notification &notification);
    void receivedNoteOn(const Notification &notification);
    void receivedNoteOff(const Notification &notification);
    void receivedModwheel(const Notification &notification);
    void receivedPitchbend(const Notification &notification);
    void presetLoadedNotification(const Notification &notification);
    void MIDIKnobTouched(const Notification &notification);
    /// The host's controller messages as the unit announces them, for MIDI learn.
    void receivedHostController(const Notification &notification);

    // Controls.
    void setupCallbacks();
    void midiPanic();
    void midiLearnChanged();
    // Both flags are bool, so swapped arguments still compile; keep the order ended, then reset.
    void pitchPadCompleted(bool ended, bool reset);

    // Settings (load, apply, gather and save, save).
    void loadSettingsFromDevice();
    // Belongs after loadSettingsFromDevice(); run earlier, it would apply the values the record
    // was constructed with.
    void setDefaultsFromAppSettings();
    void saveAppSettingValues();
    // Writes the record as it stands. A value that so far lives only in a control or the unit
    // needs saveAppSettingValues(), which gathers first.
    void saveAppSettings();
    /// How many times "settings.json" was written by this screen (for inspection).
    std::size_t settingsWrites() const { return settingsWrites_; }

    // The keyboard.
    void noteOn(std::uint8_t note, std::uint8_t velocity, int offset) override;
    void noteOff(std::uint8_t note, int offset) override;

    // MIDI learn's controller step; may run on a MIDI thread.
    void receivedMIDIController(std::uint8_t controller, std::uint8_t value, std::uint8_t channel,
                                SXMIDIPortID portID, MIDITimeStamp offset) override;

    // The pop-overs.
    void midiChannelChanged(int channel) override;
    void resetMIDILearn() override;
    void backgroundAudioChanged(bool on) override;
    bool restorePresets() override;
    // Carries no length, so the new value has to be read from where it is kept.
    void bufferLengthChanged() override;
    void velocitySettingChanged(KeyboardVelocitySetting setting) override;
    void keySettingsChanged(int octaveRange, int labelMode, bool darkMode) override;
    // Each bound is reported on its own, so the upper one can change while the lower stays put.
    void pitchBendUpperChanged(double semitones) override;
    void pitchBendLowerChanged(double semitones) override;
    void modWheelDestinationChanged(int index) override;

  private:
    // Takes the cache by non-const reference so that a lapsed entry can be refilled in place.
    template <class T> std::shared_ptr<T> panel(std::weak_ptr<T> &cache, const char *storyboard, const char *name);
    std::shared_ptr<UIViewController> panelController(ChildView view);
    void deselectTabs(const std::vector<std::weak_ptr<NavButton>> &buttons);
    // For callbacks kept by objects this screen owns, such as the knobs in midiKnobs: a strong
    // pointer there would form a cycle, and neither side would be freed.
    std::weak_ptr<ParentController> weakSelf();
    void showMIDIKey(const Notification &notification, bool pressed);

    std::shared_ptr<Conductor> conductor_;
    // Weak, so a cache entry alone does not keep a panel in memory and may have expired by the
    // next use; go through the accessors instead of locking it directly.
    std::weak_ptr<MainController> mainControllerCache_;
    std::weak_ptr<MoreController> moreControllerCache_;
    std::weak_ptr<PresetsController> presetsControllerCache_;
    std::weak_ptr<AboutController> aboutControllerCache_;
    std::vector<NotificationCenter::ObserverToken> observers_;
    // Counts per controller and starts at zero with each new one.
    std::size_t settingsWrites_ = 0;
};

/// The "Parent" storyboard's scenes ("ParentController", "iPhoneParentController") and its
/// pop-overs, after the panels' storyboards. Registering again replaces them.
void registerParentScenes();
