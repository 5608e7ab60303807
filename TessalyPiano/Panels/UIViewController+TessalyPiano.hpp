#pragma once

#include "Platform/UIKit/UIViewController.hpp"

#include <string>

/// An alert with the title, the message and one "Ok" button, presented animated.
void presentAlert(UIViewController &controller, const std::string &title, const std::string &message);
