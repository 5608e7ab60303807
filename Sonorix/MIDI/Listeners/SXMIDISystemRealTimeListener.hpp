#pragma once

#include "Sonorix/MIDI/Listeners/SXMIDIListener.hpp"
#include "Sonorix/MIDI/Listeners/SXObserverList.hpp"

#include <atomic>
#include <cstdint>
#include <memory>
#include <span>

class SXMIDISystemRealTimeListener;

/// Told of transport changes, after the real-time listener has its new state.
class SXMIDISystemRealTimeObserver {
  public:
    virtual ~SXMIDISystemRealTimeObserver() = default;
    virtual void startSRT(SXMIDISystemRealTimeListener &listener) = 0;
    virtual void stopSRT(SXMIDISystemRealTimeListener &listener) = 0;
    virtual void continueSRT(SXMIDISystemRealTimeListener &listener) = 0;

    bool isEqualTo(const SXMIDISystemRealTimeObserver &other) const noexcept { return this == &other; }

  protected:
    SXMIDISystemRealTimeObserver() = default;
    SXMIDISystemRealTimeObserver(const SXMIDISystemRealTimeObserver &) = default;
    SXMIDISystemRealTimeObserver &operator=(const SXMIDISystemRealTimeObserver &) = default;
};

/// Follows start, continue and stop in a three-state transport and tells its observers.
class SXMIDISystemRealTimeListener : public SXMIDIListener {
  public:
    enum class SRTState { stopped, playing, paused };

    SRTState state() const noexcept { return state_.load(); }
    void setState(SRTState state) noexcept { state_.store(state); }

    void addObserver(std::shared_ptr<SXMIDISystemRealTimeObserver> observer);
    /// Removes every entry that is the same object.
    void removeObserver(const SXMIDISystemRealTimeObserver &observer);
    /// Empties the list; the observer given is not consulted.
    void removeAllObserver(const SXMIDISystemRealTimeObserver &observer);
    std::shared_ptr<const SXObserverList<SXMIDISystemRealTimeObserver>::Members> observers() const
    {
        return observers_.snapshot();
    }

    /// The transport handling; the time stamp is not consulted.
    void receivedMIDISystemCommand(std::span<const std::uint8_t> data, MIDITimeStamp offset);
    void receivedMIDISystemCommand(std::span<const std::uint8_t> data, SXMIDIPortID portID,
                                   MIDITimeStamp offset) override;

  private:
    std::atomic<SRTState> state_{SRTState::stopped};
    SXObserverList<SXMIDISystemRealTimeObserver> observers_;
};
