/*
 * Runs the main screen: it shows one panel at a time in the top container and links the buttons,
 * keyboard and pads with the conductor and the stored settings. User actions arrive through the
 * callbacks set in setupCallbacks or as delegate calls. Notifications may arrive on other threads,
 * so their handlers check the sender, copy what they need and change views on the main queue.
 * viewDidLoad connects the controls and loads the panels; the first viewWillAppear then loads the
 * settings and starts observing.
 */
#include "TessalyPiano/Panels/ParentController.hpp"

#include "Platform/Foundation/DispatchQueue.hpp"
#include "Platform/UIKit/UIGestureRecognizer.hpp"
#include "TessalyPiano/AudioUnit/Conductor.hpp"
#include "TessalyPiano/AudioUnit/LocalNotificationCenter.hpp"
#include "TessalyPiano/Panels/AboutController.hpp"
#include "TessalyPiano/Panels/KnobPanels.hpp"
#include "TessalyPiano/Panels/PresetsController.hpp"
#include "TessalyPiano/Panels/UIViewController+TessalyPiano.hpp"
#include "Platform/Foundation/FilePersistence.hpp"
#include "Sonorix/Internals/SXSettings.hpp"
#include "TessalyPiano/DataModel/DiskManager.hpp"
#include "TessalyPiano/DataModel/FileConstants.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>

std::optional<ChildView> childView(int rawValue)
{
    // The range is checked before the cast: 0 to 3 give a panel, while -1 or 4 give none.
    return rawValue >= 0 && rawValue <= 3 ? std::optional<ChildView>(ChildView(rawValue)) : std::nullopt;
}

ParentController::ParentController() : presetsList(PresetsManager::shared()) {}

ParentController::~ParentController()
{
    // The observer blocks hold this object weakly and would do nothing, but without this their
    // entries would stay in the shared centre.
    for (const auto &token : observers_) {
        LocalNotificationCenter::shared().center.removeObserver(token);
    }
}

std::weak_ptr<ParentController> ParentController::weakSelf()
{
    // shared_from_this needs an object already owned by a shared_ptr, so this cannot be used in
    // the constructor or destructor.
    return std::static_pointer_cast<ParentController>(shared_from_this());
}

// Panels.

template <class T>
std::shared_ptr<T> ParentController::panel(std::weak_ptr<T> &cache, const char *storyboard, const char *name)
{
    // The cache does not keep the panel alive. Once its last owner lets go, the next call
    // instantiates a new one, without what was set on the old one.
    if (auto cached = cache.lock()) {
        return cached;
    }
    const bool phone = UIDevice::current().userInterfaceIdiom() == UIUserInterfaceIdiom::phone;
    // On a phone "MainController" becomes "iPhoneMainController", the identifier of the phone's
    // scene.
    auto made = UIStoryboard::make(storyboard)->instantiateViewController<T>(phone ? std::string("iPhone") + name : name);
    cache = made;
    return made;
}

std::shared_ptr<MainController> ParentController::mainController()
{
    return panel(mainControllerCache_, "MainPanel", "MainController");
}

std::shared_ptr<MoreController> ParentController::moreController()
{
    return panel(moreControllerCache_, "MorePanel", "MoreController");
}

std::shared_ptr<PresetsController> ParentController::presetsController()
{
    return panel(presetsControllerCache_, "PresetsPanel", "PresetsController");
}

std::shared_ptr<AboutController> ParentController::aboutController()
{
    return panel(aboutControllerCache_, "About", "AboutController");
}

std::shared_ptr<UIViewController> ParentController::panelController(ChildView view)
{
    switch (view) {
    case ChildView::mainView:
        return mainController();
    case ChildView::presetsView:
        return presetsController();
    case ChildView::moreView:
        return moreController();
    case ChildView::aboutView:
        // Leaving the switch here gives the function a return on every path.
        break;
    }
    return aboutController();
}

namespace {
std::string upperCased(std::string text)
{
    // toupper is undefined for negative values other than EOF, so the bytes are taken as unsigned
    // char. It works byte by byte: in the "C" locale, letters outside ASCII stay as they are.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::toupper(c)); });
    return text;
}
} // namespace

void ParentController::setConductor(std::shared_ptr<Conductor> conductor)
{
    conductor_ = std::move(conductor);
    mainController()->conductor = conductor_;
    moreController()->conductor = conductor_;
    presetsController()->conductor = conductor_;
    // The panels of a loaded view had no conductor until now, so their start-up found no preset.
    if (isViewLoaded() && conductor_) {
        if (const auto current = conductor_->currentPreset()) {
            updateDisplayLabel(current->name);
            // presetDescText is an outlet of the main panel's view, which viewDidLoad has loaded;
            // that is why this waits for isViewLoaded.
            mainController()->presetDescText->text = upperCased(current->infoText);
        }
    }
}

