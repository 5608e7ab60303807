/*
 * Translates the first byte of a system message into a transport state and passes the change to
 * the observers on the calling thread. The state is stored before the observers run, since the
 * clock listener reads it to decide whether to count.
 */
#include "Sonorix/MIDI/Listeners/SXMIDISystemRealTimeListener.hpp"

#include "Sonorix/MIDI/SXMIDIProperties.hpp"

void SXMIDISystemRealTimeListener::addObserver(std::shared_ptr<SXMIDISystemRealTimeObserver> observer)
{
    observers_.add(std::move(observer));
}

void SXMIDISystemRealTimeListener::removeObserver(const SXMIDISystemRealTimeObserver &observer)
{
    observers_.remove(observer);
}

void SXMIDISystemRealTimeListener::removeAllObserver(const SXMIDISystemRealTimeObserver &)
{
    observers_.clear();
}

void SXMIDISystemRealTimeListener::receivedMIDISystemCommand(std::span<const std::uint8_t> data,
                                                             MIDITimeStamp)
{
    // Guards the read of data[0] below.
    if (data.empty())
        return;
    switch (data[0]) {
    case 0xFA:
        SXMIDILog("Incoming MMC [Start]");
        setState(SRTState::playing);
        observers_.forEach([this](SXMIDISystemRealTimeObserver &o) { o.startSRT(*this); });
        break;
    case 0xFB:
        SXMIDILog("Incoming MMC [Continue]");
        setState(SRTState::playing);
        observers_.forEach([this](SXMIDISystemRealTimeObserver &o) { o.continueSRT(*this); });
        break;
    case 0xFC:
        SXMIDILog("Incoming MMC [Stop]");
        // The first stop while playing pauses; another one, from paused, gives stopped. Observers
        // are told each time, even if the state stays stopped.
        setState(state() == SRTState::playing ? SRTState::paused : SRTState::stopped);
        observers_.forEach([this](SXMIDISystemRealTimeObserver &o) { o.stopSRT(*this); });
        break;
    // Other messages, timing clock included, pass without effect.
    default:
        break;
    }
}

void SXMIDISystemRealTimeListener::receivedMIDISystemCommand(std::span<const std::uint8_t> data, SXMIDIPortID,
                                                             MIDITimeStamp offset)
{
    receivedMIDISystemCommand(data, offset);
}
