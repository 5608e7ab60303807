#include "Sonorix/Internals/SXSettings.hpp"

#include <atomic>
#include <mutex>

namespace {
std::atomic<bool> loggingEnabled{true};
std::atomic<double> currentRampDuration{0.0002};

struct SharedFormat {
    std::mutex mutex;
    AVAudioFormat format{44100.0, 2};
};
SharedFormat &sharedFormat()
{
    static SharedFormat shared;
    return shared;
}
} // namespace

AVAudioFormat SXSettings::audioFormat()
{
    auto &shared = sharedFormat();
    std::lock_guard lock(shared.mutex);
    return shared.format;
}

void SXSettings::setAudioFormat(const AVAudioFormat &format)
{
    auto &shared = sharedFormat();
    std::lock_guard lock(shared.mutex);
    shared.format = format;
}

double SXSettings::rampDuration()
{
    return currentRampDuration.load();
}

void SXSettings::setRampDuration(double seconds)
{
    currentRampDuration.store(seconds);
}

bool SXSettings::enableLogging()
{
    return loggingEnabled.load(std::memory_order_relaxed);
}
void SXSettings::setEnableLogging(bool value)
{
    loggingEnabled.store(value, std::memory_order_relaxed);
}