void ParentController::switchToChildView(ChildView view)
{
    // The presets panel's conductor is asked, not conductor_; with none set there is no preset and
    // the labels keep their text.
    const auto current = presetsController()->conductor ? presetsController()->conductor->currentPreset() : std::nullopt;
    if (current) {
        updateDisplayLabel(current->name);
    }
    // Iterates over a copy, because removeFromSuperview changes the container's own list.
    for (const auto &subview : std::vector<std::shared_ptr<UIView>>(topContainerView->subviews())) {
        subview->removeFromSuperview();
    }
    auto p = panelController(view);
    // UIKit's order for containment: addChild first, then the view goes in, then didMove. Asking
    // for the view loads it if needed, which also connects the panel's outlets.
    addChild(p);
    topContainerView->addSubview(p->view());
    p->view()->setFrame(topContainerView->bounds());
    p->view()->setAutoresizingMask({UIViewAutoresizing::flexibleWidth | UIViewAutoresizing::flexibleHeight});
    p->didMove(this);
    switch (view) {
    case ChildView::presetsView:
        // topChildView is deliberately left alone here: it still names the panel that was open
        // before, which togglePresetsPanel needs for going back.
        isPresetsPanelVisible = true;
        break;
    case ChildView::moreView:
    case ChildView::aboutView:
        topChildView = view;
        isPresetsPanelVisible = false;
        break;
    case ChildView::mainView:
        if (current) {
            // By now the main panel's view has been loaded above, so its label outlet is
            // connected.
            mainController()->presetDescText->text = upperCased(current->infoText);
        }
        topChildView = view;
        isPresetsPanelVisible = false;
        break;
    }
}

void ParentController::deselectTabs(const std::vector<std::weak_ptr<NavButton>> &buttons)
{
    for (const auto &weak : buttons) {
        // The group holds its buttons weakly, so one that no longer exists is skipped.
        if (auto button = weak.lock()) {
            button->value = 0;
            button->setSelected(false);
        }
    }
}

void ParentController::togglePresetsPanel()
{
    for (const auto &button : topNavButtons) {
        button->value = 0;
        button->setSelected(false);
    }
    // The second press returns to the panel noted when the presets were opened: from More, the
    // first press shows the presets and the next shows More again. With nothing noted, the presets
    // stay.
    if (isPresetsPanelVisible) {
        if (prevTopChildView) {
            switchToChildView(*prevTopChildView);
        }
        return;
    }
    prevTopChildView = topChildView;
    switchToChildView(ChildView::presetsView);
    // value_or supplies an empty list when the button has no group, so nothing is cleared.
    deselectTabs(mainButton->alternateButtons.value_or(std::vector<std::weak_ptr<NavButton>>{}));
}

void ParentController::AppNameTapped()
{
    // The group can contain mainButton itself, so clearing comes before selecting it.
    deselectTabs(mainButton->alternateButtons.value_or(std::vector<std::weak_ptr<NavButton>>{}));
    mainButton->value = 1;
    mainButton->setSelected(true);
    switchToChildView(ChildView::mainView);
}

void ParentController::rightPresetPressed() { presetsController()->nextPreset(); }

void ParentController::leftPresetPressed() { presetsController()->previousPreset(); }

void ParentController::updateDisplayLabel(const std::string &text)
{
    // Notification handlers call this on the posting thread, so the block takes a copy of the text
    // and touches the label on the main queue.
    auto weak = weakSelf();
    DispatchQueue::main().async([weak, text] {
        if (auto self = weak.lock()) {
            self->displayLabel->text = text;
            self->displayLabel->setNeedsDisplay();
        }
    });
}

// Life cycle.

