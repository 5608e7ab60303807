#include "Sonorix/Internals/SXSettings.hpp"

#include <atomic>

namespace {
std::atomic<bool> loggingEnabled{true};
}

bool SXSettings::enableLogging()
{
    return loggingEnabled.load(std::memory_order_relaxed);
}
void SXSettings::setEnableLogging(bool value)
{
    loggingEnabled.store(value, std::memory_order_relaxed);
}
