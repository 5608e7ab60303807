/*
 * Reports first-responder changes as editing callbacks. A field or text view notes whether it
 * already held the responder role, lets its base class do the change, and then tells its delegate
 * only when editing really started or stopped. A touch takes the same route as a direct call.
 */
#include "Platform/UIKit/UITextField.hpp"

bool UITextField::becomeFirstResponder()
{
    // Read before the base call changes it, so a second tap in a field being edited sends no
    // second begin message.
    const bool was = isFirstResponder();
    if (!UIControl::becomeFirstResponder()) {
        return false;
    }
    if (!was) {
        if (auto d = delegate.lock()) {
            d->textFieldDidBeginEditing(*this);
        }
    }
    return true;
}

bool UITextField::resignFirstResponder()
{
    const bool was = isFirstResponder();
    UIControl::resignFirstResponder();
    if (was) {
        if (auto d = delegate.lock()) {
            d->textFieldDidEndEditing(*this);
        }
    }
    return true;
}

void UITextField::touchesBegan(const UITouchSet &touches, const UIEvent *event)
{
    UIControl::touchesBegan(touches, event);
    becomeFirstResponder();
}

bool UITextField::simulateReturn()
{
    auto d = delegate.lock();
    return d ? d->textFieldShouldReturn(*this) : false;
}

bool UITextView::becomeFirstResponder()
{
    const bool was = isFirstResponder();
    if (!UIView::becomeFirstResponder()) {
        return false;
    }
    if (!was) {
        if (auto d = delegate.lock()) {
            d->textViewDidBeginEditing(*this);
        }
    }
    return true;
}

bool UITextView::resignFirstResponder()
{
    const bool was = isFirstResponder();
    UIView::resignFirstResponder();
    // The window has already let go by now, so isEditing() is false inside the end callback.
    if (was) {
        if (auto d = delegate.lock()) {
            d->textViewDidEndEditing(*this);
        }
    }
    return true;
}

void UITextView::touchesBegan(const UITouchSet &, const UIEvent *)
{
    becomeFirstResponder();
}