void ParentController::viewDidLoad()
{
    UIViewController::viewDidLoad();
    keyboardContainerView->setHidden(true);
    keyboardContainerView->setUserInteractionEnabled(false);

    // As delegate, this controller receives the played keys in noteOn and noteOff.
    keyboardView->delegate = std::static_pointer_cast<ParentController>(shared_from_this());
    keyboardView->setPolyphonicMode(true);
    // Matches the stepper at 0, whose callback adds 2.
    keyboardView->setFirstOctave(2);

    // With the 2 added in the callback, the range -2 to 3 gives first octaves 0 to 5.
    octaveStepper->minValue = -2;
    octaveStepper->maxValue = 3;

    topNavButtons = findViews<TopNavButton>(view());
    // Every button gets the same group, itself included; the group is weak so that the buttons do
    // not keep one another alive.
    std::vector<std::weak_ptr<NavButton>> group(topNavButtons.begin(), topNavButtons.end());
    for (const auto &button : topNavButtons) {
        button->alternateButtons = group;
    }
    deselectTabs(mainButton->alternateButtons.value_or(std::vector<std::weak_ptr<NavButton>>{}));
    // Selected after the clearing above, which would otherwise undo it.
    mainButton->value = 1;
    mainButton->setSelected(true);

    headsUpView->layer()->cornerRadius = 4;
    headsUpView->layer()->borderColor = CGColor{0, 0, 0, 1};

    auto weak = weakSelf();
    auto tap = std::make_shared<UITapGestureRecognizer>(1, 1, [weak](UIGestureRecognizer &) {
        if (auto self = weak.lock()) {
            self->displayLabelTapped();
        }
    });
    displayLabel->addGestureRecognizer(tap);

    bluetoothButton->layer()->cornerRadius = 2;
    bluetoothButton->layer()->borderWidth = 1;

    setupCallbacks();
    // The wheel rests at vertical value 0, whereas the pitch pad rests at 0.5, its middle.
    modWheelPad->resetToPosition(0.5, 0);

    // Showing the panels in turn loads their views and connects their outlets, which later code
    // writes to. The main panel comes last because it is the one that stays on show and in
    // topChildView.
    switchToChildView(ChildView::moreView);
    switchToChildView(ChildView::presetsView);
    switchToChildView(ChildView::mainView);
}

void ParentController::viewWillAppear(bool animated)
{
    UIViewController::viewWillAppear(true);
    (void)animated;
    // The rest is for the first appearance; running it again would add a second set of observers
    // and count another launch.
    if (isLoaded) {
        return;
    }
    const auto &container = FileConstants::sharedContainerPath();
    // Without a shared container, or without a settings file in it, the defaults are taken and
    // saved.
    if (container && Foundation::FilePersistence::exists(AppSetting::fileName, *container)) {
        loadSettingsFromDevice();
    } else {
        setDefaultsFromAppSettings();
        saveAppSettings();
    }
    // Comes after the settings are in place, so the launch is counted on the loaded or default
    // record.
    appSettings->countLaunch();
    // MIDI learn works on this list, so it gathers the knobs of both panels; asking for a view
    // loads it if necessary.
    midiKnobs = findViews<MIDIKnob>(mainController()->view());
    for (auto &knob : findViews<MIDIKnob>(moreController()->view())) {
        midiKnobs.push_back(knob);
    }
    addNotificationObservers();
    if (appSettings->firstRun) {
        const auto idiom = UIDevice::current().userInterfaceIdiom();
        // Stays empty for a device that is neither phone nor pad, which leaves the buffer length
        // unchanged. Phones and the iPad 4 get 1024 samples, other pads 512.
        std::optional<SXSettings::BufferLength> length;
        if (idiom == UIUserInterfaceIdiom::phone || modelName(UIDevice::current()) == "iPad 4") {
            length = SXSettings::BufferLength::samples1024;
        } else if (idiom == UIUserInterfaceIdiom::pad) {
            length = SXSettings::BufferLength::samples512;
        }
        if (length) {
            SXSettings::setBufferLength(*length);
            requestPreferredBufferDuration(false);
        }
        // Once only: a later screen keeps the length the user chose since.
        appSettings->firstRun = false;
    }
    // Saved after the block above, so that the stored flag is already cleared and the next launch
    // keeps the user's buffer length.
    saveAppSettingValues();
    isLoaded = true;
}

void ParentController::viewDidAppear(bool animated)
{
    UIViewController::viewDidAppear(animated);
    if (!appSettings->hasShownIntroScreen) {
        // The main panel performs it because the segue is registered with that panel's scene.
        mainController()->performSegue("SegueToIntro", this);
        appSettings->hasShownIntroScreen = true;
        saveAppSettingValues();
    }
}

// Notifications.

