#pragma once

class UITouchSet;
class UIEvent;

/// Something in the chain that touches travel along when not handled.
class UIResponder {
  public:
    virtual ~UIResponder() = default;
    /// The next in the chain; null at its end.
    virtual UIResponder *next() const { return nullptr; }

    // The base passes each call on to `next()`.
    virtual void touchesBegan(const UITouchSet &touches, const UIEvent *event);
    virtual void touchesMoved(const UITouchSet &touches, const UIEvent *event);
    virtual void touchesEnded(const UITouchSet &touches, const UIEvent *event);
    virtual void touchesCancelled(const UITouchSet &touches, const UIEvent *event);

    virtual bool canBecomeFirstResponder() const { return false; }
    virtual bool becomeFirstResponder() { return false; }
    virtual bool resignFirstResponder() { return true; }
    virtual bool isFirstResponder() const { return false; }
};
