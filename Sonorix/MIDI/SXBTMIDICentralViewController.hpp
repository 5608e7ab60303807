#pragma once

#include "Platform/CoreAudioKit/CABTMIDICentralViewController.hpp"

#include <memory>

/// The Bluetooth MIDI picker with a Done item that dismisses it.
class SXBTMIDICentralViewController : public CABTMIDICentralViewController {
  public:
    using CABTMIDICentralViewController::CABTMIDICentralViewController;

    /// The controller that presented the picker. Held weakly: while presented, that controller
    /// holds the picker, and a strong reference back would keep both alive for good.
    std::weak_ptr<UIViewController> uiViewController;

    /// Gives the navigation item a fresh Done item on every layout pass.
    void viewDidLayoutSubviews() override;
    /// Dismisses what the presenting controller presents; nothing without one.
    void doneAction();
};
