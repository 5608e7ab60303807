/*
 * Declares the naming dialog and the interface through which it hands back its result.
 */
#pragma once

// The pop-over that names a preset: saved as new, overwritten or renamed by its delegate.

#include "Platform/UIKit/UIStoryboard.hpp"
#include "Platform/UIKit/UITextField.hpp"
#include "Platform/UIKit/UIViewController.hpp"
#include "TessalyPiano/Controls/Buttons.hpp"

#include <memory>
#include <optional>
#include <string>

class PresetPopOverDelegate {
  public:
    virtual ~PresetPopOverDelegate() = default;
    // Called on Save, before the pop-over is dismissed; isEditing is the pop-over's
    // isEditingPreset, unchanged.
    virtual void didFinishEditing(const std::string &presetName, bool isEditing) = 0;
};

class PresetSavePopOver : public UIViewController, public UITextFieldDelegate {
  public:
    UIOutlet<UITextField> nameTextField{"nameTextField", "PresetSavePopOver"};
    UIOutlet<UIView> popupView{"popupView", "PresetSavePopOver"};
    UIOutlet<PresetUIButton> saveButton{"saveButton", "PresetSavePopOver"};
    UIOutlet<PresetUIButton> cancelButton{"cancelButton", "PresetSavePopOver"};
    // False unless the presenter sets it; the delegate uses it to tell a rename from a save.
    bool isEditingPreset = false;
    // Weak, so the pop-over does not keep its presenter alive.
    std::weak_ptr<PresetPopOverDelegate> delegate;
    // Must be set before the view loads, because viewDidLoad copies it into the text field.
    std::optional<std::string> presetName;

    void viewDidLoad() override;
    virtual void setupCallbacks();
    void touchesBegan(const UITouchSet &touches, const UIEvent *event) override;
    bool textFieldShouldReturn(UITextField &textField) override;

    /// The scene of the segues "SegueToSave" and "SegueToEdit".
    static SceneDefinition scene();
};
