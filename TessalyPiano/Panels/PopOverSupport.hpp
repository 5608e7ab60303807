#pragma once

// What the naming pop-overs share.

#include "Platform/UIKit/UITextField.hpp"
#include "Platform/UIKit/UIViewController.hpp"
#include "TessalyPiano/Controls/Buttons.hpp"

#include <memory>
#include <string>

namespace popover {

/// A button callback that closes the pop-over; nothing once it is gone.
inline ControlCallback closing(UIViewController &popOver)
{
    std::weak_ptr<UIViewController> weak = popOver.weak_from_this();
    return [weak](double) {
        if (auto self = weak.lock()) {
            self->dismiss(true);
        }
    };
}

/// The name typed in the field, "Unnamed" when there is none.
inline std::string enteredName(const UITextField &field)
{
    return field.text && !field.text->empty() ? *field.text : std::string("Unnamed");
}

} // namespace popover
