/*
 * Supplies the pass-through default, so a subclass overrides transform just when it has events to
 * rewrite.
 */
#include "Sonorix/MIDI/Listeners/SXMIDITransformer.hpp"

#include "Sonorix/Internals/SXLog.hpp"

std::vector<SXMIDIEvent> SXMIDITransformer::transform(std::vector<SXMIDIEvent> eventList)
{
    SXLog({"MIDI Transformer called"}, SXLogCategory::midi(), OSLogType::info);
    return eventList;
}
