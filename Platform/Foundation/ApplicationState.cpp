/*
 * Builds the one application object on first use, initialised once even across threads.
 */
#include "Platform/Foundation/ApplicationState.hpp"

UIApplication &UIApplication::shared()
{
    static UIApplication application;
    return application;
}
