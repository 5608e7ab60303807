/*
 * Builds alerts and plays out a tap on one of their actions, found by title.
 */
#include "Platform/UIKit/UIAlertController.hpp"

#include "Platform/Foundation/NSError.hpp"

std::shared_ptr<UIAlertController> UIAlertController::make(std::optional<std::string> title,
                                                           std::optional<std::string> message,
                                                           UIAlertControllerStyle preferredStyle)
{
    auto alert = UIViewController::make<UIAlertController>();
    alert->title_ = std::move(title);
    alert->message_ = std::move(message);
    alert->style_ = preferredStyle;
    return alert;
}

void UIAlertController::tapAction(const std::string &title)
{
    for (const auto &action : actions_) {
        if (action.title == title) {
            // A copy, because the handler runs after the dismissal and may itself change the
            // alert's action list. With duplicate titles the first one added wins.
            UIAlertAction chosen = action;
            auto keep = shared_from_this();
            dismiss(true);
            if (chosen.handler) {
                chosen.handler(chosen);
            }
            return;
        }
    }
    // Reached only when no title matched; the alert has not been dismissed.
    NSException::raise(NSInvalidArgumentException, "alert has no action titled '" + title + "'");
}
