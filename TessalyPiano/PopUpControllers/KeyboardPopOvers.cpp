/*
 * Fills the controls of three pop-overs from fields set beforehand and turns control changes into
 * delegate calls. Most of those fields are read once, in viewDidLoad, so they must be set before
 * the view loads; the bend ranges are read at each appearance. The velocity and layout handlers
 * store the new value first, refresh the text or picture that depends on it, then report.
 * Delegates are held weakly, so a change made after the delegate has gone is simply not reported.
 */
#include "TessalyPiano/PopUpControllers/KeyboardPopOvers.hpp"

#include "Platform/UIKit/UIFont.hpp"
#include "Platform/UIKit/UIImage.hpp"

namespace {
// The 17.0 makes this a floating-point division, giving about 0.067; 17 / 255 in integers would be
// 0.
constexpr CGFloat kPopOverGrey = 17.0 / 255;

// Sets the title font for the normal state only. It is called on every layout pass, which does no
// harm because the same attributes are set again.
void setSegmentFont(UISegmentedControl &segment)
{
    segment.setTitleTextAttributes({UIFont::named("Avenir Next Condensed", 16), std::nullopt, std::nullopt},
                                   {UIControlState::normal});
}
} // namespace

void applyPopOverBorder(UIView &view)
{
    view.layer()->borderColor = UIColor(kPopOverGrey, kPopOverGrey, kPopOverGrey, 1).cgColor();
    view.layer()->borderWidth = 2;
}

// Velocity.

std::string PopUpVelocityController::description(KeyboardVelocitySetting setting)
{
    switch (setting) {
    case KeyboardVelocitySetting::normal:
        return "Keyboard will trigger higher velocities the further DOWN you tap on a key";
    case KeyboardVelocitySetting::inverted:
        return "Keyboard will trigger higher velocities the further UP you tap on a key";
    case KeyboardVelocitySetting::fixed:
        // Fixed leaves the switch for the return below, which also gives the function a result for
        // a value outside the enumeration.
        break;
    }
    return "Keyboard will play the same velocity when you tap it different places";
}

void PopUpVelocityController::viewDidLoad()
{
    UIViewController::viewDidLoad();
    applyPopOverBorder(*view());
    // The cast relies on the enumerators being numbered in segment order, as velocityDidChange
    // reads them: fixed 0, normal 1, inverted 2. Renumbering the enumeration would select the
    // wrong segment here.
    velocitySegment->setSelectedSegmentIndex(int(velocitySetting));
    updateDescription();
}

void PopUpVelocityController::viewDidLayoutSubviews()
{
    UIViewController::viewDidLayoutSubviews();
    setSegmentFont(*velocitySegment);
}

void PopUpVelocityController::updateDescription() { velocityDescriptionLabel->text = description(velocitySetting); }

void PopUpVelocityController::velocityDidChange(UISegmentedControl &sender)
{
    const int index = sender.selectedSegmentIndex();
    // Anything other than 1 or 2, no selection included, ends up as fixed.
    velocitySetting = index == 2   ? KeyboardVelocitySetting::inverted
                      : index == 1 ? KeyboardVelocitySetting::normal
                                   : KeyboardVelocitySetting::fixed;
    updateDescription();
    if (auto d = delegate.lock()) {
        d->velocitySettingChanged(velocitySetting);
    }
}

void PopUpVelocityController::closeButton() { dismiss(true); }

// Keyboard layout.

void PopUpKeySettingsController::viewDidLoad()
{
    UIViewController::viewDidLoad();
    applyPopOverBorder(*view());
    // The range counts from 1 and segments from 0, so the default range of 2 selects segment 1.
    // octaveRangeDidChange adds the 1 back.
    octaveRangeSegment->setSelectedSegmentIndex(octaveRange - 1);
    labelModeSegment->setSelectedSegmentIndex(labelMode);
    // Only dark mode needs work here; otherwise the picture and segment stay as the scene set them
    // up.
    if (darkMode) {
        keyboardImage->setImage(UIImage::named("mockup_blackkeys"));
        keyboardModeSegment->setSelectedSegmentIndex(1);
    }
}

void PopUpKeySettingsController::viewDidLayoutSubviews()
{
    UIViewController::viewDidLayoutSubviews();
    setSegmentFont(*labelModeSegment);
    setSegmentFont(*keyboardModeSegment);
    setSegmentFont(*octaveRangeSegment);
}

// Sends all three settings whichever one changed, so a handler must store its new value before
// calling this.
void PopUpKeySettingsController::report()
{
    if (auto d = delegate.lock()) {
        d->keySettingsChanged(octaveRange, labelMode, darkMode);
    }
}

void PopUpKeySettingsController::octaveRangeDidChange(UISegmentedControl &sender)
{
    octaveRange = sender.selectedSegmentIndex() + 1;
    report();
}

void PopUpKeySettingsController::keyLabelDidChange(UISegmentedControl &sender)
{
    labelMode = sender.selectedSegmentIndex();
    report();
}

void PopUpKeySettingsController::keyboardModeDidChange(UISegmentedControl &sender)
{
    darkMode = sender.selectedSegmentIndex() == 1;
    // Swapped here as well because viewDidLoad, which picks the first picture, does not run again
    // while the pop-over is open.
    keyboardImage->setImage(UIImage::named(darkMode ? "mockup_blackkeys" : "mockup_whitekeys"));
    report();
}

void PopUpKeySettingsController::closeButton() { dismiss(true); }

// Bend ranges and modulation.

void PopUpMODController::viewDidLoad()
{
    UIViewController::viewDidLoad();
    modWheelSegment->setSelectedSegmentIndex(modWheelDestination);
    // The limits are set at load and the values in viewWillAppear, so the ranges of 0 to 12 and
    // -12 to 0 are in place before a value arrives.
    bendUpperRangeStepper->maxValue = 12;
    bendUpperRangeStepper->minValue = 0;
    bendLowerRangeStepper->maxValue = 0;
    bendLowerRangeStepper->minValue = -12;
    // The callbacks hold the controller weakly, so a stepper does not keep its own controller
    // alive. The static cast is sound because the pointer was taken from this very object.
    std::weak_ptr<UIViewController> weak = weak_from_this();
    bendUpperRangeStepper->callback = [weak](double u) {
        if (auto self = std::static_pointer_cast<PopUpMODController>(weak.lock())) {
            if (auto d = self->delegate.lock()) {
                d->pitchBendUpperChanged(u);
            }
        }
    };
    bendLowerRangeStepper->callback = [weak](double l) {
        if (auto self = std::static_pointer_cast<PopUpMODController>(weak.lock())) {
            if (auto d = self->delegate.lock()) {
                // The value keeps its sign: two semitones down is reported as -2.
                d->pitchBendLowerChanged(l);
            }
        }
    };
}

void PopUpMODController::viewWillAppear(bool animated)
{
    UIViewController::viewWillAppear(animated);
    // Done at each appearance, so ranges assigned after the view has loaded are still shown.
    bendUpperRangeStepper->setValue(double(pitchBendUpperSemitones));
    bendLowerRangeStepper->setValue(double(pitchBendLowerSemitones));
}

void PopUpMODController::routingValueDidChange(UISegmentedControl &sender)
{
    if (auto d = delegate.lock()) {
        // The segment index is passed on as it is; modWheelDestination serves only to select the
        // segment at load.
        d->modWheelDestinationChanged(sender.selectedSegmentIndex());
    }
}

void PopUpMODController::closeButton() { dismiss(true); }
