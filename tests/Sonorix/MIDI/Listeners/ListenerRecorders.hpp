/*
 * Provides test observers that turn each callback into a line of text, so a test can compare a
 * whole sequence of calls with a list of strings. The three concrete recorders each combine one
 * observer interface with Recorder, whose add() they call from their overrides. A mutex guards the
 * shared list of lines, so callbacks and the reading test may be on different threads. Tests match
 * the lines literally, so a changed wording breaks them.
 */
#pragma once

// Observers that write down every call as one line, in the order heard.

#include "Platform/Foundation/DispatchQueue.hpp"
#include "Sonorix/MIDI/Listeners/SXMIDIBeatObserver.hpp"
#include "Sonorix/MIDI/Listeners/SXMIDISystemRealTimeListener.hpp"
#include "Sonorix/MIDI/Listeners/SXMIDITempoObserver.hpp"

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

namespace listenertest {

// Readers get a copy of the list, so later callbacks cannot change what a test is looking at.
// clear() lets a test drop the lines of its setup before the step it checks.
class Recorder {
  public:
    std::vector<std::string> calls() const
    {
        std::lock_guard guard(lock_);
        return calls_;
    }
    /// The calls that start with the prefix.
    std::vector<std::string> calls(const std::string &prefix) const
    {
        // Locks only inside calls() and filters the copy afterwards. Taking the lock here as well
        // would lock a non-recursive mutex twice on one thread.
        auto all = calls();
        std::erase_if(all, [&](const std::string &c) { return !c.starts_with(prefix); });
        return all;
    }
    void clear()
    {
        std::lock_guard guard(lock_);
        calls_.clear();
    }

  protected:
    void add(std::string call)
    {
        std::lock_guard guard(lock_);
        calls_.push_back(std::move(call));
    }

  private:
    mutable std::mutex lock_;
    std::vector<std::string> calls_;
};

struct BeatRecorder : SXMIDIBeatObserver, Recorder {
    void preparePlay(bool c) override { add(std::string("prepare ") + (c ? "true" : "false")); }
    void startFirstBeat(bool c) override { add(std::string("first ") + (c ? "true" : "false")); }
    void stopSRT() override { add("stop"); }
    void receivedBeatEvent(std::uint64_t beat) override { add("beat " + std::to_string(beat)); }
    void receivedQuantum(std::uint64_t time, std::uint8_t quarter, std::uint64_t beat,
                         std::uint64_t quantum) override
    {
        // Time 3, quarter 0, beat 0 and quantum 3 give "quantum t3 q0 b0 n3".
        add("quantum t" + std::to_string(time) + " q" + std::to_string(quarter) + " b" +
            std::to_string(beat) + " n" + std::to_string(quantum));
    }
    void receivedQuarterNoteBeat(std::uint8_t quarter) override { add("quarter " + std::to_string(quarter)); }
};

struct TempoRecorder : SXMIDITempoObserver, Recorder {
    void midiClockLeaderMode() override { add(std::string("leaderMode") + where()); }
    void midiClockLeaderEnabled() override { add(std::string("leaderEnabled") + where()); }
    void receivedTempo(double bpm, const std::string &label) override
    {
        add("tempo " + label);
        lastBPM = bpm;
    }
    // Holds the number from the latest call only, since the recorded line carries just the label.
    // clear() does not reset it.
    double lastBPM = 0;

  private:
    // Adds nothing on the main thread, so a call from elsewhere reads "leaderMode off main" and
    // fails an exact comparison.
    static const char *where() { return Thread::isMainThread() ? "" : " off main"; }
};

// Each line also names the state the listener reports during the callback, which shows whether the
// state changed before or after observers were told.
struct TransportRecorder : SXMIDISystemRealTimeObserver, Recorder {
    void startSRT(SXMIDISystemRealTimeListener &l) override { add("start " + name(l)); }
    void stopSRT(SXMIDISystemRealTimeListener &l) override { add("stop " + name(l)); }
    void continueSRT(SXMIDISystemRealTimeListener &l) override { add("continue " + name(l)); }

  private:
    static std::string name(const SXMIDISystemRealTimeListener &l)
    {
        switch (l.state()) {
        case SXMIDISystemRealTimeListener::SRTState::stopped:
            return "stopped";
        case SXMIDISystemRealTimeListener::SRTState::playing:
            return "playing";
        case SXMIDISystemRealTimeListener::SRTState::paused:
            return "paused";
        }
        // Reached only for a value outside the three enumerators; it gives the function a result
        // on every path.
        return "?";
    }
};

} // namespace listenertest