void ParentController::addNotificationObservers()
{
    auto &center = LocalNotificationCenter::shared().center;
    auto weak = weakSelf();
    // Pairs a notification name with a member function. The token is kept for the destructor, and
    // the block goes through a weak pointer, so a post after this controller's end does nothing.
    auto observe = [&](const std::string &name, void (ParentController::*handler)(const Notification &)) {
        observers_.push_back(center.addObserver(name, nullptr, [weak, handler](const Notification &n) {
            if (auto self = weak.lock()) {
                ((*self).*handler)(n);
            }
        }));
    };
    for (BaseParameter parameter : BaseParameters::allCases) {
        // All parameters share one handler, which learns from the payload which of them changed.
        observe(key(parameter), &ParentController::receivedNotif);
    }
    observe(TessalyPianoNotification::keyPressedViaMIDI, &ParentController::receivedNoteOn);
    observe(TessalyPianoNotification::keyReleasedViaMIDI, &ParentController::receivedNoteOff);
    observe(TessalyPianoNotification::modWheelViaMIDI, &ParentController::receivedModwheel);
    observe(TessalyPianoNotification::pitchBendViaMIDI, &ParentController::receivedPitchbend);
    observe(TessalyPianoNotification::presetLoaded, &ParentController::presetLoadedNotification);
    observe(TessalyPianoNotification::midiKnobTouched, &ParentController::MIDIKnobTouched);
    observe(TessalyPianoNotification::midiController, &ParentController::receivedHostController);
}

// Gives the payload only for posts from this conductor's announcer. A post without a sender, or
// one arriving before a conductor is set, gives none, and the handlers then return.
std::optional<PropertyList::Dictionary> ParentController::userInfo(const Notification &notification) const
{
    const auto owner = conductor_;
    // The centre is shared by every piano of the process: only this instrument's posts count.
    if (!owner || !notification.object || notification.object != std::static_pointer_cast<void>(owner->announcer())) {
        return std::nullopt;
    }
    return notification.userInfo;
}

namespace {
std::optional<std::int64_t> integerEntry(const PropertyList::Dictionary &info, const char *key)
{
    const auto found = info.find(key);
    return found == info.end() ? std::nullopt : found->second.integer();
}

std::optional<double> realEntry(const PropertyList::Dictionary &info, const char *key)
{
    const auto found = info.find(key);
    // The kind is tested, so an integer entry is refused, not converted.
    if (found == info.end() || found->second.kind() != PropertyList::Kind::real) {
        return std::nullopt;
    }
    return found->second.real();
}

std::optional<std::uint8_t> byteEntry(const PropertyList::Dictionary &info, const char *key)
{
    const auto v = integerEntry(info, key);
    // Checked before narrowing, since 300 would otherwise wrap to 44.
    return v && *v >= 0 && *v <= 255 ? std::optional<std::uint8_t>(std::uint8_t(*v)) : std::nullopt;
}
} // namespace

void ParentController::receivedNotif(const Notification &notification)
{
    const auto info = userInfo(notification);
    if (!info) {
        return;
    }
    const auto x = realEntry(*info, "normalized");
    const auto param = info->find("param");
    const BaseParameter *p = param == info->end() ? nullptr : param->second.objectAs<BaseParameter>();
    if (!x || !p) {
        return;
    }
    // conductor_ was checked in userInfo, which returns nothing without one. The first control
    // with this parameter supplies the name for "name: value".
    for (const TessalyPianoParameter *control : conductor_->controls()) {
        if (control->baseParameter == *p) {
            updateDisplayLabel(control->displayName() + ": " + displayString(*p, float(*x)));
            return;
        }
    }
}

void ParentController::showMIDIKey(const Notification &notification, bool pressed)
{
    const auto info = userInfo(notification);
    const auto k = info ? byteEntry(*info, "key") : std::nullopt;
    if (!k) {
        return;
    }
    // The payload is read on the posting thread; just the key number and the direction travel to
    // the main queue.
    auto weak = weakSelf();
    // Shown only: the sound already came from the MIDI input.
    DispatchQueue::main().async([weak, k, pressed] {
        if (auto self = weak.lock()) {
            if (pressed) {
                self->keyboardView->pressAdded(*k, 127, false);
            } else {
                self->keyboardView->pressRemoved(*k, nullptr, false);
            }
        }
    });
}

void ParentController::receivedNoteOn(const Notification &notification) { showMIDIKey(notification, true); }

void ParentController::receivedNoteOff(const Notification &notification) { showMIDIKey(notification, false); }

void ParentController::receivedModwheel(const Notification &notification)
{
    const auto info = userInfo(notification);
    const auto m = info ? byteEntry(*info, "modwheel") : std::nullopt;
    if (!m) {
        return;
    }
    auto weak = weakSelf();
    DispatchQueue::main().async([weak, m] {
        if (auto self = weak.lock()) {
            auto &pad = *self->modWheelPad;
            // Scales the controller value so that 127 gives 1.0 and 64 about 0.504. The marker is
            // then placed from the value read back from the pad.
            pad.setVerticalValue(double(*m) / 127.0);
            pad.touchPointView()->setCenter(pad.markerCenter(pad.verticalValue()));
        }
    });
}

