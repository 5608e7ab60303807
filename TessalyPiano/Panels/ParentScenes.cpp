// The "Parent" storyboard in code: the piano screen for both idioms and its pop-overs.

#include "Platform/UIKit/UIFont.hpp"
#include "Platform/UIKit/UIImage.hpp"
#include "Platform/UIKit/UITableView.hpp"
#include "TessalyPiano/Drawing/TessalyPianoImages.hpp"
#include "TessalyPiano/Panels/AboutController.hpp"
#include "TessalyPiano/Panels/KnobPanels.hpp"
#include "TessalyPiano/Panels/SceneSupport.hpp"
#include "TessalyPiano/Panels/ParentController.hpp"
#include "TessalyPiano/Panels/PresetsController.hpp"

namespace {
// The four-number form of UIColor gives red, green, blue and alpha; the two-number form on the
// next line gives a grey level and alpha.
const UIColor kBackground(0.118, 0.118, 0.122, 1);
const UIColor kText(0.855, 1);

// The view is decoded from a coder that holds just its frame, which is in the parent's
// coordinates, not the screen's. A later call puts its view in front of earlier siblings, so the
// order of calls in a layout is also its stacking order. The returned pointer is what the layouts
// store in the controllers' outlets.
template <class T> std::shared_ptr<T> place(UIView &parent, CGRect frame)
{
    auto view = UIView::decode<T>(NSCoder{frame, {}});
    parent.addSubview(view);
    return view;
}

template <class T> std::shared_ptr<T> titled(UIView &parent, CGRect frame, const std::string &title)
{
    auto button = place<T>(parent, frame);
    button->setTitle(title, {UIControlState::normal});
    button->setTitleColor(kText, {UIControlState::normal});
    return button;
}

std::shared_ptr<UILabel> label(UIView &parent, CGRect frame, const std::string &text, CGFloat size = 15)
{
    auto l = place<UILabel>(parent, frame);
    l->text = text;
    l->textColor = kText;
    l->font = UIFont::named("AvenirNextCondensed-Regular", size);
    return l;
}

// The position of a title in the list becomes its segment index, so reordering titles changes the
// index that the handler finds selected. For {"Fixed", "Normal", "Inverted"}, "Inverted" is
// segment 2.
std::shared_ptr<UISegmentedControl> segments(UIView &parent, CGRect frame, std::initializer_list<const char *> titles,
                                             std::function<void(UISegmentedControl &)> changed)
{
    auto control = place<UISegmentedControl>(parent, frame);
    int i = 0;
    for (const char *t : titles) {
        control->insertSegment(t, i++);
    }
    // The first segment is chosen after the segments exist and before the target is added, so this
    // initial choice cannot reach the changed handler.
    control->setSelectedSegmentIndex(0);
    control->setTintColor(kText);
    // The handler is added to this control alone, so the sender it receives is a
    // UISegmentedControl and the downcast holds.
    control->addTarget([changed](UIControl &c) { changed(static_cast<UISegmentedControl &>(c)); },
                       {UIControlEvents::valueChanged});
    return control;
}

// A plain close control that calls the pop-over's close action.
template <class Controller> void closeControl(UIView &root, Controller &owner, CGFloat width)
{
    // At x = width - 44 with a width of 40 the button ends 4 points from the right edge, so the
    // titles of the pop-overs stop short of it.
    auto close = titled<UIButton>(root, CGRect::make(width - 44, 4, 40, 30), "×");
    // The button's handler holds the controller weakly: a strong pointer would let a button inside
    // the controller's own view keep that controller alive. The owner must already be held by a
    // shared_ptr here, or the weak pointer is empty and the button does nothing.
    std::weak_ptr<UIViewController> weak = owner.weak_from_this();
    close->addTarget(
        [weak](UIControl &) {
            if (auto self = std::static_pointer_cast<Controller>(weak.lock())) {
                self->closeButton();
            }
        },
        {UIControlEvents::touchUpInside});
}

// Binds a controller's member function to the plain callback that segments() takes. The pointer is
// locked on each change, so a change that arrives after the controller is gone is dropped. The
// static cast back holds because the weak pointer was taken from a Controller.
template <class Controller, class Action>
std::function<void(UISegmentedControl &)> action(Controller &owner, Action member)
{
    std::weak_ptr<UIViewController> weak = owner.weak_from_this();
    return [weak, member](UISegmentedControl &sender) {
        if (auto self = std::static_pointer_cast<Controller>(weak.lock())) {
            ((*self).*member)(sender);
        }
    };
}

std::shared_ptr<UIView> rootView(CGSize size)
{
    auto root = UIView::decode<UIView>(NSCoder{CGRect::make(0, 0, size.width, size.height), {}});
    root->setBackgroundColor(kBackground);
    return root;
}

// Where the screen's controls sit above the pads and the keyboard.
struct ScreenFrames {
    // Both layout functions fill this struct by position, so the order of these members must match
    // the order of the rectangles they return. All frames are in the root view's coordinates.
    CGRect main, more, about, left, headsUp, right, save, midiLearn, bluetooth, settings;
    CGRect container;
    CGRect stepper, hold, panic, appName, velocity, keys, wheels;
};

// The tablet spreads the top bar by proportion around a wide display.
ScreenFrames padFrames(CGFloat w, CGFloat h)
{
    // The container gets what is left above the keys once the bar, the button row and 10 points of
    // gaps are taken off. At 1024 by 768 the keys start at 476.16, the container is 372.16 high
    // and the row starts at 427.16; its 37-point buttons end at 464.16, 12 points above the keys.
    const CGFloat bar = 50, row = 44, keysTop = h * 0.62;
    const CGFloat containerHeight = keysTop - bar - row - 10;
    const CGFloat rowY = bar + containerHeight + 5;
    // The arrows and display follow the width by proportion, while the tabs and the right-hand
    // buttons sit at fixed distances from the edges. They keep apart only on wide screens: the
    // left arrow clears About from a width of 900, and the right arrow clears Save from about 967.
    return {CGRect::make(8, 8, 70, 34),
            CGRect::make(84, 8, 70, 34),
            CGRect::make(160, 8, 70, 34),
            CGRect::make(w * 0.3 - 40, 8, 34, 34),
            CGRect::make(w * 0.3, 6, w * 0.4, 38),
            CGRect::make(w * 0.7 + 6, 8, 34, 34),
            CGRect::make(w - 250, 8, 60, 34),
            CGRect::make(w - 184, 8, 80, 34),
            CGRect::make(w - 98, 8, 44, 34),
            CGRect::make(w - 48, 8, 40, 34),
            CGRect::make(0, bar, w, containerHeight),
            CGRect::make(8, rowY, 106, 37),
            CGRect::make(124, rowY, 64, 37),
            CGRect::make(196, rowY, 64, 37),
            CGRect::make(270, rowY, 150, 37),
            CGRect::make(w - 270, rowY, 84, 37),
            CGRect::make(w - 180, rowY, 84, 37),
            CGRect::make(w - 90, rowY, 84, 37)};
}

// The phone has no width to spare: each button is as wide as its title needs, the display takes
// what is left between the tabs and the buttons on the right.
ScreenFrames phoneFrames(CGFloat w, CGFloat)
{
    // Here the panel height is fixed and the row follows from it, so the height argument goes
    // unused. The row ends at 85 points plus the panel height, and that must stay above the keys,
    // which parentView starts at 0.62 of the screen height, 232.5 for a 375-point screen.
    const CGFloat bar = 44, y = 5, rowY = bar + scenes::phonePanelSize.height + 4;
    // The left group ends at a fixed 437, where the right arrow stops, while Save begins at w -
    // 226. At 667 that is 441, a gap of 4 points; below a width of 663 the two would overlap.
    return {CGRect::make(4, y, 52, 34),
            CGRect::make(60, y, 52, 34),
            CGRect::make(116, y, 60, 34),
            CGRect::make(180, y, 26, 34),
            CGRect::make(208, 4, 199, 36),
            CGRect::make(411, y, 26, 34),
            CGRect::make(w - 226, y, 50, 34),
            CGRect::make(w - 172, y, 90, 34),
            CGRect::make(w - 78, y, 36, 34),
            CGRect::make(w - 38, y, 34, 34),
            CGRect::make(0, bar, w, scenes::phonePanelSize.height),
            CGRect::make(4, rowY, 106, 37),
            CGRect::make(116, rowY, 56, 37),
            CGRect::make(178, rowY, 58, 37),
            CGRect::make(242, rowY, 124, 37),
            CGRect::make(w - 218, rowY, 76, 37),
            CGRect::make(w - 136, rowY, 56, 37),
            CGRect::make(w - 74, rowY, 70, 37)};
}

// The piano screen: a tab bar and display on top, the panel container, a row of buttons, the
// pads and the keyboard at the bottom.
std::shared_ptr<UIView> parentView(UIViewController &owner, CGSize size, const ScreenFrames &f)
{
    // The reference cast throws std::bad_cast if the scene was registered with another controller
    // class, so a wrong pairing fails as soon as the view is built.
    auto &screen = dynamic_cast<ParentController &>(owner);
    auto root = rootView(size);
    const CGFloat w = size.width, h = size.height;
    // This must stay the same fraction as in padFrames, which sizes the container and places the
    // button row against it. Changing one alone would open a gap or push the row into the keys.
    const CGFloat keysTop = h * 0.62;

    screen.mainButton = titled<TopNavButton>(*root, f.main, "Main");
    screen.moreButton = titled<TopNavButton>(*root, f.more, "More");
    screen.aboutButton = titled<TopNavButton>(*root, f.about, "About");
    auto headsUp = place<UIView>(*root, f.headsUp);
    headsUp->setBackgroundColor(UIColor(0.05, 1));
    screen.headsUpView = headsUp;
    // The label is a child of headsUp, so its x of 8 counts from the display's edge, and taking 16
    // off the width leaves the same margin on the right.
    auto display = label(*headsUp, CGRect::make(8, 0, f.headsUp.width() - 16, f.headsUp.height()), "", 17);
    display->textAlignment = NSTextAlignment::center;
    display->setUserInteractionEnabled(true); // its tap toggles the presets panel
    screen.displayLabel = display;
    auto left = titled<UIButton>(*root, f.left, "‹");
    auto right = titled<UIButton>(*root, f.right, "›");
    std::weak_ptr<UIViewController> weak = screen.weak_from_this();
    // Turns a ParentController method without arguments into a touch handler. It suits the
    // controls that have no outlet on the controller, the two arrows and the app name, whose
    // targets have to be attached here.
    auto call = [weak](void (ParentController::*member)()) {
        return [weak, member](UIControl &) {
            if (auto self = std::static_pointer_cast<ParentController>(weak.lock())) {
                ((*self).*member)();
            }
        };
    };
    left->addTarget(call(&ParentController::leftPresetPressed), {UIControlEvents::touchUpInside});
    right->addTarget(call(&ParentController::rightPresetPressed), {UIControlEvents::touchUpInside});
    screen.saveButton = titled<PresetUIButton>(*root, f.save, "Save");
    screen.midiLearnButton = titled<NavButton>(*root, f.midiLearn, "MIDI Learn");
    screen.bluetoothButton = titled<SXBluetoothMIDIButton>(*root, f.bluetooth, "BT");
    screen.settingsButton = titled<SynthUIButton>(*root, f.settings, "⚙");

    auto container = place<UIView>(*root, f.container);
    screen.topContainerView = container;

    screen.octaveStepper = place<Stepper>(*root, f.stepper);
    screen.holdToggle = titled<SynthUIButton>(*root, f.hold, "Hold");
    screen.midiPanicButton = titled<PresetUIButton>(*root, f.panic, "Panic");
    screen.velocityButton = titled<SynthUIButton>(*root, f.velocity, "Velocity");
    screen.configureKeyboardButton = titled<SynthUIButton>(*root, f.keys, "Keys");
    screen.wheelsButton = titled<SynthUIButton>(*root, f.wheels, "Wheels");
    auto appName = titled<UIButton>(*root, f.appName, "Tessaly Piano");
    appName->addTarget(call(&ParentController::AppNameTapped), {UIControlEvents::touchUpInside});

    // Each pad's marker keeps within the pad's column beside the keys, at either end too.
    const CGFloat padWidth = std::max(SXVerticalPad::markerSide, std::min<CGFloat>(60, w * 0.06));
    // The 6 taken off keeps a margin below the keys; at 1024 by 768 the pads and the keyboard are
    // 285.84 high.
    const CGFloat keysHeight = h - keysTop - 6;
    screen.pitchPad = place<SXVerticalPad>(
        *root, SXVerticalPad::frameKeepingMarkerInside(CGRect::make(6, keysTop, padWidth, keysHeight)));
    screen.modWheelPad = place<SXVerticalPad>(
        *root, SXVerticalPad::frameKeepingMarkerInside(CGRect::make(12 + padWidth, keysTop, padWidth, keysHeight)));
    // The 18 is three gaps of 6: before the first pad, between the pads and before the keys. With
    // pads 60 wide on a 1024-point screen the pads take 6 to 66 and 72 to 132, and the keys start
    // at 138 and are 880 wide, ending 6 short of the edge.
    const CGRect keys = CGRect::make(18 + 2 * padWidth, keysTop, w - 24 - 2 * padWidth, keysHeight);
    // The container and the keyboard are siblings with the same frame. The keyboard is added
    // second and so lies in front, which swapping these two lines would reverse.
    screen.keyboardContainerView = place<KeyboardContainer>(*root, keys);
    screen.keyboardView = place<SynthKeyboard>(*root, keys);
    return root;
}

std::shared_ptr<UIView> padParentView(UIViewController &owner, CGSize size)
{
    return parentView(owner, size, padFrames(size.width, size.height));
}

std::shared_ptr<UIView> phoneParentView(UIViewController &owner, CGSize size)
{
    return parentView(owner, size, phoneFrames(size.width, size.height));
}

std::shared_ptr<UIView> velocityView(UIViewController &owner, CGSize size)
{
    auto &pop = dynamic_cast<PopUpVelocityController &>(owner);
    auto root = rootView(size);
    label(*root, CGRect::make(16, 10, size.width - 70, 30), "Keyboard Velocity", 18);
    closeControl(*root, pop, size.width);
    pop.velocitySegment = segments(*root, CGRect::make(16, 60, size.width - 32, 34), {"Fixed", "Normal", "Inverted"},
                                   action(pop, &PopUpVelocityController::velocityDidChange));
    auto text = label(*root, CGRect::make(16, 110, size.width - 32, 90), "");
    // Zero lines means no limit, so a description of any length wraps within the 90-point frame
    // instead of being cut to one line.
    text->numberOfLines = 0;
    pop.velocityDescriptionLabel = text;
    return root;
}

std::shared_ptr<UIView> keySettingsView(UIViewController &owner, CGSize size)
{
    auto &pop = dynamic_cast<PopUpKeySettingsController &>(owner);
    auto root = rootView(size);
    // The width left between margins of 16. The title takes 40 less to stay clear of the close
    // button: at 410 wide it ends at 354 and the button starts at 366.
    const CGFloat w = size.width - 32;
    label(*root, CGRect::make(16, 10, w - 40, 30), "Keyboard", 18);
    closeControl(*root, pop, size.width);
    label(*root, CGRect::make(16, 48, w, 20), "Octaves");
    pop.octaveRangeSegment = segments(*root, CGRect::make(16, 70, w, 32), {"1", "2", "3", "4"},
                                      action(pop, &PopUpKeySettingsController::octaveRangeDidChange));
    label(*root, CGRect::make(16, 112, w, 20), "Labels");
    pop.labelModeSegment = segments(*root, CGRect::make(16, 134, w, 32), {"None", "C Keys", "All"},
                                    action(pop, &PopUpKeySettingsController::keyLabelDidChange));
    label(*root, CGRect::make(16, 176, w, 20), "Keys");
    pop.keyboardModeSegment = segments(*root, CGRect::make(16, 198, w, 32), {"Light", "Dark"},
                                       action(pop, &PopUpKeySettingsController::keyboardModeDidChange));
    // The preview takes the height that remains: 246 above it and 16 below make the 262 taken off,
    // which leaves 138 in a 400-point pop-over. Moving the controls above means changing both
    // numbers. Aspect fit shows the whole picture undistorted inside this space.
    auto image = place<UIImageView>(*root, CGRect::make(16, 246, w, size.height - 262));
    image->setImage(UIImage::named("mockup_whitekeys"));
    image->setContentMode(UIViewContentMode::scaleAspectFit);
    pop.keyboardImage = image;
    return root;
}

std::shared_ptr<UIView> modView(UIViewController &owner, CGSize size)
{
    auto &pop = dynamic_cast<PopUpMODController &>(owner);
    auto root = rootView(size);
    const CGFloat w = size.width - 32;
    label(*root, CGRect::make(16, 10, w - 40, 30), "Wheels", 18);
    closeControl(*root, pop, size.width);
    label(*root, CGRect::make(16, 56, 160, 30), "Bend Up");
    // The stepper ends 16 from the right edge, since 122 less its width of 106 is 16. It starts 4
    // points above its label because it is 37 high against 30, which brings their centres within
    // half a point of each other.
    pop.bendUpperRangeStepper = place<Stepper>(*root, CGRect::make(size.width - 122, 52, 106, 37));
    label(*root, CGRect::make(16, 106, 160, 30), "Bend Down");
    pop.bendLowerRangeStepper = place<Stepper>(*root, CGRect::make(size.width - 122, 102, 106, 37));
    label(*root, CGRect::make(16, 160, w, 20), "Mod Wheel");
    pop.modWheelSegment = segments(*root, CGRect::make(16, 184, w, 32), {"Vibrato", "Tremolo"},
                                   action(pop, &PopUpMODController::routingValueDidChange));
    return root;
}

// The factory registered with the MIDI inputs table: each call builds a fresh cell with its own
// label.
std::shared_ptr<UITableViewCell> midiCellPrototype()
{
    auto cell = UIView::decode<MIDICell>(NSCoder{CGRect::make(0, 0, 300, 44), {}});
    auto text = UIView::decode<UILabel>(NSCoder{CGRect::make(12, 0, 260, 44), {}});
    // The label goes into the content view, not the cell itself, and the outlet on the next line
    // lets code holding the cell set its text without searching the subviews.
    cell->contentView()->addSubview(text);
    cell->cellLabel = text;
    return cell;
}

std::shared_ptr<UIView> midiView(UIViewController &owner, CGSize size)
{
    auto &pop = dynamic_cast<PopUpMIDIController &>(owner);
    auto root = rootView(size);
    // The pop-over has two columns that meet here. The left one holds the channel and the MIDI
    // buttons, the right one the toggles and the list of inputs; the buffer sizes run under both.
    const CGFloat half = size.width / 2;
    label(*root, CGRect::make(16, 10, half, 30), "MIDI & Audio Settings", 18);
    closeControl(*root, pop, size.width);
    pop.channelLabel = label(*root, CGRect::make(16, 50, half - 140, 37), "");
    pop.channelStepper = place<ChannelStepper>(*root, CGRect::make(half - 125, 50, 109, 37));
    pop.resetButton = titled<SynthUIButton>(*root, CGRect::make(16, 100, half - 32, 34), "MIDI Learn Reset");
    pop.midiTipsButton = titled<SynthUIButton>(*root, CGRect::make(16, 144, half - 32, 34), "MIDI Tips");
    pop.restoreFactoryPresets = titled<SynthUIButton>(*root, CGRect::make(16, 188, half - 32, 34), "Restore Presets");
    label(*root, CGRect::make(16, 236, half - 32, 20), "Buffer Size");
    // The control starts at 260 because it spans both columns: the input table ends at 248 and
    // would be covered if it grew by more than 12 points.
    pop.bufferSizeSegmentedControl =
        segments(*root, CGRect::make(16, 260, size.width - 32, 32), {"32", "64", "128", "256", "512", "1024"},
                 action(pop, &PopUpMIDIController::bufferSizeChanged));
    label(*root, CGRect::make(half + 16, 50, half - 110, 31), "Background Audio");
    pop.backgroundAudioToggle = place<ToggleSwitch>(*root, CGRect::make(size.width - 80, 50, 60, 31));
    pop.energyLabel = label(*root, CGRect::make(half + 16, 90, half - 110, 31), "Don't Sleep Mode");
    pop.sleepToggle = place<ToggleSwitch>(*root, CGRect::make(size.width - 80, 90, 60, 31));
    label(*root, CGRect::make(half + 16, 130, half - 32, 20), "MIDI Inputs");
    auto table = place<UITableView>(*root, CGRect::make(half + 16, 152, half - 32, 96));
    table->registerPrototype("MIDICell", midiCellPrototype);
    // The controller itself supplies the table's rows and takes its events. Unlike weak_from_this,
    // shared_from_this throws if no shared_ptr owns the controller yet, so the scene must create
    // the owner before it builds this view.
    auto self = std::static_pointer_cast<PopUpMIDIController>(pop.shared_from_this());
    table->dataSource = std::static_pointer_cast<UITableViewDataSource>(self);
    table->delegate = std::static_pointer_cast<UITableViewDelegate>(self);
    pop.inputTable = table;
    return root;
}

std::shared_ptr<UIView> tipsView(UIViewController &owner, CGSize size)
{
    auto &info = dynamic_cast<InfoController &>(owner);
    auto root = rootView(size);
    // The text is placed inside this inset frame, so its own inset of 10 adds to the frame's. At
    // 360 wide the frame is 340 and the text 320, with 10 free on either side.
    auto frame = place<UIView>(*root, CGRect::make(10, 10, size.width - 20, size.height - 20));
    auto text = label(*frame, CGRect::make(10, 10, size.width - 40, size.height - 40),
                      "Connect a controller, choose its channel here or Omni, then use MIDI Learn to assign its knobs.");
    text->numberOfLines = 0;
    info.moreView = frame;
    return root;
}

} // namespace

