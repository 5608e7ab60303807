/*
 * Builds and runs a small dialog that asks for one name and reports it. The scene builder makes
 * the views and fills the outlets, viewDidLoad then styles them and attaches the button actions.
 * Save passes the entered name to the delegate and closes, while Cancel closes without a report.
 * The presenter must set delegate, presetName and isEditingPreset beforehand.
 */
#include "TessalyPiano/Panels/PresetSavePopOver.hpp"

#include "TessalyPiano/Drawing/KitShapes.hpp"
#include "TessalyPiano/Panels/PopOverSupport.hpp"

using kit::rgb255;

void PresetSavePopOver::viewDidLoad()
{
    UIViewController::viewDidLoad();
    popupView->layer()->borderColor = rgb255(34, 34, 34).cgColor();
    popupView->layer()->borderWidth = 4;
    popupView->layer()->cornerRadius = 6;
    // Read once, when the view loads, so a presetName set later does not reach the field. Without
    // a name the field starts empty and shows its placeholder.
    nameTextField->text = presetName.value_or("");
    setupCallbacks();
}

void PresetSavePopOver::setupCallbacks()
{
    cancelButton->callback = popover::closing(*this);
    std::weak_ptr<UIViewController> weak = weak_from_this();
    // The button holds a weak reference, so its callback does not keep the pop-over alive.
    saveButton->callback = [weak](double) {
        auto self = std::static_pointer_cast<PresetSavePopOver>(weak.lock());
        if (!self) {
            return;
        }
        // A delegate that is gone loses the report, but the pop-over still closes.
        if (auto d = self->delegate.lock()) {
            d->didFinishEditing(popover::enteredName(*self->nameTextField), self->isEditingPreset);
        }
        self->dismiss(true);
    };
}

void PresetSavePopOver::touchesBegan(const UITouchSet &touches, const UIEvent *event)
{
    UIViewController::touchesBegan(touches, event);
    view()->endEditing(true);
}

bool PresetSavePopOver::textFieldShouldReturn(UITextField &textField)
{
    textField.resignFirstResponder();
    return true;
}

SceneDefinition PresetSavePopOver::scene()
{
    return {[](const NSCoder &c) -> std::shared_ptr<UIViewController> { return UIViewController::decode<PresetSavePopOver>(c); },
            [](UIViewController &owner) {
                auto &pop = dynamic_cast<PresetSavePopOver &>(owner);
                auto root = UIView::decode<UIView>(NSCoder{CGRect::make(0, 0, 300, 150), {}});
                auto popup = UIView::decode<UIView>(NSCoder{CGRect::make(0, 0, 300, 150), {}});
                popup->setBackgroundColor(rgb255(40, 40, 44));
                root->addSubview(popup);
                pop.popupView = popup;
                auto field = UIView::decode<UITextField>(NSCoder{CGRect::make(16, 16, 268, 34), {}});
                field->placeholder = "Preset name";
                field->setBackgroundColor(rgb255(58, 58, 64));
                field->delegate = std::dynamic_pointer_cast<UITextFieldDelegate>(pop.shared_from_this());
                popup->addSubview(field);
                pop.nameTextField = field;
                const char *titles[] = {"Cancel", "Save"};
                UIOutlet<PresetUIButton> *outlets[] = {&pop.cancelButton, &pop.saveButton};
                for (int i = 0; i < 2; ++i) {
                    // Cancel spans x 16 to 142 and Save 158 to 284, leaving 16 points at each edge
                    // of the 300 wide popup.
                    auto b = UIView::decode<PresetUIButton>(NSCoder{CGRect::make(16 + i * 142, 96, 126, 34), {}});
                    b->setTitle(std::string(titles[i]), {UIControlState::normal});
                    popup->addSubview(b);
                    *outlets[i] = b;
                }
                return root;
            },
            {}};
}