void ParentController::receivedPitchbend(const Notification &notification)
{
    const auto info = userInfo(notification);
    const auto b = info ? realEntry(*info, "pitchBend") : std::nullopt;
    if (!b) {
        return;
    }
    auto weak = weakSelf();
    DispatchQueue::main().async([weak, b] {
        if (auto self = weak.lock()) {
            auto &pad = *self->pitchPad;
            // Moves the marker alone; unlike the mod wheel's handler, this does not set the pad's
            // value.
            pad.touchPointView()->setCenter(pad.markerCenter(*b));
        }
    });
}

void ParentController::presetLoadedNotification(const Notification &notification)
{
    const auto info = userInfo(notification);
    if (!info) {
        return;
    }
    const auto found = info->find("preset");
    const auto *preset = found == info->end() ? nullptr : found->second.objectAs<TessalyPianoPreset>();
    if (!preset) {
        return;
    }
    updateDisplayLabel(preset->name);
    // The preset belongs to the notification, so its text is copied before the block is queued.
    const std::string description = upperCased(preset->infoText);
    auto weak = weakSelf();
    // The record and its file belong to the main thread; the post may come from the host or MIDI.
    DispatchQueue::main().async([weak, description] {
        auto self = weak.lock();
        if (!self) {
            return;
        }
        self->mainController()->presetDescText->text = description;
        // Read when the block runs, so the index is that of the preset current by then, even if
        // another was loaded after the post. Without a current preset it is 0.
        const auto current = self->conductor_ ? self->conductor_->currentPreset() : std::nullopt;
        self->appSettings->currentPresetIndex = current ? current->position : 0;
        self->saveAppSettings();
    });
}

void ParentController::MIDIKnobTouched(const Notification &) { updateDisplayLabel("MIDI Learn: Move control on device"); }

void ParentController::receivedHostController(const Notification &notification)
{
    const auto owner = conductor_;
    // These posts carry the conductor itself as sender, not its announcer, so userInfo would
    // refuse them and the check is made here.
    if (!owner || notification.object != std::static_pointer_cast<void>(owner)) {
        return;
    }
    const auto channel = byteEntry(notification.userInfo, "channel");
    const auto controller = byteEntry(notification.userInfo, "controller");
    const auto value = byteEntry(notification.userInfo, "value");
    // A missing or out-of-range entry drops the message. The port and time are unknown here; the
    // receiver does not use them.
    if (channel && controller && value) {
        receivedMIDIController(*controller, *value, *channel, std::nullopt, 0);
    }
}

// Controls.

