#pragma once

#include "Sonorix/MIDI/Listeners/SXMIDIBeatObserver.hpp"
#include "Sonorix/MIDI/Listeners/SXMIDISystemRealTimeListener.hpp"
#include "Sonorix/MIDI/Listeners/SXMIDITempoObserver.hpp"
#include "Sonorix/MIDI/Listeners/SXObserverList.hpp"

#include <atomic>
#include <cstdint>
#include <memory>

class SXMIDITempoListener;

/// Turns timing clocks into quanta, quarter notes counted one to four, and MIDI beats of six
/// clocks, counting positions only while the transport plays. Made and driven by a tempo
/// listener; it holds that listener and its real-time listener weakly, since they own it.
///
/// The counters are atomics: the clock runs on the MIDI thread while the tempo listener's
/// watchdog resets the quarter-note position from the main thread.
class SXMIDIClockListener : public SXMIDISystemRealTimeObserver,
                            public SXMIDITempoObserver,
                            public SXMIDIBeatObserver,
                            public std::enable_shared_from_this<SXMIDIClockListener> {
  public:
    /// Enters the new listener in the real-time listener's observers and the tempo listener's
    /// tempo observers. Fewer than 2 quanta per quarter note would never close a quarter note:
    /// std::invalid_argument.
    static std::shared_ptr<SXMIDIClockListener> make(const std::shared_ptr<SXMIDISystemRealTimeListener> &srt,
                                                     std::uint8_t quantumsPerQuarterNote,
                                                     const std::shared_ptr<SXMIDITempoListener> &tempo);
    /// Leaves the lists it entered, then empties its own.
    ~SXMIDIClockListener() override;

    const std::uint8_t quantumsPerQuarterNote;
    std::atomic<std::uint8_t> quarterNoteQuantumCounter{0};
    std::atomic<std::uint64_t> quantumCounter{0};
    std::atomic<std::uint64_t> sppMIDIBeatCounter{0};
    std::atomic<std::uint8_t> sppMIDIBeatQuantumCounter{0};
    std::atomic<std::uint8_t> fourCount{0};
    std::atomic<bool> sendStart{false};
    std::atomic<bool> sendContinue{false};

    std::shared_ptr<SXMIDISystemRealTimeListener> srtListener() const { return srtListener_.lock(); }
    std::shared_ptr<SXMIDITempoListener> tempoListener() const { return tempoListener_.lock(); }

    void addObserver(std::shared_ptr<SXMIDIBeatObserver> observer);
    void removeObserver(const SXMIDIBeatObserver &observer);
    void removeAllObservers();
    std::shared_ptr<const SXObserverList<SXMIDIBeatObserver>::Members> observers() const
    {
        return observers_.snapshot();
    }

    void midiClockFollowerMode();
    void midiClockSlaveMode() { midiClockFollowerMode(); }
    void midiClockLeaderEnabled() override;
    void midiClockMasterEnabled() { midiClockLeaderEnabled(); }

    /// One timing clock with its time stamp, passed to the observers unchanged.
    virtual void midiClockBeat(std::uint64_t time);

    void startSRT(SXMIDISystemRealTimeListener &listener) override;
    void stopSRT(SXMIDISystemRealTimeListener &listener) override;
    void continueSRT(SXMIDISystemRealTimeListener &listener) override;
    using SXMIDIBeatObserver::stopSRT;

  protected:
    SXMIDIClockListener(const std::shared_ptr<SXMIDISystemRealTimeListener> &srt, std::uint8_t quanta,
                        const std::shared_ptr<SXMIDITempoListener> &tempo);

  private:
    std::weak_ptr<SXMIDISystemRealTimeListener> srtListener_;
    std::weak_ptr<SXMIDITempoListener> tempoListener_;
    SXObserverList<SXMIDIBeatObserver> observers_;
};
