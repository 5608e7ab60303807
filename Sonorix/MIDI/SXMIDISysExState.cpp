/*
 * Collects a message in a fixed buffer through one start, further appends and a stop. The lock
 * covers the bytes and their count together, while the atomic flag tells readers whether gathering
 * is under way.
 */
#include "Sonorix/MIDI/SXMIDISysExState.hpp"

#include "Sonorix/Internals/SXLog.hpp"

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
    SXLog({"Starting to receive SysEx"}, SXLogCategory::midi(), OSLogType::info);
    std::lock_guard guard(lock_);
    count_ = std::min(bytes.size(), maximumLength);
    std::copy_n(bytes.begin(), count_, bytes_.begin());
    // Set after the bytes are in place; the release pairs with the acquire in isReceivingSysEx.
    receiving_.store(true, std::memory_order_release);
}

bool SXMIDISysExState::appendSysEx(std::span<const std::uint8_t> bytes)
{
    {
        std::lock_guard guard(lock_);
        // Comparing with the room left cannot overflow, as count_ never exceeds the maximum: at
        // 65530, 6 bytes fit and 7 do not.
        if (bytes.size() <= maximumLength - count_) {
            std::copy(bytes.begin(), bytes.end(), bytes_.begin() + static_cast<std::ptrdiff_t>(count_));
            count_ += bytes.size();
            return true;
        }
        receiving_.store(false, std::memory_order_release);
    }
    // The inner scope has ended, so the lock is not held while logging.
    SXLog({"SysEx longer than " + std::to_string(maximumLength) + " bytes abandoned"}, SXLogCategory::midi(),
          OSLogType::error);
    return false;
}

void SXMIDISysExState::stopReceivingSysEx()
{
    SXLog({"Done receiving SysEx"}, SXLogCategory::midi(), OSLogType::info);
    receiving_.store(false, std::memory_order_release);
}