void ParentController::setupCallbacks()
{
    auto weak = weakSelf();
    // Wraps an action so that it gets the live controller and the control's value, and does
    // nothing once the controller is gone.
    auto withSelf = [weak](auto action) {
        return [weak, action](double v) {
            if (auto self = weak.lock()) {
                action(*self, v);
            }
        };
    };
    // Puts a button that opens a pop-over back to its unpressed state, so that it does not stay
    // lit.
    auto release = [](ValueButton &button) {
        button.value = 0;
        button.setSelected(false);
    };
    mainButton->callback = withSelf([](ParentController &s, double) { s.switchToChildView(ChildView::mainView); });
    moreButton->callback = withSelf([](ParentController &s, double) { s.switchToChildView(ChildView::moreView); });
    aboutButton->callback = withSelf([](ParentController &s, double) { s.switchToChildView(ChildView::aboutView); });
    saveButton->callback = withSelf([](ParentController &s, double) {
        auto presets = s.presetsController();
        // The segue is performed on the presets panel, which is also its sender, so that panel's
        // prepare handles it.
        presets->performSegue("SegueToSave", presets.get());
    });
    octaveStepper->callback = withSelf([](ParentController &s, double v) { s.keyboardView->setFirstOctave(int(v) + 2); });
    settingsButton->callback = withSelf([release](ParentController &s, double) {
        s.performSegue("SegueToSettingsPopOver", &s);
        release(*s.settingsButton);
    });
    wheelsButton->callback = withSelf([release](ParentController &s, double) {
        release(*s.wheelsButton);
        s.performSegue("SegueToMod", &s);
    });
    velocityButton->callback = withSelf([release](ParentController &s, double) {
        s.performSegue("SegueToVelocityPopOver", &s);
        release(*s.velocityButton);
    });
    configureKeyboardButton->callback = withSelf([release](ParentController &s, double) {
        release(*s.configureKeyboardButton);
        s.performSegue("SegueToKeySettingsPopOver", &s);
    });
    holdToggle->callback = withSelf([](ParentController &s, double v) {
        // The mode is flipped at each press, not taken from v; v decides just whether the panic
        // follows.
        s.keyboardView->holdMode = !s.keyboardView->holdMode;
        if (!s.keyboardView->holdMode) {
            s.keyboardView->allNotesOff();
        }
        if (v == 0) {
            s.midiPanic();
        }
    });
    midiPanicButton->callback = withSelf([](ParentController &s, double) {
        s.midiPanic();
        presentAlert(s, "Midi Panic", "All notes have been turned off.");
    });
    midiLearnButton->callback = withSelf([](ParentController &s, double) { s.midiLearnChanged(); });
    modWheelPad->callback = withSelf([](ParentController &s, double v) {
        if (s.conductor_) {
            // 0.5 becomes floor(63.5) = 63. The clamp comes before the cast because converting a
            // double outside the range of uint8_t is undefined.
            s.conductor_->handleModWheel(std::uint8_t(std::clamp(std::floor(v * 127), 0.0, 127.0)));
        }
    });
    pitchPad->callback = withSelf([](ParentController &s, double v) {
        if (s.conductor_) {
            s.conductor_->handlePitchBend(float(v));
        }
    });
    // Takes three arguments, so withSelf does not fit and the weak pointer is checked by hand.
    pitchPad->completionHandler = [weak](double, bool ended, bool reset) {
        if (auto self = weak.lock()) {
            self->pitchPadCompleted(ended, reset);
        }
    };
}

void ParentController::pitchPadCompleted(bool ended, bool reset)
{
    // reset is tested before ended, so a call with both flags sends the neutral bend and does not
    // move the pad again.
    if (reset) {
        // The neutral position: both layers lose their bend, as handlePitchBend bends both.
        if (conductor_) {
            conductor_->handlePitchBend(0.5f);
        }
    } else if (ended) {
        pitchPad->resetToPosition(0.5, 0.5);
    }
}

void ParentController::midiPanic()
{
    // Done before the conductor check, so the on-screen keys are released even without a
    // conductor.
    keyboardView->allNotesOff();
    if (!conductor_) {
        return;
    }
    // Stops all 128 MIDI notes directly in the core, so notes that did not come from the on-screen
    // keyboard end too.
    for (int note = 0; note < 128; ++note) {
        conductor_->tessalyPiano->core->stop(std::uint8_t(note), 0, 0);
    }
}

void ParentController::midiLearnChanged()
{
    if (midiLearnButton->isSelected()) {
        for (auto &knob : midiKnobs) {
            knob->setMidiLearnMode(true);
            // Guards against adding a second hotspot when learn mode is switched on while one is
            // present.
            if (!knob->hasHotSpot) {
                knob->addHotspot();
            }
        }
        updateDisplayLabel("MIDI Learn: Touch a knob to assign");
        return;
    }
    for (auto &knob : midiKnobs) {
        knob->setMidiLearnMode(false);
        knob->hotspotView->removeFromSuperview();
        knob->hasHotSpot = false;
        // A knob left active would still be waiting for a controller the next time learn mode is
        // on.
        knob->setActive(false);
    }
    updateDisplayLabel("MIDI Learn Off");
    // Assignments are saved on leaving learn mode, because receivedMIDIController sets them
    // without saving.
    saveAppSettingValues();
}

void ParentController::receivedMIDIController(std::uint8_t controller, std::uint8_t, std::uint8_t channel,
                                              SXMIDIPortID, MIDITimeStamp)
{
    const auto owner = conductor_;
    // Passes messages on the input channel, or on any channel in omni mode. The local copy keeps
    // the conductor alive, as this may run outside the main thread.
    if (!owner || (channel != owner->midiChannelIn.load() && !owner->omniMode.load())) {
        return;
    }
    auto weak = weakSelf();
    DispatchQueue::main().async([weak, controller] {
        auto self = weak.lock();
        // The button is read on the main queue; a message that arrives after learn mode ended is
        // ignored.
        if (!self || !self->midiLearnButton->isSelected()) {
            return;
        }
        for (auto &knob : self->midiKnobs) {
            if (!knob->isActive()) {
                continue;
            }
            if (auto parameter = knob->parameter()) {
                // Replaces the parameter's whole list, so an earlier assignment is lost.
                parameter->setMidiControllers({controller});
            }
            // Ends the assignment after one message, so that further messages from the device do
            // not change it until the knob is activated again.
            knob->setActive(false);
        }
    });
}

