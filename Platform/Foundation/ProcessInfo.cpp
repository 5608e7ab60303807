/*
 * Hands out one shared instance and builds unique names by joining a UUID and process id.
 */
#include "Platform/Foundation/ProcessInfo.hpp"

#include "Platform/Foundation/UUID.hpp"

#include <unistd.h>

ProcessInfo &ProcessInfo::processInfo()
{
    static ProcessInfo info;
    return info;
}

std::string ProcessInfo::globallyUniqueString() const
{
    return UUID().uuidString() + "-" + std::to_string(::getpid());
}
