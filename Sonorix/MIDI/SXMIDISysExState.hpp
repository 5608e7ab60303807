#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <span>
#include <vector>

/// Gathers one system-exclusive message across packets. One per process, shared by every
/// input and decoder. The flag is atomic so that a render thread may read it without a lock
/// or allocation; the gathered bytes are guarded by a lock taken only by packet reading on
/// the MIDI threads, and are bounded, so an unfinished message cannot grow for ever.
class SXMIDISysExState {
  public:
    /// The longest message gathered; a longer one is abandoned.
    static constexpr std::size_t maximumLength = 65536;

    constexpr SXMIDISysExState() noexcept = default;
    SXMIDISysExState(const SXMIDISysExState &) = delete;
    SXMIDISysExState &operator=(const SXMIDISysExState &) = delete;

    /// The process's one state; never allocates or locks to be reached.
    static SXMIDISysExState &shared() noexcept;

    bool isReceivingSysEx() const noexcept { return receiving_.load(std::memory_order_acquire); }
    /// A copy of the bytes gathered so far (kept after gathering ends, until the next start).
    std::vector<std::uint8_t> incomingSysEx() const;

    /// Starts gathering with the first bytes of a message, replacing what was gathered.
    void startReceivingSysEx(std::span<const std::uint8_t> bytes);
    /// Appends bytes to the message; false, with gathering abandoned, when the message would
    /// grow past `maximumLength`.
    bool appendSysEx(std::span<const std::uint8_t> bytes);
    /// Ends gathering; the gathered bytes stay.
    void stopReceivingSysEx();

  private:
    std::atomic<bool> receiving_{false};
    mutable std::mutex lock_;
    std::size_t count_ = 0;
    std::array<std::uint8_t, maximumLength> bytes_{};
};
