/*
 * Builds a one-button alert and lets the given controller present it.
 */
#include "TessalyPiano/Panels/UIViewController+TessalyPiano.hpp"

#include "Platform/UIKit/UIAlertController.hpp"

void presentAlert(UIViewController &controller, const std::string &title, const std::string &message)
{
    auto alert = UIAlertController::make(title, message, UIAlertControllerStyle::alert);
    // The empty handler means that pressing the button only closes the alert.
    alert->addAction({"Ok", UIAlertActionStyle::defaultStyle, {}});
    controller.present(alert, true);
}
