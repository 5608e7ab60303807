#pragma once

#include "Platform/UIKit/UIButton.hpp"

#include <memory>

/// A button that presents the Bluetooth MIDI picker in a pop-over when a touch ends on it,
/// anchored on the button or centred in a chosen view.
class SXBluetoothMIDIButton : public UIButton {
  public:
    /// Centres later pop-overs in the view, without an arrow. Held weakly: the view is usually
    /// an ancestor of the button.
    void centerPopupIn(const std::shared_ptr<UIView> &view) { realSuperView_ = view; }
    std::shared_ptr<UIView> realSuperView() const { return realSuperView_.lock(); }

    void touchesEnded(const UITouchSet &touches, const UIEvent *event) override;

  private:
    void presentPicker();
    std::weak_ptr<UIView> realSuperView_;
};
