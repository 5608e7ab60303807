/*
 * Describes an alert or action sheet as a title, a message and a list of actions. Callers make the
 * controller, add actions to it and present it; a tap then picks an action by its title and hands
 * that action to its own handler.
 */
#pragma once

#include "Platform/UIKit/UIViewController.hpp"

#include <functional>
#include <optional>
#include <string>
#include <vector>

enum class UIAlertActionStyle : int { defaultStyle = 0, cancel = 1, destructive = 2 };
enum class UIAlertControllerStyle : int { actionSheet = 0, alert = 1 };

struct UIAlertAction {
    std::string title;
    UIAlertActionStyle style = UIAlertActionStyle::defaultStyle;
    // May be empty, in which case a tap only dismisses the alert. It receives the chosen action,
    // so one handler can serve several.
    std::function<void(const UIAlertAction &)> handler;
};

class UIAlertController : public UIViewController {
  public:
    static std::shared_ptr<UIAlertController> make(std::optional<std::string> title, std::optional<std::string> message,
                                                   UIAlertControllerStyle preferredStyle);
    const std::optional<std::string> &title() const { return title_; }
    const std::optional<std::string> &message() const { return message_; }
    UIAlertControllerStyle preferredStyle() const { return style_; }
    // Actions keep the order in which they were added, and duplicate titles are accepted.
    void addAction(UIAlertAction action) { actions_.push_back(std::move(action)); }
    const std::vector<UIAlertAction> &actions() const { return actions_; }

    /// As a user's tap (tests): dismisses the alert, then runs the action's handler. Raises
    /// for a title it does not hold.
    void tapAction(const std::string &title);

  private:
    std::optional<std::string> title_, message_;
    UIAlertControllerStyle style_ = UIAlertControllerStyle::alert;
    std::vector<UIAlertAction> actions_;
};
