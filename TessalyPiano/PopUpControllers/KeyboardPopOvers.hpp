/*
 * Pairs each pop-over controller with an interface through which it reports. The presenting side
 * fills the public value fields, sets the delegate and presents the controller; the fields then
 * set the starting state of the controls. Delegates are weak pointers, so an implementer must be
 * owned by a shared_ptr and stays free to go away while the pop-over is open.
 */
#pragma once

// The piano screen's three small pop-overs: velocity mode, keyboard layout, bend ranges and
// modulation destination. Each reports every change at once to its delegate and keeps no
// result of its own.

#include "Platform/UIKit/UILabel.hpp"
#include "Platform/UIKit/UISegmentedControl.hpp"
#include "Platform/UIKit/UIStoryboard.hpp"
#include "TessalyPiano/Controls/Stepper.hpp"
#include "TessalyPiano/Controls/SynthKeyboard.hpp"

#include <memory>
#include <string>

// Called on each segment change, while the pop-over is still open, so an implementer should apply
// the setting straight away and not wait for a closing call.
class VelocityPopOverDelegate {
  public:
    virtual ~VelocityPopOverDelegate() = default;
    virtual void velocitySettingChanged(KeyboardVelocitySetting setting) = 0;
};

class KeySettingsPopOverDelegate {
  public:
    virtual ~KeySettingsPopOverDelegate() = default;
    // All three values arrive on each change. octaveRange counts from 1, while labelMode is a
    // segment index counting from 0.
    virtual void keySettingsChanged(int octaveRange, int labelMode, bool darkMode) = 0;
};

class ModWheelDelegate {
  public:
    virtual ~ModWheelDelegate() = default;
    // The stepper's upward value, 0 to 12.
    virtual void pitchBendUpperChanged(double semitones) = 0;
    /// The stepper's downward value, 0 … −12.
    virtual void pitchBendLowerChanged(double semitones) = 0;
    // The index is the position of the chosen segment, so its meaning depends on the order of
    // segments in the scene.
    virtual void modWheelDestinationChanged(int index) = 0;
};

/// The grey border both keyboard pop-overs draw.
void applyPopOverBorder(UIView &view);

class PopUpVelocityController : public UIViewController {
  public:
    UIOutlet<UISegmentedControl> velocitySegment{"velocitySegment", "PopUpVelocityController"};
    UIOutlet<UILabel> velocityDescriptionLabel{"velocityDescriptionLabel", "PopUpVelocityController"};
    std::weak_ptr<VelocityPopOverDelegate> delegate;
    // Read when the view loads; assigning it later does not move the segment unless the caller
    // selects it too.
    KeyboardVelocitySetting velocitySetting = KeyboardVelocitySetting::fixed;

    // Static and free of outlets, so it can be used without a loaded view.
    static std::string description(KeyboardVelocitySetting setting);
    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;
    // Writes to the label outlet, so the view must be loaded first.
    void updateDescription();
    void velocityDidChange(UISegmentedControl &sender);
    void closeButton();
};

class PopUpKeySettingsController : public UIViewController {
  public:
    UIOutlet<UISegmentedControl> octaveRangeSegment{"octaveRangeSegment", "PopUpKeySettingsController"};
    UIOutlet<UISegmentedControl> labelModeSegment{"labelModeSegment", "PopUpKeySettingsController"};
    UIOutlet<UISegmentedControl> keyboardModeSegment{"keyboardModeSegment", "PopUpKeySettingsController"};
    UIOutlet<UIImageView> keyboardImage{"keyboardImage", "PopUpKeySettingsController"};
    std::weak_ptr<KeySettingsPopOverDelegate> delegate;
    int labelMode = 1;
    // A count starting at 1, unlike labelMode above; a value of 0 would ask for segment -1.
    int octaveRange = 2;
    bool darkMode = false;

    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;
    void octaveRangeDidChange(UISegmentedControl &sender);
    void keyLabelDidChange(UISegmentedControl &sender);
    void keyboardModeDidChange(UISegmentedControl &sender);
    void closeButton();

  private:
    // Reads the fields, not the controls, so it must run after the changed field has been stored.
    void report();
};

class PopUpMODController : public UIViewController {
  public:
    UIOutlet<UISegmentedControl> modWheelSegment{"modWheelSegment", "PopUpMODController"};
    UIOutlet<Stepper> bendUpperRangeStepper{"bendUpperRangeStepper", "PopUpMODController"};
    UIOutlet<Stepper> bendLowerRangeStepper{"bendLowerRangeStepper", "PopUpMODController"};
    std::weak_ptr<ModWheelDelegate> delegate;
    // Segment to select when the view loads; it is not updated when the user picks another.
    int modWheelDestination = 0;
    float pitchBendUpperSemitones = 2;
    /// Negative for a downward range.
    float pitchBendLowerSemitones = 2;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void routingValueDidChange(UISegmentedControl &sender);
    void closeButton();
};
