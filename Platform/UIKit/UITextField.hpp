#pragma once

// Text input: a one-line field and a text view. Editing is being the window's first responder;
// tests stand for typing and for the return key.

#include "Platform/UIKit/UIControl.hpp"

#include <optional>
#include <string>

class UITextField;
class UITextView;

class UITextFieldDelegate {
  public:
    virtual ~UITextFieldDelegate() = default;
    virtual bool textFieldShouldReturn(UITextField &) { return false; }
    virtual void textFieldDidBeginEditing(UITextField &) {}
    virtual void textFieldDidEndEditing(UITextField &) {}
};

class UITextField : public UIControl {
  public:
    std::optional<std::string> text;
    std::optional<std::string> placeholder;
    std::weak_ptr<UITextFieldDelegate> delegate;

    bool canBecomeFirstResponder() const override { return true; }
    bool becomeFirstResponder() override;
    bool resignFirstResponder() override;
    /// A tap starts editing.
    void touchesBegan(const UITouchSet &touches, const UIEvent *event) override;
    /// Tests: the return key; the delegate's answer.
    bool simulateReturn();
};

class UITextViewDelegate {
  public:
    virtual ~UITextViewDelegate() = default;
    virtual void textViewDidBeginEditing(UITextView &) {}
    virtual void textViewDidEndEditing(UITextView &) {}
};

class UITextView : public UIView {
  public:
    std::string text;
    std::weak_ptr<UITextViewDelegate> delegate;

    bool canBecomeFirstResponder() const override { return true; }
    bool becomeFirstResponder() override;
    bool resignFirstResponder() override;
    bool isEditing() const { return isFirstResponder(); }
    void touchesBegan(const UITouchSet &touches, const UIEvent *event) override;
    /// Tests: stands for typing: the text becomes this.
    void replaceText(std::string newText) { text = std::move(newText); }
};