// Segues and the keyboard.

void ParentController::prepare(const UIStoryboardSegue &segue, UIResponder *sender)
{
    UIViewController::prepare(segue, sender);
    // Collects what the pop-over needs: its size, a grey level from 0 to 255 and the button to
    // anchor at. It stays empty for any other segue, which is then left unstyled. source does not
    // own the view.
    struct Look {
        CGSize size;
        CGFloat grey;
        UIView *source;
    };
    std::optional<Look> look;
    auto self = std::static_pointer_cast<ParentController>(shared_from_this());
    if (segue.identifier == "SegueToKeySettingsPopOver") {
        auto popOver = std::dynamic_pointer_cast<PopUpKeySettingsController>(segue.destination);
        popOver->delegate = self;
        popOver->octaveRange = keyboardView->octaveCount;
        popOver->labelMode = keyboardView->labelMode;
        popOver->darkMode = keyboardView->darkMode;
        look = Look{{410, 400}, 17, configureKeyboardButton.get().get()};
    } else if (segue.identifier == "SegueToSettingsPopOver") {
        auto popOver = std::dynamic_pointer_cast<PopUpMIDIController>(segue.destination);
        popOver->delegate = self;
        if (!conductor_) {
            return;
        }
        // -1 stands for omni mode, and midiChannelChanged reads a negative channel the same way.
        popOver->userChannelIn = conductor_->omniMode.load() ? -1 : int(conductor_->midiChannelIn.load());
        popOver->backgroundAudioEnabled = conductor_->backgroundAudioEnabled.load();
        look = Look{{650, 330}, 17, settingsButton.get().get()};
    } else if (segue.identifier == "SegueToVelocityPopOver") {
        auto popOver = std::dynamic_pointer_cast<PopUpVelocityController>(segue.destination);
        popOver->delegate = self;
        popOver->velocitySetting = keyboardView->velocitySetting;
        look = Look{{340, 330}, 17, velocityButton.get().get()};
    } else if (segue.identifier == "SegueToMod") {
        auto popOver = std::dynamic_pointer_cast<PopUpMODController>(segue.destination);
        popOver->delegate = self;
        popOver->modWheelDestination = conductor_ ? int(conductor_->modwheelDest()) : 0;
        popOver->pitchBendUpperSemitones = conductor_ ? conductor_->pitchBendUpperSemitones.load() : 2.0f;
        // The conductor keeps the lower range as a positive number and the pop-over shows it
        // negative: 2 becomes -2. pitchBendLowerChanged turns the sign back.
        popOver->pitchBendLowerSemitones = conductor_ ? -conductor_->pitchBendLowerSemitones.load() : -2.0f;
        look = Look{{380, 330}, 40, wheelsButton.get().get()};
    }
    if (!look) {
        return;
    }
    segue.destination->preferredContentSize = look->size;
    // Null when the destination is not presented as a pop-over; then just the size applies.
    if (auto *popover = segue.destination->popoverPresentationController()) {
        popover->backgroundColor = UIColor(look->grey / 255, look->grey / 255, look->grey / 255, 1);
        // The storyboard anchors each pop-over at its button.
        popover->sourceView = look->source->shared_from_this();
        popover->sourceRect = look->source->bounds();
    }
}

void ParentController::noteOn(std::uint8_t note, std::uint8_t velocity, int offset)
{
    if (conductor_) {
        // Keys go straight to the core on the current input channel; without a conductor they are
        // dropped.
        conductor_->tessalyPiano->core->play(note, velocity, conductor_->midiChannelIn.load(), std::uint64_t(offset));
    }
}

void ParentController::noteOff(std::uint8_t note, int offset)
{
    if (conductor_) {
        conductor_->tessalyPiano->core->stop(note, conductor_->midiChannelIn.load(), std::uint64_t(offset));
    }
}

// Pop-over delegates.

void ParentController::midiChannelChanged(int channel)
{
    if (conductor_) {
        // A negative channel means omni: -1 stores channel 0 with omni on, while 5 stores channel
        // 5 with omni off. The conductor and the core get the same channel.
        const auto c = std::uint8_t(channel < 0 ? 0 : channel);
        conductor_->midiChannelIn.store(c);
        conductor_->tessalyPiano->core->channel = c;
        conductor_->omniMode.store(channel < 0);
    }
    saveAppSettingValues();
}

