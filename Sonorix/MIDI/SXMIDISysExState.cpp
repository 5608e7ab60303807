#include "Sonorix/MIDI/SXMIDISysExState.hpp"

#include "Sonorix/MIDI/SXMIDILog.hpp"

#include <algorithm>
#include <string>

namespace {
// Constant-initialised, so reaching it never runs a guarded first-use initialisation.
constinit SXMIDISysExState sharedState;
} // namespace

SXMIDISysExState &SXMIDISysExState::shared() noexcept
{
    return sharedState;
}

std::vector<std::uint8_t> SXMIDISysExState::incomingSysEx() const
{
    std::lock_guard guard(lock_);
    return {bytes_.begin(), bytes_.begin() + static_cast<std::ptrdiff_t>(count_)};
}

void SXMIDISysExState::startReceivingSysEx(std::span<const std::uint8_t> bytes)
{
    SXMIDILog::info("Starting to receive SysEx");
    std::lock_guard guard(lock_);
    count_ = std::min(bytes.size(), maximumLength);
    std::copy_n(bytes.begin(), count_, bytes_.begin());
    receiving_.store(true, std::memory_order_release);
}

bool SXMIDISysExState::appendSysEx(std::span<const std::uint8_t> bytes)
{
    {
        std::lock_guard guard(lock_);
        if (bytes.size() <= maximumLength - count_) {
            std::copy(bytes.begin(), bytes.end(), bytes_.begin() + static_cast<std::ptrdiff_t>(count_));
            count_ += bytes.size();
            return true;
        }
        receiving_.store(false, std::memory_order_release);
    }
    SXMIDILog::error("SysEx longer than " + std::to_string(maximumLength) + " bytes abandoned");
    return false;
}

void SXMIDISysExState::stopReceivingSysEx()
{
    SXMIDILog::info("Done receiving SysEx");
    receiving_.store(false, std::memory_order_release);
}
