/*
 * Adds a Done item to the Bluetooth MIDI picker and dismisses through its presenter.
 */
#include "Sonorix/MIDI/SXBTMIDICentralViewController.hpp"

#include "Platform/UIKit/UIBarButtonItem.hpp"

void SXBTMIDICentralViewController::viewDidLayoutSubviews()
{
    CABTMIDICentralViewController::viewDidLayoutSubviews();
    // `shared_from_this()` yields a base-class pointer, while the action is a member of this
    // class.
    auto self = std::static_pointer_cast<SXBTMIDICentralViewController>(shared_from_this());
    navigationItem().rightBarButtonItem =
        UIBarButtonItem::make(UIBarButtonSystemItem::done, self, &SXBTMIDICentralViewController::doneAction);
}

void SXBTMIDICentralViewController::doneAction()
{
    if (auto presenter = uiViewController.lock())
        presenter->dismiss(true);
}