void ParentController::resetMIDILearn()
{
    for (auto &knob : midiKnobs) {
        if (auto parameter = knob->parameter()) {
            // An empty list removes the parameter's assignment.
            parameter->setMidiControllers({});
        }
        // 255 lies outside MIDI's controller numbers, 0 to 127, so no controller message can match
        // it.
        knob->setMidiCC(255);
        knob->hotspotView->setBackgroundColor(UIColor(222.0 / 255, 232.0 / 255, 234.0 / 255, 0.19770026206970215));
    }
    saveAppSettingValues();
}

void ParentController::backgroundAudioChanged(bool on)
{
    if (conductor_) {
        conductor_->backgroundAudioEnabled.store(on);
    }
    saveAppSettingValues();
}

// Brings the factory presets back without deleting the user's own. Returns false, with nothing
// changed, when there are no factory banks.
bool ParentController::restorePresets()
{
    const auto factory = PresetsManager::factoryBanks();
    if (!factory || factory->empty()) {
        return false;
    }
    const auto loaded = presetsList->bankList();
    for (const PresetBank &original : *factory) {
        // Banks are matched by name; a factory bank that is no longer there is saved again whole.
        const auto same = std::find_if(loaded.begin(), loaded.end(), [&](const PresetBank &b) { return b.name == original.name; });
        if (same == loaded.end()) {
            DiskManager::save(original);
            continue;
        }
        // Works on a copy, which goes to disk; the list in memory catches up at loadBanks.
        PresetBank bank = *same;
        for (auto &preset : bank.presets) {
            const auto match = std::find_if(original.presets.begin(), original.presets.end(), [&](const TessalyPianoPreset &f) {
                // Both uid and name must match for a preset to be overwritten, so a factory preset
                // that the user renamed keeps its edits.
                return f.uid == preset.uid && f.name == preset.name;
            });
            if (match != original.presets.end()) {
                preset = *match;
            }
        }
        for (const auto &f : original.presets) {
            // Presence goes by uid alone, so that renamed preset also counts as present and the
            // original is not added beside it.
            const bool present = std::any_of(bank.presets.begin(), bank.presets.end(),
                                             [&](const TessalyPianoPreset &p) { return p.uid == f.uid; });
            if (!present) {
                bank.presets.push_back(f);
            }
        }
        DiskManager::save(bank);
    }
    // The saves above went to disk, so the list has to be read again to show them.
    presetsList->loadBanks();
    return true;
}

void ParentController::bufferLengthChanged() { saveAppSettingValues(); }

void ParentController::velocitySettingChanged(KeyboardVelocitySetting setting)
{
    keyboardView->velocitySetting = setting;
    // Stored as an integer in the settings record, which is then saved directly.
    appSettings->velocitySetting = std::int64_t(setting);
    saveAppSettings();
}

void ParentController::keySettingsChanged(int octaveRange, int labelMode, bool darkMode)
{
    keyboardView->octaveCount = octaveRange;
    keyboardView->labelMode = labelMode;
    keyboardView->darkMode = darkMode;
    // The three settings above are plain assignments, so the redraw has to be requested.
    keyboardView->setNeedsDisplay();
    saveAppSettingValues();
}

void ParentController::pitchBendUpperChanged(double semitones)
{
    if (conductor_) {
        conductor_->pitchBendUpperSemitones.store(float(semitones));
    }
    saveAppSettingValues();
}

void ParentController::pitchBendLowerChanged(double semitones)
{
    if (conductor_) {
        // Turns the pop-over's negative value into the positive one the conductor keeps: -2 is
        // stored as 2.
        conductor_->pitchBendLowerSemitones.store(float(-semitones));
    }
    saveAppSettingValues();
}

void ParentController::modWheelDestinationChanged(int index)
{
    if (!conductor_) {
        return;
    }
    // Any other index leaves the current destination as it is.
    if (index == 0) {
        conductor_->setModwheelDest(ModwheelDestination::vibrato);
    } else if (index == 1) {
        conductor_->setModwheelDest(ModwheelDestination::tremolo);
    }
}

std::string modelName(const UIDevice &device)
{
    // Only the rows the first-run buffer choice compares against.
    const std::string &identifier = device.machineIdentifier();
    if (identifier == "iPad3,4" || identifier == "iPad3,5" || identifier == "iPad3,6") {
        return "iPad 4";
    }
    // Other devices get their raw identifier back, which does not equal "iPad 4" and so does not
    // trigger the longer buffer.
    return identifier;
}
