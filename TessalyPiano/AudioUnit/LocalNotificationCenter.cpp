/*
 * Hands out one heap-allocated centre that is never deleted, even at exit.
 */
#include "TessalyPiano/AudioUnit/LocalNotificationCenter.hpp"

LocalNotificationCenter &LocalNotificationCenter::shared()
{
    static LocalNotificationCenter *const instance = new LocalNotificationCenter();
    return *instance;
}
