/*
 * Creates the shared screen and device on first use, filling the machine name from `uname`.
 */
#include "Platform/UIKit/UIScreen.hpp"

#include <sys/utsname.h>

UIScreen &UIScreen::main()
{
    static UIScreen screen;
    return screen;
}

UIDevice::UIDevice()
{
    utsname u{};
    if (uname(&u) == 0) {
        machine_ = u.machine;
    }
}

UIDevice &UIDevice::current()
{
    static UIDevice device;
    return device;
}
