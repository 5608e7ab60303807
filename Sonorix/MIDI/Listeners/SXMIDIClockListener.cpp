/*
 * Counts incoming clocks into positions and reports them to beat observers. Transport callbacks
 * only reset counters, set a pending flag and announce the change; the counting itself happens in
 * midiClockBeat(), which asks the real-time listener for its state on each clock. Because that
 * listener stores its state before it calls its observers, the first clock after a start already
 * counts as playing.
 */
#include "Sonorix/MIDI/Listeners/SXMIDIClockListener.hpp"

#include "Sonorix/MIDI/Listeners/SXMIDITempoListener.hpp"
#include "Sonorix/MIDI/SXMIDIProperties.hpp"

#include <stdexcept>
#include <string>

// Registration happens here and not in the constructor because the observer lists take a
// shared_ptr, which exists only once construction is complete. Either listener may be null and is
// then skipped.
std::shared_ptr<SXMIDIClockListener>
SXMIDIClockListener::make(const std::shared_ptr<SXMIDISystemRealTimeListener> &srt, std::uint8_t quanta,
                          const std::shared_ptr<SXMIDITempoListener> &tempo)
{
    if (quanta < 2)
        throw std::invalid_argument("A quarter note needs at least 2 quanta, not " + std::to_string(quanta));
    std::shared_ptr<SXMIDIClockListener> clock(new SXMIDIClockListener(srt, quanta, tempo));
    if (srt)
        srt->addObserver(clock);
    if (tempo)
        tempo->addObserver(clock);
    return clock;
}

SXMIDIClockListener::SXMIDIClockListener(const std::shared_ptr<SXMIDISystemRealTimeListener> &srt,
                                         std::uint8_t quanta,
                                         const std::shared_ptr<SXMIDITempoListener> &tempo)
    : quantumsPerQuarterNote(quanta), srtListener_(srt), tempoListener_(tempo)
{
}

// A lock fails once the owner's last reference is gone, so a listener that is itself being
// destroyed is not called.
SXMIDIClockListener::~SXMIDIClockListener()
{
    if (auto srt = srtListener_.lock())
        srt->removeObserver(*this);
    if (auto tempo = tempoListener_.lock())
        tempo->removeObserver(*this);
    observers_.clear();
}

void SXMIDIClockListener::addObserver(std::shared_ptr<SXMIDIBeatObserver> observer)
{
    observers_.add(std::move(observer));
    SXMIDILog("[SXMIDIClockListener:addObserver] (" + std::to_string(observers_.size()) + " observers)");
}

void SXMIDIClockListener::removeObserver(const SXMIDIBeatObserver &observer)
{
    const std::size_t left = observers_.remove(observer);
    SXMIDILog("[SXMIDIClockListener:removeObserver] (" + std::to_string(left) + " observers)");
}

void SXMIDIClockListener::removeAllObservers()
{
    observers_.clear();
}

void SXMIDIClockListener::midiClockFollowerMode()
{
    SXMIDILog("MIDI Clock Follower");
    quarterNoteQuantumCounter = 0;
}

// Reached when the tempo listener is made and when its clock times out. The next clock while
// playing then opens a new quarter note, even if the last one was cut short.
void SXMIDIClockListener::midiClockLeaderEnabled()
{
    SXMIDILog("MIDI Clock Leader Enabled");
    quarterNoteQuantumCounter = 0;
}

void SXMIDIClockListener::midiClockBeat(std::uint64_t time)
{
    const std::uint64_t quantum = ++quantumCounter;
    // One snapshot serves the whole clock, so all its reports go to the same members.
    auto observers = observers_.snapshot();
    auto srt = srtListener_.lock();
    // Outside playback just the running quantum number advances. A vanished real-time listener
    // counts as not playing.
    if (!srt || srt->state() != SXMIDISystemRealTimeListener::SRTState::playing) {
        const std::uint8_t four = fourCount;
        const std::uint64_t beat = sppMIDIBeatCounter;
        for (const auto &o : *observers)
            o->receivedQuantum(time, four, beat, quantum);
        return;
    }

    // With 24 quanta the position runs from 1 to 24: 1 opens the quarter note, 24 sets the counter
    // back to 0 so that the next clock is 1 again.
    const std::uint8_t position = ++quarterNoteQuantumCounter;
    if (position == 1) {
        const std::uint8_t four = fourCount >= 4 ? 1 : fourCount + 1;
        fourCount = four;
        SXMIDILog(std::string("    ").substr(0, four) + " " + std::to_string(four));
        // A pending start or continue waits for the opening of a quarter note. If playback stopped
        // at position 10, continuing takes 14 clocks to finish that note and the 15th sends
        // startFirstBeat. If both flags are set, continue wins.
        if (sendStart || sendContinue) {
            const bool continued = sendContinue;
            for (const auto &o : *observers)
                o->startFirstBeat(continued);
            sendContinue = false;
            sendStart = false;
        }
        for (const auto &o : *observers)
            o->receivedQuarterNoteBeat(four);
    } else if (position == quantumsPerQuarterNote) {
        quarterNoteQuantumCounter = 0;
    }

    const std::uint8_t four = fourCount;
    const std::uint64_t beat = sppMIDIBeatCounter;
    for (const auto &o : *observers)
        o->receivedQuantum(time, four, beat, quantum);

    // The counter holds 1 to 6. From zero, clock 1 announces beat 0 and clock 7 wraps the counter
    // and announces beat 1. The quantum report above goes out first, so on clock 7 it still
    // carries beat 0.
    if (sppMIDIBeatQuantumCounter == 6) {
        sppMIDIBeatQuantumCounter = 0;
        ++sppMIDIBeatCounter;
    }
    if (++sppMIDIBeatQuantumCounter == 1) {
        const std::uint64_t midiBeat = sppMIDIBeatCounter;
        for (const auto &o : *observers)
            o->receivedBeatEvent(midiBeat);
        SXMIDILog("       " + std::to_string(midiBeat % 16 + 1));
    }
}

void SXMIDIClockListener::startSRT(SXMIDISystemRealTimeListener &)
{
    SXMIDILog("Beat: [Start]");
    sppMIDIBeatCounter = 0;
    quarterNoteQuantumCounter = 0;
    // Zero lets the first quarter note count as 1.
    fourCount = 0;
    sendStart = true;
    observers_.forEach([](SXMIDIBeatObserver &o) { o.preparePlay(false); });
}

// Leaves the position counters alone, so counting resumes where it stood.
void SXMIDIClockListener::continueSRT(SXMIDISystemRealTimeListener &)
{
    SXMIDILog("Beat: [Continue]");
    sendContinue = true;
    observers_.forEach([](SXMIDIBeatObserver &o) { o.preparePlay(true); });
}

void SXMIDIClockListener::stopSRT(SXMIDISystemRealTimeListener &)
{
    SXMIDILog("Beat: [Stop]");
    observers_.forEach([](SXMIDIBeatObserver &o) { o.stopSRT(); });
}