using scenes::scene;

// Fills the storyboard table that later look-ups by name depend on, so it has to run before a
// "Parent" scene is asked for. The knob panel, presets and about scenes are registered along with
// it.
void registerParentScenes()
{
    registerKnobPanelScenes();
    registerPresetsPanelScenes();
    registerAboutScenes();
    const auto pop = UIStoryboardSegueStyle::popover;
    // Each entry names a segue, the storyboard and scene it leads to and how it is shown. The
    // scene names must match those registered below letter for letter. Both idioms share the list,
    // so a pop-over added here is reachable by name from either screen.
    const std::vector<SegueDefinition> popOvers{
        {"SegueToSettingsPopOver", "Parent", "PopUpMIDIController", pop},
        {"SegueToKeySettingsPopOver", "Parent", "PopUpKeySettingsController", pop},
        {"SegueToVelocityPopOver", "Parent", "PopUpVelocityController", pop},
        {"SegueToMod", "Parent", "PopUpMODController", pop},
    };
    // One controller class is registered under two names, and the name asked for decides which
    // layout fills its outlets. Both layouts go through parentView, so the controller finds the
    // same outlets connected on either idiom.
    UIStoryboard::registerScene("Parent", "ParentController", scene<ParentController>(padParentView, {1024, 768}, popOvers));
    UIStoryboard::registerScene("Parent", "iPhoneParentController", scene<ParentController>(phoneParentView, {667, 375}, popOvers));
    // The sizes given with the pop-overs belong to their fixed offsets: the buffer size control
    // ends at 292, so this scene needs most of its 330 points of height. It is also the one
    // pop-over here with a segue of its own, which leads to the tips scene registered last.
    UIStoryboard::registerScene("Parent", "PopUpMIDIController",
                                scene<PopUpMIDIController>(midiView, {650, 330},
                                                           {{"SegueToMIDITips", "Parent", "MIDITipsController", pop}}));
    UIStoryboard::registerScene("Parent", "PopUpKeySettingsController", scene<PopUpKeySettingsController>(keySettingsView, {410, 400}));
    UIStoryboard::registerScene("Parent", "PopUpVelocityController", scene<PopUpVelocityController>(velocityView, {340, 330}));
    UIStoryboard::registerScene("Parent", "PopUpMODController", scene<PopUpMODController>(modView, {380, 330}));
    UIStoryboard::registerScene("Parent", "MIDITipsController", scene<InfoController>(tipsView, {360, 200}));
}
