/*
 * Writes each message as one line to `std::clog`, info and error alike.
 */
#include "Sonorix/MIDI/SXMIDILog.hpp"

#include <iostream>

namespace SXMIDILog {

void info(const std::string &message)
{
    std::clog << message << '\n';
}

void error(const std::string &message)
{
    std::clog << message << '\n';
}

} // namespace SXMIDILog
