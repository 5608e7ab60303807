#pragma once

// The MIDI layer's log lines, all in the "midi" category. Never called on a render thread.

#include <string>

namespace SXMIDILog {

void info(const std::string &message);
void error(const std::string &message);

} // namespace SXMIDILog
