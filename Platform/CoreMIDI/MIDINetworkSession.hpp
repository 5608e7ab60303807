/*
 * Holds one process-wide enabled flag and connection policy in two separate atomics, so threads
 * can read or write either one without a lock, though a change to both is not seen as a single
 * step.
 */
#pragma once

// The network session: its settings are recorded only; nothing travels over a network here.

#include <atomic>
#include <cstdint>

enum class MIDINetworkConnectionPolicy : std::uint32_t {
    noOne = 0,
    hostsInContactList = 1,
    anyone = 2,
};

class MIDINetworkSession {
  public:
    static MIDINetworkSession &defaultSession();

    bool isEnabled() const { return enabled_.load(); }
    void setEnabled(bool enabled) { enabled_.store(enabled); }
    MIDINetworkConnectionPolicy connectionPolicy() const { return policy_.load(); }
    void setConnectionPolicy(MIDINetworkConnectionPolicy policy) { policy_.store(policy); }

  private:
    MIDINetworkSession() = default;
    std::atomic<bool> enabled_{false};
    std::atomic<MIDINetworkConnectionPolicy> policy_{MIDINetworkConnectionPolicy::noOne};
};
