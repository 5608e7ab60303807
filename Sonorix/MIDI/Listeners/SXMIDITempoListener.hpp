#pragma once

#include "Platform/Foundation/HostClock.hpp"
#include "Sonorix/MIDI/Listeners/BPMHistoryStatistics.hpp"
#include "Sonorix/MIDI/Listeners/SXMIDIClockListener.hpp"
#include "Sonorix/MIDI/Listeners/SXMIDIListener.hpp"
#include "Sonorix/MIDI/Listeners/SXMIDISystemRealTimeListener.hpp"
#include "Sonorix/MIDI/Listeners/SXMIDITempoObserver.hpp"
#include "Sonorix/MIDI/Listeners/SXObserverList.hpp"
#include "Sonorix/MIDI/SXMIDITimeout.hpp"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

/// Estimates the tempo of incoming timing clock and tells its observers whenever the tempo
/// rounded to two decimals changes. Owns a real-time listener that follows the transport, a
/// clock listener that counts positions, and a watchdog that notices clock stopping.
///
/// Clock handling runs on the thread that delivers MIDI; the watchdog runs on the main queue.
/// What both touch is atomic (`incomingClockActive`) or a snapshot (the observer list).
class SXMIDITempoListener : public SXMIDIListener, public std::enable_shared_from_this<SXMIDITempoListener> {
  public:
    /// A negative history limit: std::invalid_argument.
    static std::shared_ptr<SXMIDITempoListener> make(double smoothing, int bpmHistoryLimit);
    /// Drops the watchdog first (cancelling its expiry), then the clock listener.
    ~SXMIDITempoListener() override;
    SXMIDITempoListener(const SXMIDITempoListener &) = delete;
    SXMIDITempoListener &operator=(const SXMIDITempoListener &) = delete;

    static constexpr int BEAT_TICKS = 24;
    static constexpr std::uint64_t oneThousand = 1000;
    /// The steady-state size of `clockEvents`; the resets keep it there.
    const int clockEventLimit = 2;
    /// How far into the regression window the corrected tempo is read.
    static constexpr float windowFraction = 0.8f;
    static constexpr double clockTimeoutSeconds = 1.6;

    std::shared_ptr<SXMIDIClockListener> clockListener;
    std::shared_ptr<SXMIDISystemRealTimeListener> srtListener =
        std::make_shared<SXMIDISystemRealTimeListener>();
    std::string tempoString;
    double tempo = 0;
    std::vector<std::uint64_t> clockEvents;
    BPMHistoryStatistics bpmStats;
    BPMHistoryAveraging bpmAveraging;
    mach_timebase_info_data_t timebaseInfo{0, 0};
    ValueSmoothing tickSmoothing;
    ValueSmoothing bpmSmoothing;
    std::shared_ptr<SXMIDITimeout> clockTimeout;
    std::atomic<bool> incomingClockActive{false};

    void addObserver(std::shared_ptr<SXMIDITempoObserver> observer);
    void removeObserver(const SXMIDITempoObserver &observer);
    /// The clock listener's entry included.
    void removeAllObserver();
    std::shared_ptr<const SXObserverList<SXMIDITempoObserver>::Members> tempoObservers() const
    {
        return tempoObservers_.snapshot();
    }

    void receivedMIDISystemCommand(std::span<const std::uint8_t> data, SXMIDIPortID portID,
                                   MIDITimeStamp offset) override;
    /// One estimate from the two newest clock stamps.
    void analyze();
    void resetClockEventsLeavingOne();
    void resetClockEventsLeavingHalf();
    void resetClockEventsLeavingNone();

  protected:
    SXMIDITempoListener(double smoothing, int bpmHistoryLimit);

  private:
    void clockReceived(std::uint64_t time);
    void clockStopped();
    void fetchTimebaseIfNeeded();

    SXObserverList<SXMIDITempoObserver> tempoObservers_;
};
