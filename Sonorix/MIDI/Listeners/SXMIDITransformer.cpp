#include "Sonorix/MIDI/Listeners/SXMIDITransformer.hpp"

#include "Sonorix/MIDI/SXMIDILog.hpp"

std::vector<SXMIDIEvent> SXMIDITransformer::transform(std::vector<SXMIDIEvent> eventList)
{
    SXMIDILog::info("MIDI Transformer called");
    return eventList;
}
