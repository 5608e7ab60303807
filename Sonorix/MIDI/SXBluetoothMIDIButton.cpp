/*
 * Builds the Bluetooth MIDI picker inside a navigation controller and shows it as a pop-over when
 * a touch ends on the button. The anchor view chosen here sets both the pop-over's position and
 * the controller that presents it.
 */
#include "Sonorix/MIDI/SXBluetoothMIDIButton.hpp"

#include "Platform/UIKit/UINavigationController.hpp"
#include "Sonorix/MIDI/SXBTMIDICentralViewController.hpp"

void SXBluetoothMIDIButton::touchesEnded(const UITouchSet &touches, const UIEvent *event)
{
    UIButton::touchesEnded(touches, event);
    presentPicker();
}

void SXBluetoothMIDIButton::presentPicker()
{
    auto picker = UIViewController::make<SXBTMIDICentralViewController>();
    auto navigation = UIViewController::make<UINavigationController>(picker);
    navigation->setModalPresentationStyle(UIModalPresentationStyle::popover);

    const auto centreIn = realSuperView();
    const auto anchor = centreIn ? centreIn : superview();
    // A button outside any hierarchy has nothing to present from.
    if (!anchor)
        return;

    auto *popover = navigation->popoverPresentationController();
    if (centreIn) {
        popover->permittedArrowDirections = {0};
        const CGRect bounds = anchor->bounds();
        // An empty rectangle at the centre: bounds of 300 by 200 from the origin give (150, 100).
        popover->sourceRect = CGRect::make(bounds.midX(), bounds.midY(), 0, 0);
    } else {
        popover->permittedArrowDirections = {UIPopoverArrowDirection::any};
        popover->sourceRect = frame();
    }

    std::shared_ptr<UIViewController> presenter;
    // A view's next responder is a controller only if it is that controller's root view; for other
    // anchors nothing is presented.
    if (auto *controller = dynamic_cast<UIViewController *>(anchor->next())) {
        presenter = controller->shared_from_this();
        presenter->present(navigation, true);
    }
    popover->sourceView = presenter ? presenter->view() : nullptr;
    // Gives the picker's Done action its controller to dismiss through.
    picker->uiViewController = presenter;
}
