/*
 * Measures the gap between successive timing clocks, turns it into a tempo, smooths it and reports
 * it. System messages enter at receivedMIDISystemCommand(); each clock byte goes through the
 * timeout to clockReceived(), which estimates the tempo before it hands the stamp to the clock
 * listener. Every non-empty message is then forwarded to the real-time listener, whose state
 * decides whether positions advance. The statistics and the stamp list have no lock and belong to
 * the thread that delivers MIDI.
 */
#include "Sonorix/MIDI/Listeners/SXMIDITempoListener.hpp"

#include <cstdio>
#include <stdexcept>

std::shared_ptr<SXMIDITempoListener> SXMIDITempoListener::make(double smoothing, int bpmHistoryLimit)
{
    if (bpmHistoryLimit < 0)
        throw std::invalid_argument("The tempo history limit cannot be negative: " +
                                    std::to_string(bpmHistoryLimit));
    // The listener must be owned by a shared_ptr before the next steps, because the clock listener
    // and the expiry both take weak references from it.
    std::shared_ptr<SXMIDITempoListener> listener(new SXMIDITempoListener(smoothing, bpmHistoryLimit));
    listener->clockListener = SXMIDIClockListener::make(listener->srtListener, BEAT_TICKS, listener);
    listener->fetchTimebaseIfNeeded();
    // The expiry holds the listener weakly, so releasing it ends the watch.
    std::weak_ptr<SXMIDITempoListener> weak = listener;
    listener->clockTimeout = SXMIDITimeout::make(
        clockTimeoutSeconds, true, [] {},
        [weak] {
            if (auto self = weak.lock())
                self->clockStopped();
        });
    // Only the clock listener can be in the list yet, as the new object has not been handed out;
    // it resets its quarter-note position.
    listener->tempoObservers_.forEach([](SXMIDITempoObserver &o) { o.midiClockLeaderEnabled(); });
    return listener;
}

SXMIDITempoListener::SXMIDITempoListener(double smoothing, int bpmHistoryLimit)
    : bpmAveraging(bpmHistoryLimit), tickSmoothing(smoothing), bpmSmoothing(smoothing)
{
    clockEvents.reserve(4);
}

SXMIDITempoListener::~SXMIDITempoListener()
{
    clockTimeout.reset();
    clockListener.reset();
}

void SXMIDITempoListener::addObserver(std::shared_ptr<SXMIDITempoObserver> observer)
{
    tempoObservers_.add(std::move(observer));
}

void SXMIDITempoListener::removeObserver(const SXMIDITempoObserver &observer)
{
    tempoObservers_.remove(observer);
}

void SXMIDITempoListener::removeAllObserver()
{
    tempoObservers_.clear();
}

void SXMIDITempoListener::fetchTimebaseIfNeeded()
{
    // A zero denominator marks the timebase as not fetched yet, so the system call is made once.
    if (timebaseInfo.denom == 0)
        mach_timebase_info(&timebaseInfo);
}

void SXMIDITempoListener::receivedMIDISystemCommand(std::span<const std::uint8_t> data, SXMIDIPortID,
                                                    MIDITimeStamp offset)
{
    if (data.empty())
        return;
    switch (data[0]) {
    case 0xFC:
        resetClockEventsLeavingNone();
        break;
    case 0xFA:
        resetClockEventsLeavingOne();
        break;
    case 0xF8:
        // The local copy keeps the timeout alive while its own calls run.
        if (auto timeout = clockTimeout) {
            timeout->succeed();
            timeout->perform([this, offset] { clockReceived(offset); });
        }
        break;
    default:
        break;
    }
    srtListener->receivedMIDISystemCommand(data, offset);
}

void SXMIDITempoListener::clockReceived(std::uint64_t time)
{
    // Only the first clock after a silence announces the mode; clockStopped() clears the flag
    // again.
    if (!incomingClockActive) {
        tempoObservers_.forEach([](SXMIDITempoObserver &o) { o.midiClockLeaderMode(); });
        incomingClockActive = true;
    }
    clockEvents.push_back(time);
    // The estimate comes first, so observers hear a changed tempo before the position reports of
    // the same clock.
    analyze();
    if (auto clock = clockListener)
        clock->midiClockBeat(time);
}

void SXMIDITempoListener::clockStopped()
{
    // An expiry without any clock since the last one notifies nobody.
    if (incomingClockActive)
        tempoObservers_.forEach([](SXMIDITempoObserver &o) { o.midiClockLeaderEnabled(); });
    incomingClockActive = false;
}

void SXMIDITempoListener::analyze()
{
    if (clockEvents.size() < 2)
        return;
    const std::uint64_t previous = clockEvents[clockEvents.size() - 2];
    const std::uint64_t current = clockEvents.back();
    // The subtraction below is unsigned and would wrap to a huge gap if the stamps ran backwards;
    // equal stamps would give a zero divisor.
    if (previous == 0 || current <= previous) {
        // No estimate from this pair; keeping only the newest stamp bounds the list.
        resetClockEventsLeavingOne();
        return;
    }
    fetchTimebaseIfNeeded();
    const std::uint64_t ticks = (current - previous) * timebaseInfo.numer;
    // Ticks times numer / denom are nanoseconds, and the factor 1000 makes them microseconds. With
    // a timebase of 125/3, a gap of 500,000 ticks is about 20,833 µs.
    const double micros =
        static_cast<double>(ticks) / static_cast<double>(std::uint64_t(timebaseInfo.denom) * oneThousand);
    // That gap means 48 clocks a second, 2 quarter notes a second and 120 per minute, or 120.055
    // with the constant added.
    const double raw = 1'000'000.0 / micros / BEAT_TICKS * 60 + 0.055;
    resetClockEventsLeavingOne();

    // Must precede timeAt() and the use of lineFn, which both read what it stores.
    bpmStats.record(raw, current);
    const std::uint64_t windowTime = bpmStats.timeAt(windowFraction);
    const double candidate =
        bpmStats.lineFn ? bpmStats.lineFn->c + bpmStats.lineFn->slope * static_cast<double>(windowTime) : 0.0;
    // The raw value stands in while there is no line yet, and also when the line yields zero, a
    // negative number or NaN.
    bpmAveraging.record(candidate > 0 ? candidate : raw);
    tempo = bpmAveraging.results.avg;

    char label[64];
    std::snprintf(label, sizeof label, "%3.2f", tempo);
    // Comparing the text suppresses tiny changes: 120.001 and 120.004 both read 120.00, so the
    // second is not sent, though tempo itself is updated.
    if (tempoString == label)
        return;
    tempoString = label;
    const double bpm = bpmAveraging.results.avg;
    const std::string &text = tempoString;
    tempoObservers_.forEach([&](SXMIDITempoObserver &o) { o.receivedTempo(bpm, text); });
}

// The stamp kept is the newest, which becomes the previous one of the next pair. An empty or
// one-entry list stays as it is.
void SXMIDITempoListener::resetClockEventsLeavingOne()
{
    if (clockEvents.size() > 1)
        clockEvents.erase(clockEvents.begin(), clockEvents.end() - 1);
}

void SXMIDITempoListener::resetClockEventsLeavingHalf()
{
    if (clockEvents.size() > 1)
        clockEvents.erase(clockEvents.begin(), clockEvents.begin() + std::ptrdiff_t(clockEvents.size() / 2));
}

void SXMIDITempoListener::resetClockEventsLeavingNone()
{
    if (clockEvents.size() > 1)
        clockEvents.clear();
}
